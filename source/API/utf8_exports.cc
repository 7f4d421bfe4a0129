// lxhsUtf8Encode and lxhsUtf8Decode: UTF-16 to UTF-8 and back, one 16-bit
// unit at a time (a surrogate pair travels as two three-byte sequences).
// Output goes into the caller's buffer while it has room, then on into an
// engine buffer that is thrown away, so that the answer tells the size a
// whole conversion needs.
#include <cstring>
#include <string>

#include "API/lxh_api.h"
#include "platform/memory_probe.h"

namespace {

// Units of a UTF-16 text up to its null unit, or -1 when it runs into
// memory that cannot be read.
int32_t wideLength(const char16_t* text) {
  constexpr size_t kChunk = 256;
  int32_t n = 0;
  for (;;) {
    if (!lx::canReadMemory(text + n, kChunk * sizeof(char16_t))) {
      // Near the end of a mapping: go unit by unit.
      if (!lx::canReadMemory(text + n, sizeof(char16_t))) return -1;
      if (text[n] == 0) return n;
      ++n;
      continue;
    }
    for (size_t i = 0; i < kChunk; ++i, ++n)
      if (text[n] == 0) return n;
    if (n > INT32_MAX - static_cast<int32_t>(kChunk)) return -1;
  }
}

// Bytes of a text up to its null byte, at most max, and never past the end
// of readable memory.
int32_t narrowLength(const char* text, int32_t max) {
  int32_t n = 0;
  while (n < max) {
    if (!lx::canReadMemory(text + n, 1)) return n;  // readable memory ends the text
    const int32_t step = max - n < 4096 ? max - n : 4096;
    if (!lx::canReadMemory(text + n, static_cast<size_t>(step))) {
      if (text[n] == 0) return n;
      ++n;
      continue;
    }
    const void* nul = std::memchr(text + n, 0, static_cast<size_t>(step));
    if (nul) return static_cast<int32_t>(static_cast<const char*>(nul) - text);
    n += step;
  }
  return n;
}

int encodeUnit(char16_t u, unsigned char out[3]) {
  if (u < 0x80) {
    out[0] = static_cast<unsigned char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
  out[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
  return 3;
}

// Trailing bytes by first byte, and the offsets of the reference conversion.
int trailingBytes(unsigned char c) {
  if (c < 0xC0) return 0;
  if (c < 0xE0) return 1;
  if (c < 0xF0) return 2;
  if (c < 0xF8) return 3;
  if (c < 0xFC) return 4;
  return 5;
}

constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

}  // namespace

int32_t lxhsUtf8Encode(char* output, int32_t outputSize, const char16_t* text, int32_t length) {
  if (!text) length = 0;
  if (text && length < 0) length = wideLength(text);
  if (length < 0 || (length > 0 && !lx::canReadMemory(text, static_cast<size_t>(length) * 2))) length = 0;
  const bool callerBuffer = output && outputSize > 0 && lx::canWriteMemory(output, static_cast<size_t>(outputSize));
  const int32_t capacity = callerBuffer ? outputSize - 1 : 0;
  int32_t written = 0;  // bytes in the caller's buffer
  bool switched = !callerBuffer;
  std::string rest;  // the engine's buffer once the caller's is full
  for (int32_t i = 0; i < length; ++i) {
    unsigned char bytes[3];
    const int n = encodeUnit(text[i], bytes);
    if (!switched && written + 4 >= capacity) {
      switched = true;
      rest.reserve(static_cast<size_t>(length - i) * 3 + 6);
    }
    if (switched)
      rest.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    else {
      std::memcpy(output + written, bytes, static_cast<size_t>(n));
      written += n;
    }
  }
  if (callerBuffer) output[written] = 0;
  return written + static_cast<int32_t>(rest.size());
}

int32_t lxhsUtf8Decode(char16_t* output, int32_t outputSize, const char* text, int32_t length) {
  int32_t end = 0;
  if (text) end = narrowLength(text, length < 0 ? INT32_MAX : (length > 0 ? length - 1 : 0));
  if (end < 0) end = 0;
  const bool callerBuffer =
      output && outputSize > 0 && lx::canWriteMemory(output, static_cast<size_t>(outputSize) * sizeof(char16_t));
  const int32_t capacity = callerBuffer ? outputSize - 1 : 0;
  int32_t written = 0;
  bool switched = !callerBuffer;
  std::u16string rest;
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  for (int32_t i = 0; i < end;) {
    const int extra = trailingBytes(in[i]);
    if (i + extra >= end) break;  // a sequence cut by the end of the input is dropped
    uint32_t value = 0;
    for (int k = 0; k <= extra; ++k) {
      value += in[i + k];
      if (k < extra) value <<= 6;
    }
    value -= kOffsets[extra];
    i += extra + 1;
    const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
    if (!switched && written + 1 >= capacity) switched = true;
    if (switched)
      rest.push_back(unit);
    else
      output[written++] = unit;
  }
  if (callerBuffer) output[written] = 0;
  return written + static_cast<int32_t>(rest.size());
}
