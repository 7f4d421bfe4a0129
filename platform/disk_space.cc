#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace lx {
namespace {

std::atomic<DiskSpaceProbe> gProbe{nullptr};

int realQuery(const char* path, DiskSpace* out) {
  std::string p = path && *path ? path : ".";
  for (;;) {
    struct statvfs vs;
    if (statvfs(p.c_str(), &vs) == 0) {
      out->bytesPerBlock = static_cast<uint32_t>(vs.f_frsize ? vs.f_frsize : vs.f_bsize);
      out->freeBlocks = vs.f_bavail;
      return 0;
    }
    int err = errno;
    if (err != ENOENT && err != ENOTDIR) return err;
    // Climb to the parent folder: the target of a copy need not exist yet.
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
      if (p == ".") return err;
      p = ".";
    } else {
      p = slash == 0 ? "/" : p.substr(0, slash);
    }
  }
}

}  // namespace

int queryDiskSpace(const char* path, DiskSpace* out) {
  DiskSpaceProbe probe = gProbe.load();
  return probe ? probe(path, out) : realQuery(path, out);
}

DiskSpaceProbe setDiskSpaceProbe(DiskSpaceProbe probe) { return gProbe.exchange(probe); }

}  // namespace lx
