/*
 * Exercises the file against a temporary directory, checking both the object's own position and
 * length and the bytes that reach the disk. Contents are read back after close or after the object
 * is destroyed. The open and close counters are process-wide, so the tests compare them with a
 * number taken beforehand.
 */
#include "IO/d_file.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(DFile, CreatesWritesAndTruncates) {
  lxtest::TempDir dir;
  std::string path = dir.file("a.log");
  DFile f;
  EXPECT_FALSE(f.isValid());
  EXPECT_EQ(f.write("x", 1), -1);  // not open
  ASSERT_EQ(f.open(path.c_str(), kOpenWrite | kOpenCreate | kOpenTruncate), 0);
  EXPECT_TRUE(f.isValid());
  EXPECT_STREQ(f.name(), path.c_str());
  EXPECT_EQ(f.write("hello world", 11), 11);
  EXPECT_EQ(f.position(), 11);
  EXPECT_EQ(f.length(), 11);
  EXPECT_EQ(f.truncate(5), 0);
  EXPECT_EQ(f.truncate(6), -1);  // never grows the file
  // truncate left the position at 5, so this byte makes "hello!"; the seek and the next write then
  // replace only the first letter.
  EXPECT_EQ(f.write("!", 1), 1);
  EXPECT_EQ(f.seek(0), 0);
  EXPECT_EQ(f.write("J", 1), 1);
  f.close();
  EXPECT_FALSE(f.isValid());
  EXPECT_EQ(lxtest::readFile(path), "Jello!");
}

TEST(DFile, OpenExistingKeepsOrEmptiesByMode) {
  lxtest::TempDir dir;
  std::string path = dir.write("a.txt", "abc");
  DFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenWrite | kOpenCreate), 0);  // OPEN_ALWAYS keeps the text
  EXPECT_EQ(f.length(), 3);
  ASSERT_EQ(f.seek(3), 0);
  EXPECT_EQ(f.write("d", 1), 1);
  // The same object is opened again without a close, and the file's four bytes must be gone.
  ASSERT_EQ(f.open(path.c_str(), kOpenWrite | kOpenTruncate), 0);  // reopening closes first
  EXPECT_EQ(f.length(), 0);
  f.close();
  EXPECT_EQ(lxtest::readFile(path), "");
}

TEST(DFile, FailedOpenIsTriedOnceAndLeavesTheFileClosed) {
  lxtest::TempDir dir;
  std::string missing = dir.file("missing.txt");
  int opens = DFile::openCount();
  DFile f;
  EXPECT_EQ(f.open(missing.c_str(), kOpenWrite | kOpenTruncate), -1);  // TRUNCATE_EXISTING
  EXPECT_FALSE(f.isValid());
  EXPECT_EQ(f.length(), 0);
  EXPECT_EQ(f.lastError(), ENOENT);
  EXPECT_EQ(f.open(missing.c_str(), kOpenRead), -1);
  EXPECT_EQ(f.open("", kOpenWrite | kOpenCreate), -1);
  // The counter rises only after a successful system open, so three failed ones leave it
  // unchanged.
  EXPECT_EQ(DFile::openCount(), opens);
  EXPECT_EQ(f.seek(0), -1);
}

TEST(DFile, ReadOnlyFileRefusesWritesAndCountsOpensAndCloses) {
  lxtest::TempDir dir;
  std::string path = dir.write("r.txt", "abcdef");
  int opens = DFile::openCount(), closes = DFile::closeCount();
  {
    DFile f;
    ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
    EXPECT_EQ(f.length(), 6);
    EXPECT_EQ(f.write("x", 1), -1);
    EXPECT_EQ(f.access(), kGenericRead);
    EXPECT_EQ(f.sharing(), kFileShareRead);
  }  // the destructor closes
  EXPECT_EQ(DFile::openCount(), opens + 1);
  // open also calls close first, but without a valid handle that is not counted, so just the
  // destructor's close shows.
  EXPECT_EQ(DFile::closeCount(), closes + 1);
  EXPECT_EQ(lxtest::readFile(path), "abcdef");
}

}  // namespace
