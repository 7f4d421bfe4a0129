// Tests of caller memory before the engine touches it: an address range is
// usable when the kernel can read (or read and write) every page of it, so
// that a bad address never raises a signal. A read test has the kernel
// compare a word of each page (a futex requeue that never sleeps), or for a
// long range copy a byte of each page out of this process; the write test
// has the kernel OR zero into a word of each page atomically, which leaves
// the memory as it was.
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
