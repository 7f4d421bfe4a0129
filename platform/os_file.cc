/*
 * Carries out the engine's file operations through POSIX calls and translates between errno values
 * and Windows codes. The operations are virtual methods of a table that osFileCalls returns and
 * setOsFileCalls swaps atomically; failures leave errno for win32ErrorFromErrno, or for
 * win32ErrorOfOpen after an open. Times cross this boundary as 100 ns ticks since 1601. Before an
 * open, resolveFileName picks the name and openFlagsOfRule the extra flags; the name search and
 * the folder check ask the system directly, not the table.
 */
#include "platform/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace lx {

int32_t win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP:  // a link where the engine refuses to follow one
    case ETXTBSY: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EEXIST: return kErrorFileExists;
    case EINVAL: return kErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    default: return kErrorGenFailure;
  }
}

// The forward mapping is many to one, so this returns one representative: EDQUOT becomes
// kErrorDiskFull, which comes back as ENOSPC. The sharing and negative seek codes are accepted
// although win32ErrorFromErrno does not produce them.
int errnoFromWin32Error(int32_t code) {
  switch (code) {
    case kErrorFileNotFound:
    case kErrorPathNotFound: return ENOENT;
    case kErrorTooManyOpenFiles: return EMFILE;
    case kErrorAccessDenied: return EACCES;
    case kErrorInvalidHandle: return EBADF;
    case kErrorNotEnoughMemory: return ENOMEM;
    case kErrorGenFailure: return EIO;
    case kErrorSharingViolation: return EBUSY;
    case kErrorFileExists: return EEXIST;
    case kErrorInvalidParameter:
    case kErrorNegativeSeek: return EINVAL;
    case kErrorDiskFull: return ENOSPC;
    case kErrorFilenameTooLong: return ENAMETOOLONG;
    default: return 0;
  }
}

int32_t win32ErrorOfOpen(int err, const char* path) {
  if (err == ENOENT && path) {
    std::string dir(path);
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos) {
      // A slash at position 0 is kept, so "/x" checks "/" rather than an empty name; "/a/b/x"
      // checks "/a/b". A path without a slash skips the check and stays file not found.
      dir.resize(slash == 0 ? 1 : slash);
      struct stat st;
      if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrorPathNotFound;
    }
  }
  return win32ErrorFromErrno(err);
}

int OsFileCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int OsFileCalls::close(int fd) { return ::close(fd); }
ssize_t OsFileCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
  return ::pread(fd, buffer, count, offset);
}
ssize_t OsFileCalls::pwrite(int fd, const void* data, size_t count, off_t offset) {
  return ::pwrite(fd, data, count, offset);
}
int OsFileCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int OsFileCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochSeconds = 11644473600;  // 1601 to 1970

uint64_t ticksOf(int64_t seconds, uint32_t nanoseconds) {
  // Times before 1601 would wrap around in the unsigned result, so they become 0, the value for
  // unknown. The Unix epoch itself gives 116444736000000000.
  if (seconds < -kUnixEpochSeconds) return 0;
  return static_cast<uint64_t>(seconds + kUnixEpochSeconds) * kTicksPerSecond + nanoseconds / 100;
}

// Access time kept, modified time set.
void modifiedTimes(uint64_t modified, struct timespec times[2]) {
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  // Dividing the unsigned ticks before subtracting the epoch keeps the nanoseconds non-negative
  // for times before 1970: one tick earlier gives -1 seconds and 999999900 ns, as timespec
  // requires.
  int64_t seconds = static_cast<int64_t>(modified / kTicksPerSecond) - kUnixEpochSeconds;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>((modified % kTicksPerSecond) * 100);  // NOLINT: timespec field
}

}  // namespace

int OsFileCalls::fileTimes(int fd, uint64_t* modified, uint64_t* created, uint64_t* accessed) {
  FileStatus status;
  // The qualified name bypasses virtual dispatch, so a replacement that overrides only fileStatus
  // does not change fileTimes. The outputs are written only on success.
  if (OsFileCalls::fileStatus(fd, &status) != 0) return -1;
  *modified = status.modified;
  *created = status.created;
  *accessed = status.accessed;
  return 0;
}

namespace {

int statusAt(int dirFd, const char* path, int flags, FileStatus* status) {
  struct statx sx;
  std::memset(&sx, 0, sizeof sx);
  if (::statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return -1;
  status->size = static_cast<int64_t>(sx.stx_size);
  status->isDirectory = S_ISDIR(sx.stx_mode);
  status->modified = ticksOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  status->accessed = ticksOf(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  // The casts come first because shifting a 32-bit value by 32 or more is undefined. Device 8:1
  // with inode 5 gives 0x0080000100000005.
  status->identity =
      (static_cast<uint64_t>(sx.stx_dev_major) << 52) ^ (static_cast<uint64_t>(sx.stx_dev_minor) << 32) ^ sx.stx_ino;
  // File systems without a birth time: the last change stands in for it.
  status->created = (sx.stx_mask & STATX_BTIME) ? ticksOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                : ticksOf(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
  return 0;
}

}  // namespace

// AT_EMPTY_PATH points statx at the descriptor itself, so both status methods share one
// conversion.
int OsFileCalls::fileStatus(int fd, FileStatus* status) { return statusAt(fd, "", AT_EMPTY_PATH, status); }

int OsFileCalls::pathStatus(const char* path, bool followLinks, FileStatus* status) {
  return statusAt(AT_FDCWD, path, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

int OsFileCalls::setModifiedTime(int fd, uint64_t modified) {
  struct timespec times[2];
  modifiedTimes(modified, times);
  return ::futimens(fd, times);
}

int OsFileCalls::setModifiedTimeOfName(const char* path, uint64_t modified) {
  struct timespec times[2];
  modifiedTimes(modified, times);
  return ::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
}

int OsFileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }

void OsFileCalls::sleepMilliseconds(int32_t ms) {
  struct timespec t;
  t.tv_sec = ms / 1000;
  t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;  // NOLINT: timespec field
  // nanosleep stores the time left in t, so a wait cut short by a signal resumes with the
  // remainder instead of starting over. Other errors end the wait.
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

namespace {

// A function-local static is built on first use, so the table is ready even for calls made during
// static initialization.
OsFileCalls& realCalls() {
  static OsFileCalls calls;
  return calls;
}
std::atomic<OsFileCalls*> gCalls{nullptr};

// Folds ASCII letters only, whatever the locale; bytes above 0x7F must match exactly. The final
// comparison is true only when both strings end together, so "ab" does not equal "abc".
bool sameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

OsFileCalls& osFileCalls() {
  OsFileCalls* c = gCalls.load(std::memory_order_acquire);
  return c ? *c : realCalls();
}

// The table is borrowed, not owned, and must outlive its time in use. The result is never null, so
// passing it back restores the earlier state. The release here pairs with the acquire in
// osFileCalls, making the table's contents visible to other threads.
OsFileCalls* setOsFileCalls(OsFileCalls* calls) {
  OsFileCalls* previous = gCalls.exchange(calls, std::memory_order_acq_rel);
  return previous ? previous : &realCalls();
}

std::string resolveFileName(const char* path, FileNameRule rule) {
  std::string name(path ? path : "");
  if (rule != FileNameRule::kEngineFile || name.empty()) return name;
  struct stat st;
  // lstat rather than stat, so a dangling link counts as existing and does not start the search;
  // O_NOFOLLOW then refuses it at the open.
  if (::lstat(name.c_str(), &st) == 0) return name;
  size_t slash = name.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
  std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  if (leaf.empty()) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    // readdir gives no fixed order, so the smallest name is kept to make the choice repeatable: of
    // "Log.ix" and "LOG.ix" the latter wins, 'O' being below 'o'.
    if (sameNoCase(e->d_name, leaf.c_str()) && (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0))
      best = e->d_name;
  }
  ::closedir(d);
  if (best.empty()) return name;
  // The caller's own folder prefix is kept, so a relative path stays relative.
  return slash == std::string::npos ? best : name.substr(0, slash + 1) + best;
}

// The flags are meant to be combined with the caller's access mode. O_NOFOLLOW guards the last
// component only and fails with ELOOP, reported as access denied. O_CREAT with O_EXCL tests and
// creates in one step, leaving no gap for another process.
int openFlagsOfRule(FileNameRule rule) {
  switch (rule) {
    case FileNameRule::kEngineFile: return O_NOFOLLOW;
    case FileNameRule::kTemporary: return O_NOFOLLOW | O_CREAT | O_EXCL;
    default: return 0;
  }
}

}  // namespace lx
