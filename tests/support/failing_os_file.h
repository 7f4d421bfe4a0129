// Replaces the system calls under File for the life of the object, so that a
// test can make opens, reads, writes or renames fail with a chosen errno and
// count reads. Calls that are not told to fail go to the real system.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>

#include "platform/os_file.h"

namespace lxtest {

class FailingOsFileCalls : public lx::OsFileCalls {
 public:
  FailingOsFileCalls() { previous_ = lx::setOsFileCalls(this); }
  ~FailingOsFileCalls() override { lx::setOsFileCalls(previous_); }
  FailingOsFileCalls(const FailingOsFileCalls&) = delete;
  FailingOsFileCalls& operator=(const FailingOsFileCalls&) = delete;

  int openFailures = 0;     // opens still to fail
  int openErrno = 0;        // with this errno
  int64_t writeRoom = -1;   // bytes pwrite still takes; -1 unlimited
  int writeErrno = ENOSPC;  // the errno once the room is used up
  int readFailures = 0;     // preads still to fail
  int readErrno = EIO;      // with this errno
  int reads = 0;            // pread calls seen
  int opens = 0;            // open calls seen
  int renames = 0;          // rename calls seen
  // When set and true for a rename's names, that rename fails with renameErrno.
  std::function<bool(const char* from, const char* to)> renameFails;
  int renameErrno = EIO;
  int sleeps = 0;       // pauses asked for
  int32_t sleptMs = 0;  // their total length

  int open(const char* path, int flags, mode_t mode) override {
    ++opens;
    if (openFailures > 0) {
      --openFailures;
      errno = openErrno;
      return -1;
    }
    return lx::OsFileCalls::open(path, flags, mode);
  }
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override {
    ++reads;
    if (readFailures > 0) {
      --readFailures;
      errno = readErrno;
      return -1;
    }
    return lx::OsFileCalls::pread(fd, buffer, count, offset);
  }
  ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) override {
    if (writeRoom == 0) {
      errno = writeErrno;
      return -1;
    }
    if (writeRoom > 0 && static_cast<int64_t>(count) > writeRoom) count = static_cast<size_t>(writeRoom);
    ssize_t n = lx::OsFileCalls::pwrite(fd, data, count, offset);
    if (n > 0 && writeRoom > 0) writeRoom -= n;
    return n;
  }
  int rename(const char* from, const char* to) override {
    ++renames;
    if (renameFails && renameFails(from, to)) {
      errno = renameErrno;
      return -1;
    }
    return lx::OsFileCalls::rename(from, to);
  }
  void sleepMilliseconds(int32_t ms) override {
    ++sleeps;
    sleptMs += ms;
  }

 private:
  lx::OsFileCalls* previous_ = nullptr;
};

}  // namespace lxtest
