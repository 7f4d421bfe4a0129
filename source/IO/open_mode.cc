#include "IO/open_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/os_file.h"

uint32_t translateOpenMode(uint32_t internal, uint32_t m) {
  uint32_t r = internal & ~kModeTranslatedBits;
  const bool writing = (m & kOpenWrite) != 0;
  if (m & kOpenRead) r |= kModeRead;
  if (writing) r |= kModeWrite;
  if (writing && (m & kOpenCreate)) r |= kModeCreate;
  if (m & kOpenTruncate) r |= kModeTruncate;
  if (!writing) r |= kModeShareRead;  // a file not opened for writing lets others read
  if (m & kOpenShareWrite) r |= kModeShareWrite;
  if (m & kOpenShareRead) r |= kModeShareRead;
  if (m & kOpenShared) {
    r |= kModeShareRead;
    if (!writing) r |= kModeShareWrite;
  }
  return r;
}

OsOpenSettings osOpenSettings(uint32_t mode) {
  OsOpenSettings s;
  if (mode & kModeRead) s.access |= kGenericRead;
  if (mode & kModeWrite) s.access |= kGenericWrite;
  if (mode & kModeShareRead) s.sharing |= kFileShareRead;
  if (mode & kModeShareWrite) s.sharing |= kFileShareWrite;
  const bool create = (mode & kModeCreate) != 0, truncate = (mode & kModeTruncate) != 0;
  s.disposition = create && truncate ? kCreateAlways
                  : truncate         ? kTruncateExisting
                  : create           ? kOpenAlways
                                     : kOpenExisting;
  return s;
}

namespace lx {
namespace {

constexpr off_t kShareLockBase = 0x7FFFFFFF00000000LL;
enum ShareByte { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// Serialises the test-then-lock of opens in this process, and guards the
// table of lock descriptors.
std::mutex& shareMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<int, int>& lockDescriptors() {  // handle -> its lock descriptor
  static std::unordered_map<int, int> table;
  return table;
}

struct flock lockOn(int byte, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareLockBase + byte;
  fl.l_len = 1;
  return fl;
}

// Another open file description holds a lock on the byte.
bool heldByOthers(int fd, int byte) {
  struct flock fl = lockOn(byte, F_WRLCK);
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

bool hold(int fd, int byte) {
  struct flock fl = lockOn(byte, F_RDLCK);
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Holds the locks of an open by s on lockFd first, then looks at the
// others': of two processes opening at the same moment each sees the
// other's locks, so both may be refused but never both let in. False when
// refused (the locks taken are still held). Under shareMutex.
bool holdShareLocks(int lockFd, const OsOpenSettings& s) {
  const bool r = (s.access & kGenericRead) != 0, w = (s.access & kGenericWrite) != 0;
  const bool shareRead = (s.sharing & kFileShareRead) != 0;
  const bool shareWrite = (s.sharing & kFileShareWrite) != 0;
  if (r) hold(lockFd, kHasRead);
  if (w) hold(lockFd, kHasWrite);
  if (!shareRead) hold(lockFd, kDeniesRead);
  if (!shareWrite) hold(lockFd, kDeniesWrite);
  return !((r && heldByOthers(lockFd, kDeniesRead)) || (w && heldByOthers(lockFd, kDeniesWrite)) ||
           (!shareRead && heldByOthers(lockFd, kHasRead)) || (!shareWrite && heldByOthers(lockFd, kHasWrite)));
}

// Lets go of every lock of lockFd on the four bytes.
int dropShareLocks(int lockFd) {
  struct flock fl = lockOn(kHasRead, F_UNLCK);
  fl.l_len = kDeniesWrite + 1;
  return fcntl(lockFd, F_OFD_SETLK, &fl) == 0 ? 0 : -1;
}

int fail(int32_t* error, int code) {
  errno = code;
  if (error) *error = code;
  return kInvalidHandle;
}

}  // namespace

int osOpen(const char* path, const OsOpenSettings& s, int32_t* error, FileStatus* status) {
  if (!path || !*path) return fail(error, ENOENT);
  int flags = O_CLOEXEC | s.extraFlags;
  const bool r = (s.access & kGenericRead) != 0, w = (s.access & kGenericWrite) != 0;
  flags |= r && w ? O_RDWR : w ? O_WRONLY : O_RDONLY;
  bool truncate = false;
  switch (s.disposition) {
    case kCreateAlways:
      flags |= O_CREAT;
      truncate = true;
      break;
    case kTruncateExisting: truncate = true; break;
    case kOpenAlways: flags |= O_CREAT; break;
    default: break;
  }
  int fd = osFileCalls().open(path, flags, 0666);
  if (fd < 0) return fail(error, errno);
  FileStatus st;
  if (osFileCalls().fileStatus(fd, &st) != 0 || st.isDirectory) {
    int code = st.isDirectory ? EISDIR : errno;
    osFileCalls().close(fd);
    return fail(error, code);
  }

  // A shared lock needs read access: a handle without it keeps its locks on
  // a read-only descriptor of the same file; a handle with it holds them
  // itself. A private file takes none.
  int lockFd = fd;
  if (s.shareLocks && !r) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    lockFd = ::open(self, O_RDONLY | O_CLOEXEC);
  }
  std::unique_lock<std::mutex> guard(shareMutex(), std::defer_lock);
  if (s.shareLocks) guard.lock();
  if (s.shareLocks && lockFd >= 0) {
    if (!holdShareLocks(lockFd, s)) {
      if (lockFd != fd) ::close(lockFd);  // drops the locks just taken
      osFileCalls().close(fd);
      return fail(error, kSharingViolation);
    }
    if (lockFd != fd) lockDescriptors()[fd] = lockFd;
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    int code = errno;
    if (s.shareLocks) {
      auto it = lockDescriptors().find(fd);
      if (it != lockDescriptors().end()) {
        ::close(it->second);
        lockDescriptors().erase(it);
      }
    }
    osFileCalls().close(fd);
    return fail(error, code);
  }
  if (status) {
    if (truncate) osFileCalls().fileStatus(fd, &st);  // emptied: size and times changed
    *status = st;
  }
  return fd;
}

bool osClose(int* handle, int32_t* error) {
  if (*handle == kInvalidHandle) return true;
  int fd = *handle;
  *handle = kInvalidHandle;
  {
    std::lock_guard<std::mutex> guard(shareMutex());
    auto it = lockDescriptors().find(fd);
    if (it != lockDescriptors().end()) {
      ::close(it->second);
      lockDescriptors().erase(it);
    }
  }
  if (osFileCalls().close(fd) != 0) {
    if (error) *error = errno;
    return false;
  }
  return true;
}

int osDropShareLocks(int handle) {
  std::lock_guard<std::mutex> guard(shareMutex());
  return dropShareLocks(handle);
}

int32_t osTakeShareLocks(int handle, const OsOpenSettings& s) {
  std::lock_guard<std::mutex> guard(shareMutex());
  if (holdShareLocks(handle, s)) return 0;
  dropShareLocks(handle);
  return kSharingViolation;
}

bool fileInUse(const char* path) {
  if (!path || !*path) return false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool used = false;
  for (int b = kHasRead; b <= kDeniesWrite && !used; ++b) used = heldByOthers(fd, b);
  ::close(fd);
  return used;
}

}  // namespace lx
