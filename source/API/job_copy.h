// Working copies of callers' job records. A caller built against an older,
// shorter record passes its own structSize: the engine copies that many
// bytes into a zeroed record of the full size, and copies output fields back
// only where they lie within those bytes, so it never reads or writes past
// the caller's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "API/validation.h"
#include "OBJECTS/os_util.h"

namespace lx {

// structSize bytes when that lies between 1 and the full size, else the full
// size; the size word is probed before it is read and the record before it
// is copied. The bytes copied, or -1 ("Bad Object Pointer" name).
template <typename T>
int32_t copyIn(T& copy, const void* caller, const char* name) {
  const int32_t full = static_cast<int32_t>(sizeof(T));
  if (isBadReadPtr(caller, 4)) return reportValidationError(kBadObjectPointer, name, nullptr);
  int32_t size = 0;
  std::memcpy(&size, caller, 4);
  const int32_t n = size >= 1 && size <= full ? size : full;
  if (isBadReadPtr(caller, n)) return reportValidationError(kBadObjectPointer, name, nullptr);
  std::memcpy(static_cast<void*>(&copy), caller, static_cast<size_t>(n));
  return n;
}

// Copies one field back when it lies wholly within the bytes copied in.
inline void copyBack(void* caller, const void* copy, size_t offset, size_t width, int32_t copied) {
  if (copied < 0 || offset + width > static_cast<size_t>(copied)) return;
  std::memcpy(static_cast<char*>(caller) + offset, static_cast<const char*>(copy) + offset, width);
}

}  // namespace lx
