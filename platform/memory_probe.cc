#include "platform/memory_probe.h"

#include <link.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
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
    int have = (flags[0] == 'r' ? kRead : 0) | (flags[1] == 'w' ? kWrite : 0) | (flags[2] == 'x' ? kExec : 0);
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

// Writability of the page holding at, without changing a byte: the kernel
// ORs 0 into an aligned word of it atomically (a futex wake operation
// that wakes nobody), so a store of another thread between a read and a
// write-back cannot be lost. 1 writable, 0 not, -1 when the call is not
// available here.
int probeWrite(uintptr_t at) {
  auto* word = reinterpret_cast<uint32_t*>(at & ~static_cast<uintptr_t>(3));
  uint32_t waiter = 0;
  const int op = (FUTEX_OP_OR << 28) | (FUTEX_OP_CMP_EQ << 24);  // *word |= 0
  const long r = syscall(SYS_futex, &waiter, FUTEX_WAKE_OP | FUTEX_PRIVATE_FLAG, 0, nullptr, word, op);
  if (r >= 0) return 1;
  return errno == EFAULT ? 0 : -1;
}

// Readability of the page holding at: the kernel reads an aligned word
// of it to compare with a value before moving the waiters on it to
// another word (a futex requeue of none, which never sleeps). 1 readable,
// 0 not, -1 when the call is not available here.
int probeRead(uintptr_t at) {
  auto* word = reinterpret_cast<uint32_t*>(at & ~static_cast<uintptr_t>(3));
  uint32_t other = 0;
  const long r = syscall(SYS_futex, word, FUTEX_CMP_REQUEUE | FUTEX_PRIVATE_FLAG, 0, 0, &other, 0u);
  if (r >= 0 || errno == EAGAIN) return 1;  // EAGAIN: the word held another value
  return errno == EFAULT ? 0 : -1;
}

constexpr uintptr_t kProbePage = 4096;
constexpr uintptr_t kFewPages = 4;  // read by one call a page below this
constexpr int kProbeBatch = 512;    // pages per system call

// Tests every page of [start, end): a write test asks the atomic no-op of
// each page, a read test of a few pages the futex compare of each; a
// longer read test (or a short one the compare cannot answer) copies one byte of every page out of this process
// through the kernel, which reports an unusable page as a short transfer
// instead of a fault. Permissions are per page, so one word or byte tells
// for the whole page.
// Answers 1 usable, 0 not, -1 when the calls are not available here.
int probePages(uintptr_t start, uintptr_t end, bool write) {
  if (write) {
    // A page the kernel can write is one it can read: the atomic no-op
    // alone answers, one call a page (-1 when it is not available here).
    int w = 1;
    for (uintptr_t at = start; at < end && w == 1; at = (at / kProbePage + 1) * kProbePage) w = probeWrite(at);
    return w;
  }
  if ((end - 1) / kProbePage - start / kProbePage < kFewPages) {
    // A short range (most callers' records): one call a page, no copy.
    int r = 1;
    for (uintptr_t at = start; at < end && r == 1; at = (at / kProbePage + 1) * kProbePage) r = probeRead(at);
    if (r >= 0) return r;
  }
  unsigned char bytes[kProbeBatch];
  iovec local[kProbeBatch];
  iovec remote[kProbeBatch];
  uintptr_t at = start;
  while (at < end) {
    int n = 0;
    for (; n < kProbeBatch && at < end; ++n) {
      local[n] = {&bytes[n], 1};
      remote[n] = {reinterpret_cast<void*>(at), 1};
      at = (at / kProbePage + 1) * kProbePage;
    }
    const pid_t pid = getpid();  // asked each time: a forked child probes itself
    ssize_t got = process_vm_readv(pid, local, static_cast<unsigned long>(n), remote, static_cast<unsigned long>(n), 0);
    if (got < 0) return errno == EFAULT ? 0 : -1;
    if (got != n) return 0;
  }
  return 1;
}

thread_local ProbeMemo* tMemo = nullptr;

// The pages of a short range through the memo of this thread: a page known
// costs nothing, another one call, remembered when usable. 1 usable, 0 not,
// -1 when there is no memo, the range is long or a call is not available
// here (the caller tests the range as without a memo).
int probeRemembered(uintptr_t start, uintptr_t end, bool write) {
  ProbeMemo* memo = tMemo;
  if (!memo || (end - 1) / kProbePage - start / kProbePage >= kFewPages) return -1;
  const int need = write ? 3 : 1;
  for (uintptr_t page = start / kProbePage; page <= (end - 1) / kProbePage; ++page) {
    if ((memo->known(page) & need) == need) continue;
    const uintptr_t at = page == start / kProbePage ? start : page * kProbePage;
    const int r = write ? probeWrite(at) : probeRead(at);
    if (r != 1) return r;
    memo->remember(page, need);
  }
  return 1;
}

}  // namespace

ProbeMemo::ProbeMemo() : outer_(tMemo) { tMemo = this; }

ProbeMemo::~ProbeMemo() { tMemo = outer_; }

void ProbeMemo::trust(const void* p, size_t n) {
  if (!p || !n) return;
  const auto s = reinterpret_cast<uintptr_t>(p);
  for (uintptr_t page = s / kProbePage; page <= (s + n - 1) / kProbePage; ++page) remember(page, 3 | kTrusted);
}

void ProbeMemo::forgetProbed() {
  ProbeMemo* memo = tMemo;
  if (!memo) return;
  int kept = 0;
  for (int i = 0; i < memo->count_; ++i) {
    if ((memo->access_[i] & kTrusted) == 0) continue;
    memo->pages_[kept] = memo->pages_[i];
    memo->access_[kept++] = memo->access_[i];
  }
  memo->count_ = kept;
}

int ProbeMemo::known(uintptr_t page) const {
  for (int i = 0; i < count_; ++i)
    if (pages_[i] == page) return access_[i];
  return 0;
}

void ProbeMemo::remember(uintptr_t page, int access) {
  for (int i = 0; i < count_; ++i)
    if (pages_[i] == page) {
      access_[i] = static_cast<unsigned char>(access_[i] | access);
      return;
    }
  if (count_ == kPages) return;  // full: later pages are probed each time
  pages_[count_] = page;
  access_[count_++] = static_cast<unsigned char>(access);
}

bool canReadMemory(const void* p, size_t n) {
  if (!p) return false;
  auto s = reinterpret_cast<uintptr_t>(p);
  const uintptr_t e = s + (n ? n : 1);
  if (e < s) return false;
  const int remembered = probeRemembered(s, e, false);
  if (remembered >= 0) return remembered == 1;
  const int probed = probePages(s, e, false);
  return probed >= 0 ? probed == 1 : covered(s, e, kRead);
}

bool canWriteMemory(const void* p, size_t n) {
  if (!p) return false;
  auto s = reinterpret_cast<uintptr_t>(p);
  const uintptr_t e = s + (n ? n : 1);
  if (e < s) return false;
  const int remembered = probeRemembered(s, e, true);
  if (remembered >= 0) return remembered == 1;
  const int probed = probePages(s, e, true);
  return probed >= 0 ? probed == 1 : covered(s, e, kRead | kWrite);
}

namespace {

struct CodeLookup {
  uintptr_t at;
  bool found;
};

// Marks the lookup found when at lies in an executable loaded segment of
// the object.
int findCode(dl_phdr_info* info, size_t, void* data) {
  auto* lookup = static_cast<CodeLookup*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    if (h.p_type != PT_LOAD || (h.p_flags & PF_X) == 0) continue;
    const uintptr_t lo = info->dlpi_addr + h.p_vaddr;
    if (lookup->at >= lo && lookup->at - lo < h.p_memsz) {
      lookup->found = true;
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool isExecutableAddress(const void* p) {
  if (!p) return false;
  auto s = reinterpret_cast<uintptr_t>(p);
  // Code of a loaded program or library is found in its segment list
  // without a system call; anything else is looked up in the mappings.
  CodeLookup lookup{s, false};
  dl_iterate_phdr(&findCode, &lookup);
  return lookup.found || covered(s, s + 1, kExec);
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
    if (!canReadMemory(reinterpret_cast<const void*>(at), n)) return false;
    if (std::memchr(p + done, 0, n)) return true;
    done += n;
  }
  return true;
}

}  // namespace lx
