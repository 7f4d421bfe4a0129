// The open-mode bits of every file the engine opens, how they become the
// access, sharing and creation settings of one operating-system open, and that
// open and close themselves, shared by `File` and `DFile`.
#pragma once

#include <cstdint>

// Bits callers pass to File::open, DFile::open and IOFile::open.
constexpr uint32_t kOpenRead = 1;
constexpr uint32_t kOpenWrite = 2;
constexpr uint32_t kOpenCreate = 4;  // only together with kOpenWrite
constexpr uint32_t kOpenTruncate = 32;
constexpr uint32_t kOpenShareWrite = 64;
constexpr uint32_t kOpenShareRead = 128;
constexpr uint32_t kOpenShared = 0x400;  // share read; share write too when not writing

// Internal bits kept by the file objects after translation.
constexpr uint32_t kModeSuspended = 2;  // File only: handle closed for a while
constexpr uint32_t kModeRead = 8;
constexpr uint32_t kModeWrite = 16;
constexpr uint32_t kModeCreate = 32;
constexpr uint32_t kModeTruncate = 64;
constexpr uint32_t kModeShareRead = 128;
constexpr uint32_t kModeShareWrite = 256;
constexpr uint32_t kModeTranslatedBits = 8 | 16 | 32 | 64 | 128 | 256;

// Access and sharing values in the Windows encoding the engine keeps.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr uint32_t kFileShareRead = 1;
constexpr uint32_t kFileShareWrite = 2;

// Creation dispositions (Windows values).
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;

// The invalid handle: all bits set.
constexpr int kInvalidHandle = -1;

// Replaces bits 8-256 of `internal` by the translation of the caller's mode;
// the other internal bits (suspended among them) are kept.
uint32_t translateOpenMode(uint32_t internal, uint32_t callerMode);

// What one open asks of the system for an internal mode.
struct OsOpenSettings {
  uint32_t access = 0;       // kGenericRead | kGenericWrite
  uint32_t sharing = 0;      // kFileShareRead | kFileShareWrite
  uint32_t disposition = 0;  // kCreateAlways ... kTruncateExisting
  int extraFlags = 0;        // open(2) flags added as they are (O_NOFOLLOW, O_EXCL)
  bool shareLocks = true;    // false: a private file, no sharing test or locks
};
OsOpenSettings osOpenSettings(uint32_t internalMode);

namespace lx {

struct FileStatus;

// The error of an open refused by another open's sharing (the Windows code
// callers know; it is not an errno).
constexpr int32_t kSharingViolation = 32;

// One operating-system open by the settings (a single attempt). Returns the
// handle, or kInvalidHandle with *error set to the errno (kSharingViolation
// for a refused share) and errno set too. A folder is refused (EISDIR).
//
// Sharing holds between processes and between two opens in one process, as
// on Windows: an open fails when it asks for an access that an earlier open
// does not share, or refuses to share an access that an earlier open has.
// Each open keeps shared open-file-description locks on four bytes far past
// any data, on the handle itself when it can read, else on a second, read-only
// descriptor of the same file that lives as long as the handle:
//   base + 0  has read access      base + 2  does not share read
//   base + 1  has write access     base + 3  does not share write
// A file is emptied only after its open passed the sharing test. Without
// shareLocks the open neither tests nor takes any. status, when given, gets
// the file's size and times as the open leaves them.
int osOpen(const char* path, const OsOpenSettings& settings, int32_t* error, FileStatus* status = nullptr);

// Closes a valid handle (an invalid one is ignored), dropping its sharing
// locks, and makes it invalid. Returns false with *error (and errno) set when
// the close failed.
bool osClose(int* handle, int32_t* error);

// For a handle with read access (which holds its sharing locks itself):
// lets go of its locks, the handle staying open; the file is then held by
// nothing. 0 or -1.
int osDropShareLocks(int handle);
// Takes them again as an open by settings takes them, and tests them the
// same way: 0, or kSharingViolation with none of them held.
int32_t osTakeShareLocks(int handle, const OsOpenSettings& settings);

// True when some open handle, in this process or another, holds the file at
// path (its sharing locks are seen); a delete or rename must then be refused.
bool fileInUse(const char* path);

}  // namespace lx
