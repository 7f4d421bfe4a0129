/*
 * Keeps one system handle together with its own record of position and length, which write, seek
 * and truncate update only after the system call succeeded. Failures go through recordError, which
 * sets both lastError_ and errno. open can be called again on the same object, since it closes a
 * handle still held.
 */
#include "IO/d_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

std::atomic<int32_t> DFile::sOpens{0};
std::atomic<int32_t> DFile::sCloses{0};

DFile::~DFile() { close(); }

void DFile::recordError(int32_t code) {
  lastError_ = code;
  errno = code;
}

int DFile::open(const char* name, uint32_t mode) {
  name_.assign(name);
  mode_ = translateOpenMode(mode_, mode);
  // Comes after the new mode is stored, so that the suspended bit is cleared from it as well.
  close();
  OsOpenSettings s = osOpenSettings(mode_);
  access_ = s.access;
  sharing_ = s.sharing;
  int32_t err = 0;
  handle_ = lx::osOpen(name_.text(), s, &err);
  length_ = 0;
  position_ = 0;
  if (handle_ == kInvalidHandle) {
    recordError(err);
    return -1;
  }
  ++sOpens;
  struct stat st;
  if (fstat(handle_, &st) == 0) length_ = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  // Length is still non-zero here only when the open itself did not empty the file.
  if ((mode & kOpenWrite) && (mode & kOpenTruncate) && length_ != 0) truncate(0);
  return 0;
}

void DFile::close() {
  if (handle_ != kInvalidHandle) {
    ++sCloses;
    int32_t err = 0;
    if (!lx::osClose(&handle_, &err)) recordError(err);
  }
  mode_ &= ~kModeSuspended;
}

int32_t DFile::write(const void* data, int32_t count) {
  if (handle_ == kInvalidHandle || !(access_ & kGenericWrite)) return -1;
  if (count <= 0) return 0;
  ssize_t n;
  do {
    n = ::write(handle_, data, static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    recordError(errno);
    return 0;
  }
  position_ += static_cast<int32_t>(n);
  // Overwriting inside the file leaves the length alone: one byte written at 0 of 6 gives position
  // 1, length 6.
  if (position_ > length_) length_ = position_;
  return static_cast<int32_t>(n);
}

int DFile::seek(int32_t position) {
  if (handle_ == kInvalidHandle || position < 0) {
    recordError(handle_ == kInvalidHandle ? EBADF : EINVAL);
    return -1;
  }
  if (lseek(handle_, position, SEEK_SET) < 0) {
    recordError(errno);
    return -1;
  }
  position_ = position;
  return 0;
}

int DFile::truncate(int32_t newLength) {
  if (handle_ == kInvalidHandle || newLength < 0 || newLength > length_) {
    recordError(handle_ == kInvalidHandle ? EBADF : EINVAL);
    return -1;
  }
  // ftruncate does not move the file pointer, so it is set first to match position_.
  if (lseek(handle_, newLength, SEEK_SET) < 0 || ftruncate(handle_, newLength) != 0) {
    recordError(errno);
    return -1;
  }
  position_ = newLength;
  length_ = newLength;
  return 0;
}
