/*
 * Exercises the file layer on real files in folders from lxtest::TempDir, and checks error codes
 * and open flags as plain values. Windows codes are written as numbers rather than the header's
 * constants, so a changed constant shows as a failure. The table of calls is shared by the whole
 * process, so the test that replaces it has to restore it for the tests that follow.
 */
#include "platform/os_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// EIO has no case of its own in the mapping and stands for the fallback, 31.
TEST(OsFile, ErrnoValuesBecomeWindowsCodes) {
  struct Case {
    int err;
    int32_t code;
  } cases[] = {
      {0, 0},     {ENOENT, 2},   {ENOTDIR, 3},  {EACCES, 5},  {EPERM, 5}, {EISDIR, 5}, {ELOOP, 5},
      {EBADF, 6}, {ENOSPC, 112}, {EDQUOT, 112}, {EEXIST, 80}, {EIO, 31},  {EMFILE, 4}, {EINVAL, 87},
  };
  for (const Case& c : cases) EXPECT_EQ(lx::win32ErrorFromErrno(c.err), c.code) << c.err;
}

TEST(OsFile, WindowsCodesGiveBackTheErrnoTheyStandFor) {
  // Each errno's code leads to an errno of the same code, so its text is
  // the system's own for that failure.
  for (int err : {ENOENT, EACCES, EBADF, ENOSPC, EEXIST, EIO, EMFILE, EINVAL, ENOMEM, ENAMETOOLONG}) {
    // ENOTDIR is absent from the list because it would not close the circle: it gives 3, 3 gives
    // ENOENT, and ENOENT gives 2.
    const int32_t code = lx::win32ErrorFromErrno(err);
    EXPECT_EQ(lx::win32ErrorFromErrno(lx::errnoFromWin32Error(code)), code) << err;
  }
  EXPECT_EQ(lx::errnoFromWin32Error(5), EACCES);
  EXPECT_EQ(lx::errnoFromWin32Error(3), ENOENT);  // the folder of the path is not there
  EXPECT_EQ(lx::errnoFromWin32Error(0), 0);
  EXPECT_EQ(lx::errnoFromWin32Error(1450), 0);  // a code with no errno
}

TEST(OsFile, AMissingFolderIsAPathNotFound) {
  lxtest::TempDir dir;
  // Nothing is opened here; the ENOENT is passed in and only the folder is looked up. The first
  // path's folder exists, the second's does not.
  EXPECT_EQ(lx::win32ErrorOfOpen(ENOENT, dir.file("none.txt").c_str()), 2);
  EXPECT_EQ(lx::win32ErrorOfOpen(ENOENT, dir.file("none/x.txt").c_str()), 3);
}

// Needs a case-sensitive file system, or the differently cased names would simply exist and come
// back as asked. Only the last component is matched loosely, which is why "sub" is spelled as
// stored. A name with no match comes back unchanged, so a later open fails under the name asked
// for.
TEST(OsFile, EngineNamesFallBackToAnyCaseInTheirFolder) {
  lxtest::TempDir dir;
  dir.write("History.ix", "a");
  dir.write("sub/FIELDS.DAT", "b");
  using lx::FileNameRule;
  struct Case {
    std::string asked;
    FileNameRule rule;
    std::string found;
  } cases[] = {
      {dir.file("HISTORY.IX"), FileNameRule::kEngineFile, dir.file("History.ix")},
      {dir.file("history.ix"), FileNameRule::kEngineFile, dir.file("History.ix")},
      {dir.file("HISTORY.IX"), FileNameRule::kExact, dir.file("HISTORY.IX")},
      {dir.file("sub/fields.dat"), FileNameRule::kEngineFile, dir.file("sub/FIELDS.DAT")},
      {dir.file("History.ix"), FileNameRule::kEngineFile, dir.file("History.ix")},
      {dir.file("none.ix"), FileNameRule::kEngineFile, dir.file("none.ix")},
      {dir.file("HISTORY.IX"), FileNameRule::kTemporary, dir.file("HISTORY.IX")},
  };
  for (const Case& c : cases) EXPECT_EQ(lx::resolveFileName(c.asked.c_str(), c.rule), c.found) << c.asked;
}

TEST(OsFile, RulesAddTheirOpenFlags) {
  EXPECT_EQ(lx::openFlagsOfRule(lx::FileNameRule::kExact), 0);
  EXPECT_EQ(lx::openFlagsOfRule(lx::FileNameRule::kEngineFile), O_NOFOLLOW);
  EXPECT_EQ(lx::openFlagsOfRule(lx::FileNameRule::kTemporary), O_NOFOLLOW | O_CREAT | O_EXCL);
}

TEST(OsFile, ATestCanReplaceTheCallsAndRestoreThem) {
  // Only open is replaced; the other calls keep their real behaviour. The override sets errno
  // itself, as callers expect of a failed call.
  struct Refusing : lx::OsFileCalls {
    int open(const char*, int, mode_t) override {
      errno = EMFILE;
      return -1;
    }
  } refusing;
  // The table now points at a local object. The checks up to the restore are EXPECT, not ASSERT,
  // because an early return would leave a dangling pointer behind.
  lx::OsFileCalls* previous = lx::setOsFileCalls(&refusing);
  lxtest::TempDir dir;
  std::string path = dir.write("f", "x");
  EXPECT_EQ(lx::osFileCalls().open(path.c_str(), O_RDONLY, 0), -1);
  EXPECT_EQ(errno, EMFILE);
  lx::setOsFileCalls(previous);
  // The same path now opens, which shows that the earlier failure came from the replacement and
  // not from the file.
  int fd = lx::osFileCalls().open(path.c_str(), O_RDONLY, 0);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
}

TEST(OsFile, FileTimesComeBackAsFileTimes) {
  lxtest::TempDir dir;
  std::string path = dir.write("f", "x");
  int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const uint64_t t = (11644473600ULL + 1000000000ULL) * 10000000ULL;  // 2001-09-09 01:46:40 UTC
  EXPECT_EQ(lx::osFileCalls().setModifiedTime(fd, t), 0);
  uint64_t m = 0, c = 0, a = 0;
  EXPECT_EQ(lx::osFileCalls().fileTimes(fd, &m, &c, &a), 0);
  EXPECT_EQ(m, t);
  // The creation and access times depend on the system, so the test asks only that they are known,
  // that is, not 0.
  EXPECT_NE(c, 0u);
  EXPECT_NE(a, 0u);
  close(fd);
}

TEST(OsFile, ModifiedTimeSetByNameStaysOnTheNameItself) {
  lxtest::TempDir dir;
  const std::string target = dir.write("target", "x"), link = dir.path() + "/link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  struct stat before;
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  constexpr int64_t kSeconds = 1000000000;                           // 2001-09-09 01:46:40 UTC
  // The 5 extra ticks check that the fraction of a second survives both conversions; equality
  // needs a file system that stores times at least as finely as 100 ns.
  const uint64_t t = (11644473600ULL + kSeconds) * 10000000ULL + 5;  // and 500 ns
  EXPECT_EQ(lx::osFileCalls().setModifiedTimeOfName(target.c_str(), t), 0);
  // Opening without reading does not touch the access time, so the comparison below tests the call
  // alone.
  int fd = open(target.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  uint64_t m = 0, c = 0, a = 0;
  EXPECT_EQ(lx::osFileCalls().fileTimes(fd, &m, &c, &a), 0);
  EXPECT_EQ(m, t);
  struct stat after;
  ASSERT_EQ(fstat(fd, &after), 0);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);  // access time kept
  close(fd);
  // Through a link only the link's own time moves, never its target's.
  EXPECT_EQ(lx::osFileCalls().setModifiedTimeOfName(link.c_str(), t + 10000000ULL), 0);
  // stat follows the link and lstat does not. The link was given a time one second later, 10000000
  // ticks, so the two results tell which file was changed.
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, kSeconds);
  struct stat linkStat;
  ASSERT_EQ(lstat(link.c_str(), &linkStat), 0);
  EXPECT_EQ(linkStat.st_mtim.tv_sec, kSeconds + 1);
  // Cleared so that the ENOENT below cannot be left over from an earlier call.
  errno = 0;
  EXPECT_EQ(lx::osFileCalls().setModifiedTimeOfName((dir.path() + "/missing").c_str(), t), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
