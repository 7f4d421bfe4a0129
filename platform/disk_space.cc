#include "platform/disk_space.h"

#include <mntent.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>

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

// The real path of path or of its nearest existing parent.
int existingRealPath(const char* path, std::string* out) {
  std::string p = path && *path ? path : ".";
  for (;;) {
    char buf[PATH_MAX];
    if (realpath(p.c_str(), buf)) {
      *out = buf;
      return 0;
    }
    int err = errno;
    if (err != ENOENT && err != ENOTDIR) return err;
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

int queryVolume(const char* path, std::string* mountPoint, std::string* fsType) {
  std::string real;
  if (int err = existingRealPath(path, &real)) return err;
  FILE* mounts = setmntent("/proc/self/mounts", "r");
  if (!mounts) return errno;
  std::string bestDir, bestType;
  struct mntent entry;
  char buf[4096];
  while (getmntent_r(mounts, &entry, buf, sizeof buf)) {
    std::string dir = entry.mnt_dir;
    bool under = real == dir || dir == "/" ||
                 (real.compare(0, dir.size(), dir) == 0 && real[dir.size()] == '/');
    if (under && dir.size() >= bestDir.size()) {
      bestDir = dir;
      bestType = entry.mnt_type;
    }
  }
  endmntent(mounts);
  if (bestDir.empty()) return ENOENT;
  *mountPoint = bestDir;
  *fsType = bestType;
  return 0;
}

int queryDiskSpace(const char* path, DiskSpace* out) {
  DiskSpaceProbe probe = gProbe.load();
  return probe ? probe(path, out) : realQuery(path, out);
}

DiskSpaceProbe setDiskSpaceProbe(DiskSpaceProbe probe) { return gProbe.exchange(probe); }

}  // namespace lx
