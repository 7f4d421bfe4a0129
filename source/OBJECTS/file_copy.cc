/*
 * Copies files in chunks with progress and abort checks, and moves files by renaming or, where
 * that cannot work, by copying and deleting. The logged copy entries share one wrapper around
 * copyFile, and moveFile uses it too when it has to copy. In a copy the checks that can refuse it
 * run before the target is opened, and a failure or abort after that removes the partial target. A
 * move deletes its source only once the new file is complete.
 */
#include "OBJECTS/file_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "IO/file.h"
#include "IO/open_mode.h"
#include "OBJECTS/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/task_control.h"
#include "platform/file_identity.h"
#include "platform/os_file.h"

namespace {

constexpr int kChunk = 16384;
constexpr int32_t kReserveKB = 16;       // kept free on the target's volume
constexpr int32_t kMoveMargin = 64000;   // bytes beyond the size a move needs
constexpr int kMsgNotEnoughSpace = 159;  // "$E Not enough space on drive %s:"

// The line text clipped to the box's width less 2 characters.
void setBoxLine(WaitBox* box, int line, const char* label, const char* text) {
  XString s(1024);
  s.appendText(label).appendText(text ? text : "");
  // A box 40 columns wide gets at most 38 characters. A width of zero or less leaves the text
  // uncut.
  int width = box->box().size.columns - 2;
  if (width > 0 && s.length() > width) s.truncate(width);
  box->setLine(line, s.text());
}

bool enoughSpaceFor(const char* target, uint32_t sourceSize) {
  PathName full(target);
  full.makeFullPath();
  if (full.isUncPath()) return true;  // never refused for space
  int32_t freeKB = freeDiskSpaceKB(full.text());
  // Both sides are whole kilobytes. A source of 100000 bytes counts as 97 KB and so needs at least
  // 113 KB free. A negative free size, meaning it could not be found, refuses the copy.
  if (freeKB >= 0 && freeKB - kReserveKB >= static_cast<int32_t>(sourceSize / 1024)) return true;
  lx::userChannel().postNumbered(kMsgNotEnoughSpace, "/");
  return false;
}

// Closes both files and removes the unfinished target (only a plain file:
// a device given as target is left alone).
int abandon(File& src, File& dst, const char* target, int result) {
  // Both files are closed first, so that the target is no longer open when it is removed.
  src.close();
  dst.close();
  struct stat st;
  // lstat looks at the name itself, so a symbolic link is not taken for a plain file and stays.
  if (lstat(target, &st) == 0 && S_ISREG(st.st_mode)) removeFile(target);
  return result;
}

}  // namespace

// Returns 0 when done, -1 for a null name, a source that cannot be opened or read, or an abort,
// and -2 for trouble with the target, including a target that is the source itself.
int copyFile(const char* target, const char* source, WaitBox* box, const char* displayName, AbortChecker* abort) {
  if (!target || !source) return -1;
  File src;
  if (src.open(source, 0x401) != 0) {
    debugLogString("CopyFile: cannot access input ", source);
    return -1;
  }
  // Two different names can lead to one file, for instance through a link. Opening the target
  // would then truncate the source, so this must come first.
  if (lx::sameFile(target, source)) {
    debugLogStrings("CopyFile: source and target are one file:", source, target);
    src.close();
    return -2;
  }
  uint32_t total = static_cast<uint32_t>(src.getLength());
  // Check the space before the target is opened: a refused copy must not
  // have truncated a target that exists already.
  if (!enoughSpaceFor(target, total)) {
    src.close();
    return -2;
  }
  File dst;
  if (dst.open(target, 0x27) != 0) {
    debugLogString("CopyFile: cannot create output ", target);
    src.close();
    return -2;
  }
  if (box) {
    box->setLine(0, "Copying file...");
    setBoxLine(box, 1, "From:  ", displayName ? displayName : source);
    setBoxLine(box, 2, "To:    ", target);
  }

  std::vector<char> buf(kChunk);
  uint32_t copied = 0;
  // An empty source skips the loop, leaving an empty target with no progress line and no abort
  // check.
  while (copied < total) {
    // The last chunk takes what remains: 40000 bytes are copied as 16384, 16384 and 7232.
    int n = static_cast<int>(total - copied < kChunk ? total - copied : kChunk);
    // The length was taken once at the start. A source that shrinks meanwhile gives a short read
    // and fails the copy; bytes added to it later are not copied.
    if (src.read(buf.data(), n) != n) {
      debugLogString("CopyFile: read failed on ", source);
      return abandon(src, dst, target, -1);
    }
    if (dst.write(buf.data(), n) != n) {
      debugLogString("CopyFile: write failed on ", target);
      return abandon(src, dst, target, -2);
    }
    copied += static_cast<uint32_t>(n);
    if (box) {
      XString progress;
      progress.setGrouping(true);
      progress.appendText("Bytes: ");
      progress.appendULong(copied);
      progress.appendText(" of ");
      progress.appendULong(total);
      box->setLine(3, progress.text());
      if (box->checkAbort()) return abandon(src, dst, target, -1);
    }
    if (abort) {
      // The count is put at the poll interval before each check, once per chunk, as a chunk is
      // already a long step.
      abort->callCount = abort->pollInterval;
      if (abort->checkAbort()) return abandon(src, dst, target, -1);
    }
  }
  src.close();
  debugLog("Copyfile: updating modification date");
  dst.setModifiedTime(src.getDateTime());
  dst.close();
  return 0;
}

namespace {

// Logs the copy, then copies unless both names are the same.
int copyLogged(const char* target, const char* source, WaitBox* box, const char* displayName, AbortChecker* abort) {
  if (!target || !source) return -1;
  XString line(1100);
  line.appendText("CopyFile: ").appendText(source).appendText(" --> ").appendText(target);
  debugLog(line.text());
  // Identical names count as a finished copy and return 0, whereas copyFile returns -2 for two
  // names of one file.
  if (std::strcmp(target, source) == 0) return 0;
  int rc = copyFile(target, source, box, displayName ? displayName : source, abort);
  if (rc == 0) debugLog("CopyFile succeeded");
  return rc;
}

}  // namespace

int copyFileLogged(const char* target, const char* source, WaitBox* box, const char* displayName) {
  return copyLogged(target, source, box, displayName, nullptr);
}

int copyFileWithAbort(const char* target, const char* source, AbortChecker* abort) {
  return copyLogged(target, source, nullptr, nullptr, abort);
}

int moveFile(const char* target, const char* source, bool keepTarget) {
  if (!target || !source || !*target || !*source) return -1;
  PathName to(target);
  PathName from(source);
  // A directory as target means "into it": "/s/a.txt" moved to "/d" becomes "/d/a.txt". This comes
  // before the checks below, so that they see the final name.
  if (isDirectory(to.text())) {
    XString name;
    from.getFileName(name);
    to.appendComponent(name.text());
  }
  to.makeFullPath();
  from.makeFullPath();
  // A negative size means the source cannot be used, so the move ends before anything is changed.
  if (fileSize(from.text()) < 0) return -1;
  // Without this test the copying path would delete the target, and with it the source.
  if (lx::sameFile(to.text(), from.text())) {
    debugLogStrings("moveFile: source and target are one file:", from.text(), to.text());
    return -1;
  }

  if (lx::fileInUse(from.text()) || lx::fileInUse(to.text())) {
    debugLogStrings("moveFile: file in use:", from.text(), to.text());
    return -1;
  }
  if (lx::sameFileSystem(to.text(), from.text())) {
    // rename() replaces the target in one step; nothing is lost on failure.
    if (lx::osFileCalls().rename(from.text(), to.text()) == 0) return 0;
    // EXDEV says that rename cannot cross between these two places, so the move goes on by
    // copying. Other errors would not be cured by a copy and end it.
    if (errno != EXDEV) {
      debugLogStrings("moveFile: rename failed:", from.text(), std::strerror(errno));
      return -1;
    }
  }

  int32_t targetSize = fileSize(to.text());
  int64_t needed = fileSize(from.text());
  // A target that is not kept is deleted before the copy, so its bytes count as free. Moving
  // 5000000 bytes over 2000000 needs more than 3064000 free. A kept target stays beside the copy,
  // so the full size is needed.
  if (!keepTarget && targetSize > 0) needed -= targetSize;
  int32_t freeBytes = freeDiskSpaceBytes(to.text());
  // Here a negative free size, meaning unknown, lets the move go on; copyFile makes its own check
  // later.
  if (freeBytes >= 0 && freeBytes <= needed + kMoveMargin) return -1;

  // The copy goes to a unique name made from the target's, and the rename then puts it in place.
  // The old target stays whole until that last step, and a failed rename removes only the
  // temporary copy.
  if (keepTarget && targetSize > 0) {
    PathName temp(to);
    if (temp.makeUnique() != 0 || copyFileLogged(temp.text(), from.text()) != 0) return -1;
    if (lx::osFileCalls().rename(temp.text(), to.text()) != 0) {
      removeFile(temp.text());
      return -1;
    }
    removeFile(from.text());
    return 0;
  }
  // The space check counted this file's bytes as free, so it has to go before the copy starts.
  removeFile(to.text());
  if (copyFileLogged(to.text(), from.text()) != 0) return -1;
  removeFile(from.text());
  return 0;
}
