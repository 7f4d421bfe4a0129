// Tests of caller memory before the engine touches it: an address range is
// usable when every byte of it lies in a mapping of this process with the
// asked permission. Nothing is read or written by the tests themselves.
#pragma once

#include <cstddef>

namespace lx {

bool canReadMemory(const void* p, size_t n);
bool canWriteMemory(const void* p, size_t n);
bool isExecutableAddress(const void* p);
// A NUL-terminated text readable up to its terminator or up to max bytes.
bool canReadString(const char* p, size_t max);

}  // namespace lx
