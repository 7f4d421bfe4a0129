/*
 * Compares paths by what stat reports, not by spelling. Two paths are one file when device and
 * inode both agree; for file systems the device is enough, taken from the nearest parent that
 * exists.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace lx {
namespace {

// Device of the path or of its nearest existing parent; false when none.
bool deviceOf(const char* path, dev_t* dev) {
  std::string p = path && *path ? path : ".";
  for (;;) {
    struct stat st;
    if (stat(p.c_str(), &st) == 0) {
      *dev = st.st_dev;
      return true;
    }
    // Only a missing part moves the search up; an error such as denied access ends it.
    if (errno != ENOENT && errno != ENOTDIR) return false;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
      if (p == ".") return false;
      // A relative path ends at the current folder: "a/b", then "a", then ".".
      p = ".";
    } else {
      p = slash == 0 ? "/" : p.substr(0, slash);
    }
  }
}

}  // namespace

bool sameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (!a || !b || stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameFileSystem(const char* a, const char* b) {
  dev_t da, db;
  return deviceOf(a, &da) && deviceOf(b, &db) && da == db;
}

}  // namespace lx
