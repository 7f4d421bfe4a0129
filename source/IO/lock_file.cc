/*
 * Holds a lock by keeping a File open. An open first lets go of what the object held, then sorts a
 * failure into not found or refused, and with write access replaces the content by the holder's
 * text. The path stays in path_ after close, which is what lets remove let go first and delete
 * afterwards.
 */
#include "IO/lock_file.h"

#include <unistd.h>

#include <cerrno>

#include "IO/file.h"
#include "OBJECTS/system_info.h"
#include "OBJECTS/text_utils.h"
#include "platform/os_file.h"

int LockFile::open(const char* userName, const char* path, uint32_t mode) {
  close();
  lastError_ = 0;
  notFound_ = false;
  error13_ = false;
  const char* user = (userName == nullptr || isBlank(userName)) ? "No user specified" : userName;
  file_ = new File();
  if (file_->open(path, mode | kOpenEngineFile) != 0) {
    lastError_ = static_cast<uint32_t>(file_->lastError());
    notFound_ = lastError_ == static_cast<uint32_t>(lx::kErrorFileNotFound);
    error13_ = lastError_ == 13 || lastError_ == static_cast<uint32_t>(lx::kErrorAccessDenied) ||
               lastError_ == static_cast<uint32_t>(lx::kErrorSharingViolation);
    delete file_;
    file_ = nullptr;
    return -1;
  }
  file_->addRef();
  path_.assign(path);
  if (mode & kOpenWrite) {
    XString content("Lexhound Lock File\n");
    content.appendText(user);
    content.appendChar('\n');
    // The open itself does not empty the file unless its mode says so, and a short name written
    // over a longer one would leave the old tail.
    file_->truncate(0);
    file_->seek(0);
    file_->write(content.text(), content.length());
  }
  return 0;
}

bool LockFile::isOpen() const { return file_ != nullptr && file_->hasHandle(); }

const char* LockFile::errorText() {
  text_.clear();
  systemErrorText(text_, static_cast<int32_t>(lastError_));
  return text_.text();
}

void LockFile::close() {
  if (file_ != nullptr) {
    file_->close();
    delete file_;
    file_ = nullptr;
  }
  errno = 0;
}

void LockFile::remove() {
  if (file_ == nullptr) return;
  close();
  ::unlink(path_.text());
}
