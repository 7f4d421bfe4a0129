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
#include <cstdint>

namespace lx {

bool canReadMemory(const void* p, size_t n);
bool canWriteMemory(const void* p, size_t n);
bool isExecutableAddress(const void* p);
// A NUL-terminated text readable up to its terminator or up to max bytes.
bool canReadString(const char* p, size_t max);

// While one lives on a thread, the tests above remember the pages of short
// ranges they found usable, and answer for a page already known without a
// system call: the checks of one job's records probe each page once. A page
// found unusable is never remembered, so a bad pointer is refused as ever.
// Pages can be unmapped by other threads meanwhile: keep one only as long
// as the checks of one call.
class ProbeMemo {
 public:
  ProbeMemo();
  ~ProbeMemo();
  ProbeMemo(const ProbeMemo&) = delete;
  ProbeMemo& operator=(const ProbeMemo&) = delete;

  // The engine's own object at [p, p + n): its pages are readable and
  // writable without a probe.
  void trust(const void* p, size_t n);
  // The memo of this thread, if any, forgets the pages it found by probing
  // (those of the engine's own objects stay): due after a caller's code
  // ran, which may have changed its mappings.
  static void forgetProbed();
  // 1 or 3 (readable, readable and writable) when the page is known, else 0;
  // kTrusted added for a page of the engine's own.
  int known(uintptr_t page) const;
  void remember(uintptr_t page, int access);

 private:
  static constexpr int kTrusted = 4;
  static constexpr int kPages = 16;
  uintptr_t pages_[kPages] = {};
  unsigned char access_[kPages] = {};
  int count_ = 0;
  ProbeMemo* outer_;  // the memo this one hides, restored at its end
};

}  // namespace lx
