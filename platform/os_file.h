// The system calls under the engine's operating-system file, the Windows
// error codes the engine reports for them, and the name rules of its opens.
// Every call goes through one replaceable table so that tests can make a
// call fail with a chosen error.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace lx {

// The Windows error codes callers of the file layer test.
constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorPathNotFound = 3;
constexpr int32_t kErrorTooManyOpenFiles = 4;
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorInvalidHandle = 6;
constexpr int32_t kErrorNotEnoughMemory = 8;
constexpr int32_t kErrorGenFailure = 31;
constexpr int32_t kErrorSharingViolation = 32;
constexpr int32_t kErrorFileExists = 80;
constexpr int32_t kErrorInvalidParameter = 87;
constexpr int32_t kErrorDiskFull = 112;
constexpr int32_t kErrorNegativeSeek = 131;
constexpr int32_t kErrorFilenameTooLong = 206;

// The Windows code of an errno value (kErrorGenFailure for one without a
// closer match). ENOENT gives kErrorFileNotFound.
int32_t win32ErrorFromErrno(int err);

// The errno value a Windows code of win32ErrorFromErrno stands for, so that
// its text is the system's own; 0 for a code without one.
int errnoFromWin32Error(int32_t code);

// The code of a failed open of path: as win32ErrorFromErrno, except that a
// missing file whose folder is missing too is kErrorPathNotFound.
int32_t win32ErrorOfOpen(int err, const char* path);

// What one status call tells of an open file.
struct FileStatus {
  int64_t size = 0;
  bool isDirectory = false;
  uint64_t modified = 0;  // file times as fileTimes gives them
  uint64_t created = 0;
  uint64_t accessed = 0;
  uint64_t identity = 0;  // device and inode: which file it is
};

// The calls, with the meaning and errno convention of the POSIX calls of the
// same names (EINTR is retried by the callers, not here).
class OsFileCalls {
 public:
  virtual ~OsFileCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual int close(int fd);
  virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
  virtual ssize_t pwrite(int fd, const void* data, size_t count, off_t offset);
  virtual int ftruncate(int fd, off_t length);
  virtual int fstat(int fd, struct stat* st);
  // Times as 100 ns ticks since 1601 (the engine's file time); 0 = unknown.
  virtual int fileTimes(int fd, uint64_t* modified, uint64_t* created, uint64_t* accessed);
  // Size, kind and the times of fileTimes in one system call.
  virtual int fileStatus(int fd, FileStatus* status);
  // The same of the file at path (of a link itself unless followLinks).
  virtual int pathStatus(const char* path, bool followLinks, FileStatus* status);
  virtual int setModifiedTime(int fd, uint64_t modified);
  // As setModifiedTime on the file at path itself, never on a link's target.
  virtual int setModifiedTimeOfName(const char* path, uint64_t modified);
  // Renames from to to in one step, replacing to (rename(2)).
  virtual int rename(const char* from, const char* to);
  virtual void sleepMilliseconds(int32_t ms);
};

// The table in use (the real calls unless a test replaced them).
OsFileCalls& osFileCalls();
// Installs calls (null: the real ones again) and returns the previous table.
OsFileCalls* setOsFileCalls(OsFileCalls* calls);

// How a name is matched when it is opened.
enum class FileNameRule {
  kExact,       // a user's document: the name as given, links followed
  kEngineFile,  // the engine's own file: no links; a missing name falls back
                // to a case-insensitive match in its folder
  kTemporary,   // a new temporary file: created, never an existing name
};

// The name to open: path itself, or for kEngineFile when path does not exist
// the first (byte order) entry of its folder whose name equals the last
// component without regard to ASCII case; path when there is none.
std::string resolveFileName(const char* path, FileNameRule rule);

// The open(2) flags a rule adds: O_NOFOLLOW for engine files, O_NOFOLLOW |
// O_CREAT | O_EXCL for temporary files, nothing for documents.
int openFlagsOfRule(FileNameRule rule);

}  // namespace lx
