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

// Calls attempt on path and, while it fails with ENOENT or ENOTDIR, on each
// parent folder in turn: the target of a copy need not exist yet. 0, or the
// errno-style code of the last attempt.
template <typename Attempt>
int climbToExisting(const char* path, Attempt attempt) {
  std::string p = path && *path ? path : ".";
  for (;;) {
    int err = attempt(p);
    if (err == 0) return 0;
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

int realQuery(const char* path, DiskSpace* out) {
  return climbToExisting(path, [out](const std::string& p) {
    struct statvfs vs;
    if (statvfs(p.c_str(), &vs) != 0) return errno;
    out->bytesPerBlock = static_cast<uint32_t>(vs.f_frsize ? vs.f_frsize : vs.f_bsize);
    out->freeBlocks = vs.f_bavail;
    return 0;
  });
}

// The real path of path or of its nearest existing parent.
int existingRealPath(const char* path, std::string* out) {
  return climbToExisting(path, [out](const std::string& p) {
    char buf[PATH_MAX];
    if (!realpath(p.c_str(), buf)) return errno;
    *out = buf;
    return 0;
  });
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
    bool under = real == dir || dir == "/" || (real.compare(0, dir.size(), dir) == 0 && real[dir.size()] == '/');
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
