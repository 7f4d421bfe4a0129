// A lock held by keeping a file open under the file layer's sharing rules:
// readers open it shared, a writer exclusively, and an open that the sharing
// refuses means "locked". A writer leaves its user name in the file so that
// a refused process can tell who holds it.
//
// Content written by a holder with write access (the file is cut to it):
//
//   Lexhound Lock File\n
//   <user name>\n
//
// The handle stays open the whole time the lock is held: writing the text
// never closes it, so the lock is never dropped while held.
#pragma once

#include <cstdint>

#include "OBJECTS/xstring.h"

class File;

class LockFile {
 public:
  LockFile() = default;
  LockFile(const char* userName, const char* path, uint32_t mode) { open(userName, path, mode); }
  ~LockFile() { close(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // mode: File open bits (1 read, 2 write, 4 create, 0x400 shared). 0 when
  // held, -1 when refused or failed (lastError tells why). A blank or null
  // user name is written as "No user specified".
  int open(const char* userName, const char* path, uint32_t mode);
  bool isOpen() const;
  // The system's text for the last error.
  const char* errorText();
  void close();   // lets go of the file
  void remove();  // when held: lets go of the file and deletes it

  uint32_t lastError() const { return lastError_; }
  bool notFound() const { return notFound_; }  // the last open failed with error 2
  // The last open was refused: error 13, access denied or another open's
  // sharing.
  bool error13() const { return error13_; }

 private:
  File* file_ = nullptr;    // owned; null when nothing is held
  uint32_t lastError_ = 0;  // error of the last failed open
  XString text_{256};       // the error text
  XString path_{512};       // the file held
  bool notFound_ = false;   // last open failed with error 2
  bool error13_ = false;    // last open was refused
};
