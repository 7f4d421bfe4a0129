/*
 * Replaces a file by making its folder, writing a temporary file beside it, syncing that and
 * renaming it over the path; also reads a file whole. Failures come back as false with errno,
 * which is saved around the clean-up calls because close and unlink may change it.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lx {
namespace {

bool writeAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    // write may take only part of the data, so the loop goes on from done.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool makeFolders(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  size_t cut = dir.find_last_of('/');
  // Parents come first: "a/b/c" makes "a", then "a/b". The recursion ends at a folder that exists.
  if (cut != std::string::npos && cut > 0 && !makeFolders(dir.substr(0, cut))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool replaceFile(const std::string& path, std::string_view data) {
  size_t cut = path.find_last_of('/');
  std::string dir = cut == std::string::npos ? "." : path.substr(0, cut);
  if (dir.empty()) dir.assign(1, '/');
  if (!makeFolders(dir)) return false;

  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600);
  // Synced before the rename, so that after a crash the name does not lead to contents that never
  // reached the disk.
  bool ok = writeAll(fd, data) && fsync(fd) == 0;
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = e;
  }
  return ok;
}

bool readWholeFile(const std::string& path, std::string* data, bool noFollow) {
  data->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) return false;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    data->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace lx
