// The host's services as the module calls them: one stub for each of the 120
// positions of the manager's table. A stub checks that the copied table holds
// its position (else the missing-service box and the stub's failure answer),
// calls enter, the service with its own arguments and leave, and answers the
// service's result. Services 352 and 356 go between the second enter and
// leave.
//
// The stubs the modules call are typed below. The others take their layout's
// argument words as native words (intptr_t); one whose service answers an
// item takes one word fewer, the layout's hidden address of the answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "link_records.h"
#include "platform/win_registry.h"

// Argument words of each service position, in the layout's 32-bit words.
constexpr std::array<uint8_t, kServiceCount> kServiceArgWords = {
    1, 1,  1, 0,  1,  1,  3,  3, 5,  3,  // 60-96
    4, 1,  4, 4,  0,  1,  1,  1, 6,  6,  // 100-136
    0, 0,  9, 6,  13, 1,  1,  1, 0,  2,  // 140-176
    2, 1,  2, 1,  1,  2,  1,  4, 4,  5,  // 180-216
    2, 4,  3, 0,  0,  1,  1,  1, 4,  2,  // 220-256
    6, 0,  3, 7,  9,  10, 8,  1, 2,  5,  // 260-296
    7, 5,  6, 10, 5,  4,  4,  1, 9,  7,  // 300-336
    8, 5,  3, 2,  1,  2,  0,  1, 14, 7,  // 340-376
    0, 0,  1, 2,  5,  7,  8,  4, 1,  2,  // 380-416
    5, 10, 4, 3,  2,  2,  3,  2, 9,  0,  // 420-456
    3, 1,  1, 3,  5,  4,  3,  3, 2,  8,  // 460-496
    0, 0,  1, 5,  3,  3,  13, 6, 1,  0,  // 500-536
};

enum class ServiceAnswer { Word, Item, Nothing };

constexpr ServiceAnswer serviceAnswer(int32_t position) {
  switch (position) {
    case 92:
    case 252:
    case 256:
    case 284:
    case 292:
    case 344:
    case 496: return ServiceAnswer::Item;
    case 104:
    case 144:
    case 168:
    case 192:
    case 204:
    case 264:
    case 380:
    case 512:
    case 536: return ServiceAnswer::Nothing;
    default: return ServiceAnswer::Word;
  }
}

// What a stub that answers a number or a pointer gives when its service is
// missing.
constexpr intptr_t serviceFailureWord(int32_t position) {
  switch (position) {
    case 84: return 2;  // HostGetItemType: not a file
    case 88:
    case 224: return -1;
    case 300: return 1;
    default: return 0;
  }
}

// The services the link modules call, with their own types.
constexpr int32_t kHostCheckVersion = 60;
constexpr int32_t kHostRegisterLink = 64;
constexpr int32_t kHostUnregisterLink = 68;
constexpr int32_t kHostGetMainWindow = 72;
constexpr int32_t kHostGetItemType = 84;
constexpr int32_t kHostGetNameByIndex = 120;
constexpr int32_t kHostMemAlloc = 184;
constexpr int32_t kHostMemFree = 192;
constexpr int32_t kHostAlloc = 196;
constexpr int32_t kHostFree = 204;
constexpr int32_t kHostReadRegString = 420;
constexpr int32_t kHostGetItemPath = 520;

constexpr int32_t kHostItemIsFile = 4;  // HostGetItemType of a file

namespace link_detail {
template <size_t>
using Word = intptr_t;
template <class R, class Seq>
struct WordFunction;
template <class R, size_t... I>
struct WordFunction<R, std::index_sequence<I...>> {
  using type = R(Word<I>...);
};
constexpr size_t nativeWords(int32_t position) {
  size_t words = kServiceArgWords[serviceIndex(position)];
  return serviceAnswer(position) == ServiceAnswer::Item ? words - 1 : words;
}
}  // namespace link_detail

// The function type of the service (and its stub) at a position.
template <int32_t P>
struct ServiceSignature {
  using Result = std::conditional_t<serviceAnswer(P) == ServiceAnswer::Item, HostItemRef,
                                    std::conditional_t<serviceAnswer(P) == ServiceAnswer::Nothing, void, intptr_t>>;
  using type = typename link_detail::WordFunction<Result, std::make_index_sequence<link_detail::nativeWords(P)>>::type;
};
template <>
struct ServiceSignature<kHostCheckVersion> {
  using type = int32_t(int32_t version);
};
template <>
struct ServiceSignature<kHostRegisterLink> {
  using type = int32_t(void* settings);
};
template <>
struct ServiceSignature<kHostUnregisterLink> {
  using type = int32_t(int32_t linkId);
};
template <>
struct ServiceSignature<kHostGetMainWindow> {
  using type = void*();
};
template <>
struct ServiceSignature<kHostGetItemType> {
  using type = int32_t(HostItemRef item);
};
template <>
struct ServiceSignature<kHostGetNameByIndex> {
  using type = const char16_t*(int32_t index);
};
template <>
struct ServiceSignature<kHostMemAlloc> {
  using type = void*(uint32_t size);
};
template <>
struct ServiceSignature<kHostMemFree> {
  using type = void(void* block);
};
template <>
struct ServiceSignature<kHostAlloc> {
  using type = void*(uint32_t size);
};
template <>
struct ServiceSignature<kHostFree> {
  using type = void(void* memory);
};
template <>
struct ServiceSignature<kHostReadRegString> {
  // size in units of the buffer; nonzero when read
  using type = int32_t(lx::HKEY root, const char16_t* keyPath, const char16_t* valueName, char16_t* buffer,
                       int32_t size);
};
template <>
struct ServiceSignature<kHostGetItemPath> {
  using type = const char16_t*(HostItemRef item);
};

template <int32_t P>
using ServiceFunction = typename ServiceSignature<P>::type*;

// The stub of a position, or null for a position that is none.
void* ServiceStub(int32_t position);
template <int32_t P>
ServiceFunction<P> ServiceStubFor() {
  static_assert(P >= kFirstService && P <= kLastService && P % 4 == 0);
  return reinterpret_cast<ServiceFunction<P>>(ServiceStub(P));
}

// Shows the missing-service box (every time).
void ReportMissingService();

// The typed stubs.
int32_t HostCheckVersion(int32_t version);
int32_t HostRegisterLink(void* settings);
int32_t HostUnregisterLink(int32_t linkId);
void* HostGetMainWindow();
int32_t HostGetItemType(HostItemRef item);
const char16_t* HostGetNameByIndex(int32_t index);
void* HostMemAlloc(uint32_t size);
void HostMemFree(void* block);
void* HostAlloc(uint32_t size);
void HostFree(void* memory);
int32_t HostReadRegString(lx::HKEY root, const char16_t* keyPath, const char16_t* valueName, char16_t* buffer,
                          int32_t size);
const char16_t* HostGetItemPath(HostItemRef item);
