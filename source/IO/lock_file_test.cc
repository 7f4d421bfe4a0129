/*
 * Checks LockFile on real files in a temporary folder: the text a writer leaves, what a blank or
 * null user name gives, the errors of a missing file, and removal. The last two tests run one
 * table of open pairs, first with both opens in this process and then with the second in a forked
 * child, since the sharing must hold in both.
 */
#include "IO/lock_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "IO/open_mode.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kRead = kOpenRead | kOpenShared;                // reader
constexpr uint32_t kWrite = kOpenRead | kOpenWrite | kOpenCreate;  // writer
// Because this mode writes, the shared bit adds read sharing only, so two shared updates still
// refuse each other.
constexpr uint32_t kSharedWrite = kWrite | kOpenShared;            // shared update

TEST(LockFileTest, WriterLeavesItsNameAndKeepsTheLock) {
  lxtest::TempDir dir;
  const std::string path = dir.file("INDEX_U.IX");
  LockFile lock;
  ASSERT_EQ(lock.open("alice", path.c_str(), kWrite), 0);
  EXPECT_TRUE(lock.isOpen());
  EXPECT_EQ(lxtest::readFile(path), "Lexhound Lock File\nalice\n");
  // Writing the text did not drop the lock: another open is still refused.
  LockFile other;
  EXPECT_EQ(other.open("bob", path.c_str(), kRead), -1);
  EXPECT_TRUE(other.error13());
  EXPECT_FALSE(other.notFound());
  lock.close();
  EXPECT_FALSE(lock.isOpen());
  EXPECT_EQ(other.open("bob", path.c_str(), kRead), 0);
}

// The long name already in the file shows that a read-only open changes nothing, and that a
// writer's shorter text leaves no tail of the old one.
TEST(LockFileTest, BlankUserAndReadersDoNotWrite) {
  lxtest::TempDir dir;
  const std::string path = dir.write("INDEX_U.IX", "Lexhound Lock File\nsomeone else, much longer\n");
  {
    LockFile reader("carol", path.c_str(), kRead);
    EXPECT_TRUE(reader.isOpen());
  }
  EXPECT_EQ(lxtest::readFile(path), "Lexhound Lock File\nsomeone else, much longer\n");
  LockFile writer("   ", path.c_str(), kWrite);
  EXPECT_EQ(lxtest::readFile(path), "Lexhound Lock File\nNo user specified\n");
  writer.close();
  LockFile nullUser(nullptr, path.c_str(), kWrite);
  EXPECT_EQ(lxtest::readFile(path), "Lexhound Lock File\nNo user specified\n");
}

TEST(LockFileTest, MissingFileAndRemove) {
  lxtest::TempDir dir;
  const std::string path = dir.file("INDEX_U.IX");
  LockFile lock;
  EXPECT_EQ(lock.open("x", path.c_str(), kRead), -1);
  EXPECT_TRUE(lock.notFound());
  EXPECT_FALSE(lock.error13());
  EXPECT_EQ(lock.lastError(), 2u);
  EXPECT_NE(std::string(lock.errorText()), "");
  lock.remove();  // holds nothing: nothing happens
  ASSERT_EQ(lock.open("x", path.c_str(), kWrite), 0);
  lock.remove();
  EXPECT_FALSE(lock.isOpen());
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

// Whether a second open is granted while a first one is held.
struct MatrixCase {
  uint32_t first;
  uint32_t second;
  bool granted;
  const char* name;
};
const MatrixCase kMatrix[] = {
    {kRead, kRead, true, "reader beside reader"},
    {kRead, kWrite, false, "writer beside reader"},
    {kWrite, kRead, false, "reader beside writer"},
    {kWrite, kWrite, false, "writer beside writer"},
    {kRead, kSharedWrite, true, "shared writer beside reader"},
    {kSharedWrite, kRead, true, "reader beside shared writer"},
    {kSharedWrite, kSharedWrite, false, "shared writer beside shared writer"},
    {kSharedWrite, kWrite, false, "writer beside shared writer"},
};

TEST(LockFileTest, MatrixInOneProcess) {
  lxtest::TempDir dir;
  const std::string path = dir.write("INDEX_U.IX", "");
  for (const MatrixCase& c : kMatrix) {
    LockFile first("one", path.c_str(), c.first);
    // Both locks of a round end with its scope, so this also shows that the previous pair left
    // nothing held.
    ASSERT_TRUE(first.isOpen()) << c.name;
    LockFile second;
    EXPECT_EQ(second.open("two", path.c_str(), c.second) == 0, c.granted) << c.name;
    if (!c.granted) {
      EXPECT_TRUE(second.error13()) << c.name;
    }
  }
}

TEST(LockFileTest, MatrixBetweenTwoProcesses) {
  lxtest::TempDir dir;
  const std::string path = dir.write("INDEX_U.IX", "");
  for (const MatrixCase& c : kMatrix) {
    LockFile first("one", path.c_str(), c.first);
    ASSERT_TRUE(first.isOpen()) << c.name;
    // The child inherits the first lock's descriptor, but its own open makes a new open file
    // description, and the locks belong to descriptions, so the two meet as separate opens.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LockFile second;
      // _exit skips the destructors and exit handlers copied from the parent; the status carries
      // the answer, 0 for granted.
      _exit(second.open("two", path.c_str(), c.second) == 0 ? 0 : 1);
    }
    int status = 0;
    // The wait must come before the next round: the child's inherited descriptor could otherwise
    // keep the first lock held after the parent closed its own.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) == 0, c.granted) << c.name;
  }
}

}  // namespace
