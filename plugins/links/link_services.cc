/*
 * Calls the host's services through stubs generated at compile time, one per table position. A
 * typed wrapper such as HostAlloc goes to Stub::call, which looks up the entry in the copied
 * table, brackets the call with the manager's enter and leave, and passes the result back. When
 * the entry is missing, the box is shown and a failure answer fitting the return type is given
 * instead. The table and link handle come from the link framework and are read anew on each call.
 */
#include "link_services.h"

#include <string>

#include "link_framework.h"
#include "platform/message_box.h"

namespace {

// The service at a position when the copied table holds it; else the box.
void* serviceEntry(int32_t position) {
  const LinkServiceTable& t = LinkTable();
  // The size is compared with the position itself, not with an index: a table of size 120 holds
  // position 116 but not 120.
  void* entry = t.size > position ? t.services[serviceIndex(position)] : nullptr;
  if (!entry) ReportMissingService();
  return entry;
}

// The manager's enter and leave around one service call.
class ServiceScope {
 public:
  explicit ServiceScope(int32_t position) {
    const LinkServiceTable& t = LinkTable();
    bool second = position == 352 || position == 356;
    LinkEnterFn enter = second ? t.enter2 : t.enter;
    leave_ = second ? t.leave2 : t.leave;
    // The handle and the leave function are kept from the start, so leave gets the same link that
    // enter got, along with its cookie.
    link_ = LinkHandle();
    if (enter) cookie_ = enter(link_);
  }
  ~ServiceScope() {
    if (leave_) leave_(link_, cookie_);
  }
  // A copy would call leave a second time for one enter.
  ServiceScope(const ServiceScope&) = delete;
  ServiceScope& operator=(const ServiceScope&) = delete;

 private:
  LinkLeaveFn leave_ = nullptr;  // called at the end
  intptr_t link_ = 0;            // the module's link handle
  intptr_t cookie_ = 0;          // what enter answered
};

// The return type decides first: HostAlloc gives null and HostFree nothing, while HostGetItemType
// returns a number and so gets its position's word, 2.
template <int32_t P, class R>
R failureAnswer() {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, HostItemRef>) {
    return kNoHostItem;
  } else if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return static_cast<R>(serviceFailureWord(P));
  }
}

template <int32_t P, class Signature>
struct Stub;
template <int32_t P, class R, class... A>
struct Stub<P, R(A...)> {
  static R call(A... args) {
    // Looked up before the scope opens, so a missing service causes neither enter nor leave.
    void* entry = serviceEntry(P);
    if (!entry) return failureAnswer<P, R>();
    // Lives until the service has returned, which puts leave after the call even for a service
    // without a result.
    ServiceScope scope(P);
    return reinterpret_cast<R (*)(A...)>(entry)(args...);
  }
};

template <int32_t P>
using StubAt = Stub<P, typename ServiceSignature<P>::type>;

template <size_t... I>
std::array<void*, kServiceCount> makeStubs(std::index_sequence<I...>) {
  // Positions go up in steps of 4: I = 0 gives 60 and I = 119 gives 536.
  return {reinterpret_cast<void*>(&StubAt<kFirstService + 4 * static_cast<int32_t>(I)>::call)...};
}

}  // namespace

void* ServiceStub(int32_t position) {
  static const std::array<void*, kServiceCount> stubs = makeStubs(std::make_index_sequence<kServiceCount>());
  // Checked before indexing; 62 is refused because it is no multiple of 4.
  if (position < kFirstService || position > kLastService || position % 4) return nullptr;
  return stubs[serviceIndex(position)];
}

void ReportMissingService() {
  lx::showMessageBox(
      "Link module " + LinkModuleFileName() + " attempted to call service not available in this version of Quillmark",
      "Quillmark application link error", lx::MB_TASKMODAL | lx::MB_ICONERROR);
}

// These wrappers name their stub at compile time and so need no position check at run time.
int32_t HostCheckVersion(int32_t version) { return StubAt<kHostCheckVersion>::call(version); }
int32_t HostRegisterLink(void* settings) { return StubAt<kHostRegisterLink>::call(settings); }
int32_t HostUnregisterLink(int32_t linkId) { return StubAt<kHostUnregisterLink>::call(linkId); }
void* HostGetMainWindow() { return StubAt<kHostGetMainWindow>::call(); }
int32_t HostGetItemType(HostItemRef item) { return StubAt<kHostGetItemType>::call(item); }
const char16_t* HostGetNameByIndex(int32_t index) { return StubAt<kHostGetNameByIndex>::call(index); }
void* HostMemAlloc(uint32_t size) { return StubAt<kHostMemAlloc>::call(size); }
void HostMemFree(void* block) { StubAt<kHostMemFree>::call(block); }
void* HostAlloc(uint32_t size) { return StubAt<kHostAlloc>::call(size); }
void HostFree(void* memory) { StubAt<kHostFree>::call(memory); }
int32_t HostReadRegString(lx::HKEY root, const char16_t* keyPath, const char16_t* valueName, char16_t* buffer,
                          int32_t size) {
  return StubAt<kHostReadRegString>::call(root, keyPath, valueName, buffer, size);
}
const char16_t* HostGetItemPath(HostItemRef item) { return StubAt<kHostGetItemPath>::call(item); }
