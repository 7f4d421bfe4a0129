// Tests of caller memory before the engine touches it: an address range is
// usable when every page of it can be read (or read and written) by the
// kernel's copy between processes, used on this process itself, so that a
// bad address never raises a signal. The write test has the kernel OR zero
// into a word of each page atomically, which leaves the memory as it was.
// Where those calls are refused, the mappings listed in /proc/self/maps
// decide.
#pragma once

#include <cstddef>

namespace lx {

bool canReadMemory(const void* p, size_t n);
bool canWriteMemory(const void* p, size_t n);
bool isExecutableAddress(const void* p);
// A NUL-terminated text readable up to its terminator or up to max bytes.
bool canReadString(const char* p, size_t max);

}  // namespace lx
