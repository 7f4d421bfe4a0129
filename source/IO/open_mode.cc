#include "IO/open_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

int osOpen(const char* path, const OsOpenSettings& s, int32_t* error) {
  int flags = O_CLOEXEC;
  const bool r = (s.access & kGenericRead) != 0, w = (s.access & kGenericWrite) != 0;
  flags |= r && w ? O_RDWR : w ? O_WRONLY : O_RDONLY;
  switch (s.disposition) {
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kTruncateExisting: flags |= O_TRUNC; break;
    case kOpenAlways: flags |= O_CREAT; break;
    default: break;
  }
  int fd = path && *path ? ::open(path, flags, 0666) : (errno = ENOENT, -1);
  if (fd < 0) {
    if (error) *error = errno;
    return kInvalidHandle;
  }
  return fd;
}

bool osClose(int* handle, int32_t* error) {
  if (*handle == kInvalidHandle) return true;
  int rc = ::close(*handle);
  *handle = kInvalidHandle;
  if (rc != 0) {
    if (error) *error = errno;
    return false;
  }
  return true;
}

}  // namespace lx
