// File: the engine's one wrapper of an operating-system file. Several owners
// may share one open file by reference count; a shared open that meets an
// invalid handle is retried; the handle can be closed for a while and opened
// again later (suspension); length, position and the file times are cached.
// Errors are recorded as Windows error codes (platform/os_file.h); failed
// seeks, writes and closes leave a dump in the debug log.
//
// Reads and writes go to the stored position with pread/pwrite, so seeking
// costs no system call and several owners can never disturb one another's
// file pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "IO/open_mode.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/path_name.h"

// Caller mode bits of our own beside those of open_mode.h: how the name is
// matched (platform/os_file.h FileNameRule). Without either the name is a
// user's document, taken exactly as given.
constexpr uint32_t kOpenEngineFile = 0x10000;  // no links; case-insensitive fallback in its folder
constexpr uint32_t kOpenTemporary = 0x20000;   // a new file (O_EXCL), never an existing name
// The engine's own private file (a temporary file it made), which no other
// process opens: opened without the share locks, and never through a link.
constexpr uint32_t kOpenPrivate = 0x40000;

class File {
 public:
  File();
  virtual ~File();  // closes the handle whatever the reference count
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Stores the name, sets the reference count to 0 and opens (a shared open
  // failing with kErrorInvalidHandle is tried up to 6 times, 200 ms apart).
  // On success the position is 0 and a file opened with write and truncate
  // is empty. 0 or -1. The caller then takes its reference with addRef.
  int open(const char* name, uint32_t mode);
  // As open, for a private file (mode holds kOpenPrivate) that the engine
  // has already opened itself as fd under name: the file takes the handle
  // over, closed on failure too. A resume opens name again. 0 or -1.
  int adopt(int fd, const char* name, uint32_t mode);
  void addRef() { ++references_; }
  // One reference less; the handle is closed when none is left. Returns the
  // references left (0 once closed).
  int32_t close();
  // Resumes a suspended file first; then whether the handle is valid.
  bool isOpen();

  // Reads count bytes at the position into buffer, which is zero-filled
  // where the file has no bytes. -1 at or past the end or when not open for
  // reading; else the bytes delivered (0 when the system read failed). The
  // position advances by count in any case.
  int32_t read(void* buffer, int32_t count);
  // As read, also for a file opened for writing only: a buffered stream
  // must load a block before it changes part of it, or the block's other
  // bytes would be written back as zeros.
  int32_t readForUpdate(void* buffer, int32_t count);
  // Writes count bytes at the position. Returns count, or -1 when the file
  // is not open for writing, cannot be resumed, or the system wrote fewer
  // bytes than asked (the error is recorded and logged; the position and
  // length advance by what was written).
  int32_t write(const void* data, int32_t count);
  // Moves to an absolute position. 0, or -1 for a negative position or a
  // file that is not open.
  int seek(int32_t position);
  // The same for any position (a document past 2 GiB).
  int seekTo(int64_t position);
  // Cuts the file to newLength, which must not exceed the length. 0 or -1.
  int truncate(int32_t newLength);

  // Closes the handle for a while; -1 when already suspended or not open.
  // The kept blocks go: another handle may see other bytes.
  int suspend();
  // The same, the kept blocks staying for the resume: for a caller that
  // knows by other means whether the file changed meanwhile. The resume
  // drops them unless it finds the file as it was (resumedAsBefore).
  int suspendKeepingBlocks();
  // For a file open for reading only (not a private one): as
  // suspendKeepingBlocks, but the handle stays open without its share
  // locks, so that nothing holds the file while it is suspended. The resume
  // takes the locks again on that handle and keeps it when the name still
  // leads to the file as it was (the same file, length and times); else it
  // closes it and opens the name afresh. Another file is suspended as by
  // suspendKeepingBlocks.
  int suspendKeepingHandle();
  // Opens again with the stored name and mode; the file is never emptied
  // again, whatever mode it was first opened with. 0 or -1.
  int resume();
  int resumeIfSuspended();  // resume when suspended; 0 otherwise
  // Closes and reopens the handle at once. 0 or -1.
  int save();

  int setModifiedTime(const DateTime& when);

  // For a file open for reading only: up to blocks (1..4096, rounded down
  // to a power of two and at least 2; 0: none) of its 4096-byte blocks are
  // kept once read, and later reads of them cost no system call, for as
  // long as the handle stays open (a file kept open by a searcher from job
  // to job). The file's last, partial block is not kept.
  static constexpr int32_t kMostKeptBlocks = 4096;
  void keepBlocks(int32_t blocks);
  int32_t keptBlocks() const;
  // What a reader derived from the file's bytes, kept beside the kept
  // blocks and dropped with them (another open, a resume that finds the
  // file changed, a close).
  class KeptDerived {
   public:
    virtual ~KeptDerived() = default;
  };
  // Null when nothing is kept beside the blocks or no blocks are kept.
  KeptDerived* keptDerived() const;
  // Keeps derived beside the kept blocks (dropped at once without them).
  void keepDerived(std::unique_ptr<KeptDerived> derived);
  // The kept block of size bytes at position, read into the kept blocks
  // first when it is not there, for a reader that looks at it in place:
  // null unless blocks are kept, size is the block size, position is a
  // block's start and the block lies whole in the file. Valid until the
  // next read of this file, or its close.
  const uint8_t* viewKept(int32_t position, int32_t size);

  int32_t lastError() const { return lastError_; }
  // Length and position within 32 bits (held at 2 GiB - 1), as the
  // engine's own files have them; getSize is the whole length.
  int32_t getLength() const { return length_ > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length_); }
  int32_t getPosition() const { return position_ > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position_); }
  int64_t getSize() const { return length_; }
  const char* getName() const { return name_.text(); }
  const DateTime& getDateTime() const { return modified_; }
  const DateTime& getCreated() const { return created_; }
  uint64_t getLastAccess() const { return lastAccess_; }  // raw file time
  int32_t references() const { return references_; }
  uint32_t mode() const { return mode_; }  // internal bits of open_mode.h
  uint32_t access() const { return access_; }
  uint32_t sharing() const { return sharing_; }
  bool isSuspended() const { return (mode_ & kModeSuspended) != 0; }
  // The last resume found the file of the suspension (the same file, length,
  // last-write and creation times).
  bool resumedAsBefore() const { return resumedAsBefore_; }
  bool hasHandle() const { return handle_ != kInvalidHandle; }  // no resume

  // Opens minus closes of File handles in the process.
  static int32_t openFileCount() { return sOpens.load() - sCloses.load(); }

 private:
  int os_open();  // one attempt with the stored name and mode
  // What open and adopt take of their name and mode, before the handle.
  void takeNameAndMode(const char* name, uint32_t mode);
  int openWithRetry();
  // resume of a handle kept while suspended: 0 when it serves again, its
  // share locks held; else -1, holding none of them.
  int resumeKeptHandle();
  void os_close();
  void recordError(int32_t win32Code);
  void logError(const char* label, int32_t value);
  // Length and times from what the open found (cleared when closed).
  void takeStatus(const lx::FileStatus& status);
  int32_t readAt(int fd, void* buffer, int32_t count);
  // count bytes at offset at into out through the system; the bytes read.
  int32_t readRange(int fd, char* out, int32_t count, int64_t at);
  // readAt's reading through the kept blocks: the bytes read.
  int32_t readKept(char* out, int32_t want);
  // Block number block of the kept blocks, read and kept when it is not
  // there; null when it cannot be kept or read.
  const uint8_t* keptBlock(int32_t block);
  class KeptBlocks;

  std::unique_ptr<KeptBlocks> kept_;  // blocks kept, or none

  int handle_ = kInvalidHandle;      // file descriptor; kInvalidHandle when closed
  int readHandle_ = kInvalidHandle;  // read-only twin of a write-only handle, or none
  uint32_t access_ = 0;              // kGenericRead and/or kGenericWrite
  uint32_t sharing_ = 0;             // kFileShareRead, kFileShareWrite
  int32_t references_ = 0;           // owners that called addRef
  uint32_t mode_ = 0;                // internal mode bits
  int32_t lastError_ = 0;            // Windows code of the last failure
  int64_t position_ = 0;             // where the next read or write goes
  int64_t length_ = 0;               // from the system at open, then grown by writes
  uint32_t nameRule_ = 0;            // kOpenEngineFile / kOpenTemporary of the open
  bool private_ = false;             // kOpenPrivate: no share locks
  PathName name_;                    // the name given to open
  DateTime modified_;                // last-write time, read at each open
  DateTime created_;                 // creation time, read at each open
  uint64_t lastAccess_ = 0;          // last-access time as a file time
  uint64_t modifiedTicks_ = 0;       // modified_ as the system gave it
  uint64_t createdTicks_ = 0;        // created_ likewise
  uint64_t identity_ = 0;            // the system's device and inode of the open file
  bool resumedAsBefore_ = false;     // see resumedAsBefore
  bool handleKept_ = false;          // suspended with the handle open, without share locks
  uint32_t keptAtFork_ = 0;          // forksSeen() when the handle was kept

  static std::atomic<int32_t> sOpens;
  static std::atomic<int32_t> sCloses;
};

// Length of the file behind a C stream; -1 when it cannot be told.
int32_t fileLengthOfStream(FILE* stream);
