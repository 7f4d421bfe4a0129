/*
 * Carries out the engine's file, folder, free-space, memory-probe and pause requests through
 * system calls and platform helpers. Renaming and deleting first ask lx::fileInUse, so a file
 * still held open is left alone. Sizes and free space are clamped into int32_t, which keeps -1
 * free to mean failure. freeDiskSpaceBytes builds on freeDiskSpaceKB, and PathName::exists on
 * fileSize and isDirectory; makeUnique loops on exists until a name is free or no longer fits.
 */
#include "OBJECTS/os_util.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "IO/file.h"
#include "IO/open_mode.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dir_iterator.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/system_info.h"
#include "platform/disk_space.h"
#include "platform/memory_probe.h"
#include "platform/os_file.h"

int changeDirectory(const char* path) { return path && chdir(path) == 0 ? 0 : -1; }

int getCurrentDirectory(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return -1;
  if (getcwd(buffer, static_cast<size_t>(size))) return 0;
  buffer[0] = '\0';
  return -1;
}

int renameFile(const char* oldName, const char* newName) {
  if (!oldName || !newName) return -1;
  // The target is checked too, because POSIX rename silently replaces an existing file, which
  // would pull it away from whoever holds it open.
  if (lx::fileInUse(oldName) || lx::fileInUse(newName)) {
    debugLogStrings("renameFile refused, file in use:", oldName, newName);
    return -1;
  }
  if (lx::osFileCalls().rename(oldName, newName) == 0) return 0;
  debugLogStrings("renameFile failed:", oldName, std::strerror(errno));
  return -1;
}

int removeFile(const char* path) {
  if (!path || !*path) return -1;
  struct stat st;
  // lstat looks at a symbolic link itself, so a link to a folder passes this test and unlink
  // removes the link, not what it points to.
  if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  if (lx::fileInUse(path)) {
    debugLogString("removeFile refused, file in use:", path);
    return -1;
  }
  return unlink(path) == 0 ? 0 : -1;
}

int createDirectory(const char* path) { return path && mkdir(path, 0777) == 0 ? 0 : -1; }

int createDirectoryPath(const char* path) {
  if (!path || !*path) return -1;
  PathName full(path);
  full.makeFullPath();
  // Create each level in turn; levels that exist already fail harmlessly.
  PathName level;
  const char* p = full.text();
  while (*p == '/') ++p;
  // The path is absolute by now, so building starts at the root: "/a/b" creates "/a", then "/a/b".
  level.assign("/");
  while (*p) {
    const char* end = std::strchr(p, '/');
    int n = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
    if (n > 0) {
      // The root already ends in a slash; the deeper levels need one added.
      if (level.length() > 1) level.appendChar('/');
      level.appendBytes(p, n);
      createDirectory(level.text());
    }
    if (!end) break;
    p = end + 1;
  }
  // Results of the single steps were ignored, so this test decides. A plain file in the way gives
  // -1 here.
  return isDirectory(path) ? 0 : -1;
}

int removeDirectory(const char* path) {
  if (!path || !*path) return -1;
  PathName pattern(path);
  pattern.appendComponent("*.*");
  DirIterator it;
  if (it.firstFile(pattern.text()) == 0) {
    debugLogString("Unable to delete directory ", path);
    debugLogString("   directory contains file ", it.getName().text());
    return -1;
  }
  debugLogString("Deleting directory ", path);
  // rmdir has the last word: it refuses a folder that is not empty, whatever the search above
  // found.
  return rmdir(path) == 0 ? 0 : -1;
}

bool isDirectory(const char* path) {
  if (!path || !*path) return false;
  DirIterator it;
  return it.firstAll(path) == 0 && it.isDirectory();
}

int32_t fileSize(const char* path) {
  uint32_t size = 0;
  if (fileSizeAndDate(path, &size, nullptr) < 0) return -1;
  // Without the clamp a file of 3000000000 bytes would turn negative and look like a missing one;
  // it is reported as 2147483647.
  return static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size);
}

int touchFile(const char* path) {
  File f;
  if (f.open(path, kOpenRead | kOpenWrite | kOpenCreate) != 0) return -1;
  DateTime now;
  now.setNow();
  f.setModifiedTime(now);
  f.close();
  return 0;
}

void accessReport(DString& out, const char* path) {
  out.appendText("Checking access rights for file \"").appendText(path ? path : "");
  out.appendText("\"\n");
  File f;
  if (f.open(path, kOpenRead) == 0) {
    out.appendText("Access OK");
    f.close();
  } else {
    XString why;
    systemErrorText(why, f.lastError());
    out.appendText("Access failed.  Error = ").appendText(why.text());
  }
  out.appendText("\n");
  std::string mountPoint, fsType;
  // Asked even when the open failed, so the report can show whether the volume itself answers.
  int err = lx::queryVolume(path, &mountPoint, &fsType);
  if (err == 0) {
    out.appendText("Drive / is ").appendText(mountPoint.c_str()).appendText(" (");
    out.appendText(fsType.c_str()).appendText(")");
  } else {
    out.appendText("Drive Access to / failed, error = ").appendText(std::strerror(err));
  }
  out.appendText("\n");
}

void getTempPath(DString& out) {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. A value such as "/var/tmp" gets its closing slash below.
  out.assign(dir && *dir ? dir : "/tmp");
  if (out.length() == 0 || out.text()[out.length() - 1] != '/') out.appendText("/");
}

int32_t freeDiskSpaceKB(const char* path) {
  const char* where = path && *path ? path : ".";
  lx::DiskSpace space;
  int err = lx::queryDiskSpace(where, &space);
  // Multiplies in 64 bits before dividing: 10 blocks of 512 bytes are 5120 bytes, or 5 KB, while
  // dividing 512 by 1024 first would give 0.
  uint64_t kb = err != 0 ? 0 : (static_cast<uint64_t>(space.bytesPerBlock) * space.freeBlocks) / 1024;
  int32_t result = err != 0 ? -1 : kb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kb);
  // Asked as often as the indexer stores its words: the lines are made
  // only for a log that takes them.
  if (!debugLogIsActive()) return result;
  XString line(1024);
  line.appendText("Free space on drive \"").appendText(where).appendText("\"");
  if (err != 0) {
    line.appendText(" -- returns error\n   (GetLastError returns ");
    line.appendInt(err);
    line.appendText(")");
    debugLog(line.text());
    return result;
  }
  line.appendText(" = ");
  line.setGrouping(true);
  line.appendLong(result);
  line.setGrouping(false);
  line.appendText("k");
  debugLog(line.text());
  XString details;
  // One sector per cluster is reported because freeBlocks already counts units of bytesPerBlock,
  // so the product of the logged figures is still the free bytes, unless the count had to be
  // clipped to 32 bits.
  details.appendText("    Details: sectorsPerCluster = 1 bytesPerSector = ");
  details.appendULong(space.bytesPerBlock);
  details.appendText(" freeClusters = ");
  details.appendULong(static_cast<uint32_t>(space.freeBlocks > UINT32_MAX ? UINT32_MAX : space.freeBlocks));
  debugLog(details.text());
  return result;
}

int32_t freeDiskSpaceBytes(const char* path) {
  int32_t kb = freeDiskSpaceKB(path);
  if (kb < 0) return -1;
  // Up to this limit the product below fits: 2000000 * 1024 is 2048000000, under the int32_t
  // maximum of 2147483647.
  if (kb > 2000000) return 2000000000;
  return kb * 1024;
}

bool isBadString(const char* text) { return !lx::canReadString(text, 512); }
// With a count of zero or less there is nothing to read, so even a null pointer is not bad. The
// read and write probes below follow the same rule.
bool isBadStringPtr(const char* text, int32_t n) { return n > 0 && !lx::canReadString(text, static_cast<size_t>(n)); }
bool isBadWritePtr(void* p, int32_t size) { return size > 0 && !lx::canWriteMemory(p, static_cast<size_t>(size)); }
bool isBadReadPtr(const void* p, int32_t size) { return size > 0 && !lx::canReadMemory(p, static_cast<size_t>(size)); }
bool isBadCodePtr(const void* fn) { return !lx::isExecutableAddress(fn); }

// Steps from text to text: for "a", "bc" and the closing empty text it stops at the third and
// answers false. Both limits keep the walk finite when the end mark is missing.
bool isBadStringSet(const char* set) {
  constexpr size_t kMaxSetString = 65536;      // longest text of a string set
  constexpr int32_t kMaxSetStrings = 1 << 20;  // most texts in a string set
  if (!set) return false;
  const char* p = set;
  for (int32_t i = 0; i < kMaxSetStrings; ++i) {
    // Probed before memchr touches the bytes, which would crash on unreadable memory.
    if (!lx::canReadString(p, kMaxSetString)) return true;
    const void* end = std::memchr(p, 0, kMaxSetString);
    if (!end) return true;
    if (end == p) return false;  // the empty text that ends the set
    p = static_cast<const char*>(end) + 1;
  }
  return true;
}

void sleepMilliseconds(int32_t n) {
  if (n <= 0) return;
  struct timespec ts = {};
  ts.tv_sec = n / 1000;
  // The remainder keeps tv_nsec below one second, as nanosleep requires: 2500 ms becomes 2 s and
  // 500000000 ns.
  ts.tv_nsec = (n % 1000) * 1000000;
  // When a signal interrupts the pause, nanosleep writes the time left into ts, so the next round
  // sleeps the rest and not the whole pause again.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void maximizeMainWindow() {}
void minimizeMainWindow() {}
void showMainWindow() {}
void hideMainWindow() {}

// PathName's tests against the file system live here with the other
// operating-system calls.

bool PathName::exists() const { return fileSize(text()) >= 0 || isDirectory(text()); }

// Each round that finds the name taken raises its number, so the loop ends at a free name (0) or
// at one too long for the buffer (-1, with the last name tried left in place). "abcdef#9.txt"
// becomes "abcde#10.txt": the part before the first dot is held to 8 characters by shortening the
// text ahead of the '#'.
int PathName::makeUnique() {
  while (exists()) {
    const char* slash = std::strrchr(text(), '/');
    std::string fileName(slash ? slash + 1 : text());
    if (fileName.size() > 254) fileName.resize(254);
    // The first dot splits the name, so "a.b.c" becomes "a#1.b.c".
    size_t dot = fileName.find('.');
    std::string base = fileName.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    if (ext.size() > 19) ext.resize(19);

    // The last '#' at or after the second char, or a '#' that is the first.
    size_t hash = base.rfind('#');
    std::string suffix;
    if (hash != std::string::npos) {
      // Read before base is cut at the '#'. Without digits after the '#' strtoll gives 0, and the
      // new number is 1.
      int64_t n = std::strtoll(base.c_str() + hash + 1, nullptr, 10);
      base.resize(hash);
      suffix = "#" + std::to_string(n + 1);
      size_t keep = suffix.size() < 8 ? 8 - suffix.size() : 0;
      if (base.size() > keep) base.resize(keep);
    } else {
      // Six characters plus "#1" make the same limit of 8.
      if (base.size() > 6) base.resize(6);
      suffix = "#1";
    }
    std::string newName = base + suffix;
    if (dot != std::string::npos) newName += "." + ext;
    // Clipped to the capacity, the number would be lost and the same name
    // tried for ever.
    const size_t folder = slash ? static_cast<size_t>(slash - text()) + 1 : 0;
    if (folder + newName.size() >= static_cast<size_t>(capacity())) return -1;
    truncate(static_cast<int32_t>(folder));
    appendText(newName.c_str());
  }
  return 0;
}
