// The plain file under the debug log: the engine's open modes and opening
// rules, one attempt per open, writing and seeking only. It never writes to the
// debug log itself, so a failure of the log's own file stays silent.
#pragma once

#include <atomic>
#include <cstdint>
#include "IO/open_mode.h"
#include "OBJECTS/dstring.h"

class DFile {
 public:
  DFile() = default;
  virtual ~DFile();  // closes
  DFile(const DFile&) = delete;
  DFile& operator=(const DFile&) = delete;

  // Stores the name, translates the mode (open_mode.h bits) and makes one
  // system open, closing a handle still held first. -1 when the open failed;
  // else the position is 0 (the file emptied when 2 and 32 were both asked).
  int open(const char* name, uint32_t mode);

  // Closes the handle (a failed close is recorded, not reported) and clears
  // the suspended bit.
  void close();

  // One system write at the current position. Returns the bytes written, 0 on
  // failure, -1 when the file is not open for writing.
  int32_t write(const void* data, int32_t count);

  // Moves the file pointer to an absolute position. 0 or -1.
  int seek(int32_t position);

  // Cuts the file at newLength, which must not exceed the current length.
  // 0 or -1.
  int truncate(int32_t newLength);

  bool isValid() const { return handle_ != kInvalidHandle; }
  int32_t length() const { return length_; }  // read at open, grown by writes
  int32_t position() const { return position_; }
  int32_t lastError() const { return lastError_; }
  uint32_t mode() const { return mode_; }  // internal mode bits
  uint32_t access() const { return access_; }
  uint32_t sharing() const { return sharing_; }
  const char* name() const { return name_.text(); }

  // Process-wide counts of successful system opens and of closes of a valid
  // handle made by DFile objects (File keeps its own pair).
  static int32_t openCount() { return sOpens.load(); }
  static int32_t closeCount() { return sCloses.load(); }

 private:
  void recordError(int32_t code);

  int handle_ = kInvalidHandle;  // system handle, kInvalidHandle when closed
  uint32_t access_ = 0;          // kGenericRead and/or kGenericWrite
  uint32_t sharing_ = 0;         // kFileShareRead, kFileShareWrite
  uint32_t mode_ = 0;            // internal mode bits
  int32_t lastError_ = 0;        // errno of the last failure
  int32_t position_ = 0;         // file pointer
  int32_t length_ = 0;           // bytes in the file
  DString name_{1024};           // the name given to open

  static std::atomic<int32_t> sOpens;
  static std::atomic<int32_t> sCloses;
};
