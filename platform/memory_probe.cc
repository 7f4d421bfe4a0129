#include "platform/memory_probe.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace lx {
namespace {

enum Permission { kRead = 1, kWrite = 2, kExec = 4 };

// True when [start, end) is covered by consecutive mappings that all carry
// the permission bits.
bool covered(uintptr_t start, uintptr_t end, int perm) {
  if (end <= start) return true;
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  char line[512];
  uintptr_t at = start;
  bool ok = false;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long lo = 0, hi = 0;
    char flags[5] = {0};
    if (std::sscanf(line, "%lx-%lx %4s", &lo, &hi, flags) != 3) continue;
    if (hi <= at) continue;
    if (lo > at) break;  // a hole
    int have = (flags[0] == 'r' ? kRead : 0) | (flags[1] == 'w' ? kWrite : 0) |
               (flags[2] == 'x' ? kExec : 0);
    if ((have & perm) != perm) break;
    at = hi;
    if (at >= end) {
      ok = true;
      break;
    }
  }
  std::fclose(maps);
  return ok;
}

}  // namespace

bool canReadMemory(const void* p, size_t n) {
  if (!p) return false;
  auto s = reinterpret_cast<uintptr_t>(p);
  return covered(s, s + (n ? n : 1), kRead);
}

bool canWriteMemory(const void* p, size_t n) {
  if (!p) return false;
  auto s = reinterpret_cast<uintptr_t>(p);
  return covered(s, s + (n ? n : 1), kRead | kWrite);
}

bool isExecutableAddress(const void* p) {
  if (!p) return false;
  auto s = reinterpret_cast<uintptr_t>(p);
  return covered(s, s + 1, kExec);
}

bool canReadString(const char* p, size_t max) {
  if (!p) return false;
  constexpr uintptr_t kPage = 4096;
  auto s = reinterpret_cast<uintptr_t>(p);
  size_t done = 0;
  while (done < max) {
    uintptr_t at = s + done;
    size_t inPage = static_cast<size_t>(kPage - (at % kPage));
    size_t n = inPage < max - done ? inPage : max - done;
    if (!covered(at, at + n, kRead)) return false;
    if (std::memchr(p + done, 0, n)) return true;
    done += n;
  }
  return true;
}

}  // namespace lx
