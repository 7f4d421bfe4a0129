/*
 * Gathers facts from kernel calls, /proc and the C library and returns them as plain values. The
 * queries stand alone, except that memoryFigures combines sysinfo with two /proc lookups. The one
 * thing kept between calls is the thread id, cached per thread and cleared in a forked child. A
 * failed query shows as zeros, empty text or false.
 */
#include "platform/system_info.h"

#include <dlfcn.h>
#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lx {

OsVersion osVersion() {
  OsVersion v;
  struct utsname u;
  if (uname(&u) != 0) return v;
  v.name = u.sysname;
  unsigned a = 0, b = 0, c = 0;
  // sscanf stops at the first mismatch and the rest stay 0: "6.1-rc3" gives 6, 1, 0.
  std::sscanf(u.release, "%u.%u.%u", &a, &b, &c);
  v.major = a;
  v.minor = b;
  v.build = c;
  v.servicePack = u.version;
  return v;
}

namespace {
// A "Key:   value kB" line of a /proc file, in bytes; 0 when missing.
uint64_t procKilobytes(const char* file, const char* key) {
  std::ifstream in(file);
  std::string line;
  size_t n = std::strlen(key);
  // The colon must follow the key directly, so a longer key with the same beginning does not
  // match. "MemAvailable:   2048 kB" gives 2048 * 1024 = 2097152.
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
      return std::strtoull(line.c_str() + n + 1, nullptr, 10) * 1024;
  return 0;
}
}  // namespace

MemoryFigures memoryFigures() {
  MemoryFigures m;
  struct sysinfo si;
  if (sysinfo(&si) != 0) return m;
  // sysinfo counts in units of this many bytes; a zero is taken as 1 so that the products do not
  // vanish.
  const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  m.totalPhysical = si.totalram * unit;
  m.availablePhysical = procKilobytes("/proc/meminfo", "MemAvailable");
  // Without a MemAvailable line, free memory plus buffers serves as the estimate.
  if (!m.availablePhysical) m.availablePhysical = (si.freeram + si.bufferram) * unit;
  // The division rounds the available share down, so the load rounds up: 3 of 8 available gives
  // 37, hence a load of 63.
  if (m.totalPhysical) m.load = static_cast<uint32_t>(100 - m.availablePhysical * 100 / m.totalPhysical);
  m.totalPageFile = m.totalPhysical + si.totalswap * unit;
  m.availablePageFile = m.availablePhysical + si.freeswap * unit;
  m.totalVirtual = uint64_t{1} << 47;  // x86-64 user address space
  uint64_t mapped = procKilobytes("/proc/self/status", "VmSize");
  // If VmSize cannot be read, mapped is 0 and the whole address space counts as available.
  m.availableVirtual = mapped < m.totalVirtual ? m.totalVirtual - mapped : 0;
  return m;
}

std::string systemErrorMessage(int code) {
  // strerrordesc_np answers null for an unknown code, where strerror would make up a text.
  const char* text = strerrordesc_np(code);
  return text ? text : "";
}

bool modulePathOf(const void* address, std::string* path) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return false;
  std::string p = info.dli_fname;
  if (p[0] != '/') {
    // The main program is reported by the name it was started with.
    char buf[4096];
    // readlink writes no terminating null, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return false;
    p.assign(buf, static_cast<size_t>(n));
  }
  *path = p;
  return true;
}

namespace {

// Each thread asks the kernel once; a forked child, whose one thread has a
// new id, asks again.
thread_local uint32_t tThreadId = 0;

void forgetThreadId() { tThreadId = 0; }

}  // namespace

uint32_t currentThreadId() {
  if (tThreadId == 0) {
    // A static local registers the handler once per process, however many threads get here.
    // Clearing the cache in the child makes 0 mean "not asked yet" again.
    static const int registered = pthread_atfork(nullptr, nullptr, &forgetThreadId);
    (void)registered;
    tThreadId = static_cast<uint32_t>(syscall(SYS_gettid));
  }
  return tThreadId;
}

std::string tempFolder() {
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so dir is never empty when back() is called.
  std::string dir = t && *t ? t : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace lx
