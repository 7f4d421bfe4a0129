/*
 * Checks the system queries on the machine that runs the tests, so most expectations are relations
 * between figures rather than fixed values. The thread id tests cover both a second thread and a
 * forked child.
 */
#include "platform/system_info.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, OsVersionNamesTheKernel) {
  lx::OsVersion v = lx::osVersion();
  EXPECT_EQ(v.name, "Linux");
  EXPECT_GE(v.major, 2u);
}

TEST(SystemInfo, MemoryFiguresAreConsistent) {
  lx::MemoryFigures m = lx::memoryFigures();
  EXPECT_GT(m.totalPhysical, 0u);
  EXPECT_LE(m.availablePhysical, m.totalPhysical);
  EXPECT_LE(m.load, 100u);
  EXPECT_GE(m.totalPageFile, m.totalPhysical);
  EXPECT_GT(m.availableVirtual, 0u);
  // Strictly less, because a running process has memory mapped.
  EXPECT_LT(m.availableVirtual, m.totalVirtual);
}

TEST(SystemInfo, ErrorTextsAndUnknownCodes) {
  EXPECT_EQ(lx::systemErrorMessage(ENOENT), "No such file or directory");
  EXPECT_EQ(lx::systemErrorMessage(99999), "");
}

TEST(SystemInfo, ModulePathOfAFunctionOfThisProgram) {
  std::string path;
  ASSERT_TRUE(lx::modulePathOf(reinterpret_cast<const void*>(&lx::osVersion), &path));
  EXPECT_EQ(path[0], '/');
  // The test program's file name has to contain this text.
  EXPECT_NE(path.find("unit_platform"), std::string::npos) << path;
  // No loaded object holds the null address.
  EXPECT_FALSE(lx::modulePathOf(nullptr, &path));
}

TEST(SystemInfo, ThreadIdsDiffer) {
  uint32_t mine = lx::currentThreadId(), other = 0;
  std::thread t([&other] { other = lx::currentThreadId(); });
  // The join makes other ready to read.
  t.join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, lx::currentThreadId());
}

TEST(SystemInfo, AForkedChildHasItsOwnThreadId) {
  // Fills the cache before the fork, so the child starts with a copy of the parent's id that it
  // must discard.
  const uint32_t parent = lx::currentThreadId();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's one thread is the process itself.
    const uint32_t id = lx::currentThreadId();
    // _exit skips the exit handlers inherited from the parent; the verdict travels in the exit
    // status.
    _exit(id == static_cast<uint32_t>(getpid()) && id != parent ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(parent, lx::currentThreadId());
}

}  // namespace
