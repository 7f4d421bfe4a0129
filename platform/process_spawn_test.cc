#include "platform/process_spawn.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(ProcessSpawn, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
  lxtest::TempDir dir;
  std::string out = dir.file("args.txt");
  // The script writes each argument on a line of its own.
  pid_t pid = lx::spawnProcess({"sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"", out, "a b", "c\"d",
                                "$(touch " + dir.file("ran") + ")", "; exit 9"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(lx::waitProcess(pid), 0);
  EXPECT_EQ(lxtest::readFile(out), "a b\nc\"d\n$(touch " + dir.file("ran") + ")\n; exit 9\n");
  EXPECT_FALSE(std::ifstream(dir.file("ran")).good());  // no shell saw the text
}

TEST(ProcessSpawn, ExitStatusAndFailuresToStartAreReported) {
  pid_t pid = lx::spawnProcess({"sh", "-c", "exit 3"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(lx::waitProcess(pid), 3);
  pid = lx::spawnProcess({"sh", "-c", "kill -9 $$"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(lx::waitProcess(pid), -1);

  errno = 0;
  EXPECT_EQ(lx::spawnProcess({"lexcore-no-such-program"}), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(lx::spawnProcess({}), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(lx::spawnDetached({"/nonexistent/program"}));
}

TEST(ProcessSpawn, DetachedChildrenRunAndAreReapedLater) {
  lxtest::TempDir dir;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(lx::spawnDetached({"sh", "-c", "echo done > \"$0\"", dir.file("d" + std::to_string(i))}));
  // Waiting for them here would find them reaped or still ours; either way
  // each wrote its file.
  for (int i = 0; i < 3; ++i) {
    std::string path = dir.file("d" + std::to_string(i));
    for (int tries = 0; tries < 500 && lxtest::readFile(path) != "done\n"; ++tries) usleep(10000);
    EXPECT_EQ(lxtest::readFile(path), "done\n");
  }
}

TEST(ProcessSpawn, OutputOfAProgramRunToItsEndIsKept) {
  std::string out;
  // Larger than a pipe's buffer, so the reading must go on while it runs.
  EXPECT_EQ(lx::runProcessOutput({"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' x; echo; exit 4"}, &out), 4);
  EXPECT_EQ(out, std::string(200000, 'x') + "\n");
  EXPECT_EQ(lx::runProcessOutput({"printf", "%s|", "one arg", "$HOME"}, &out), 0);
  EXPECT_EQ(out, "one arg|$HOME|");
  out = "stale";
  EXPECT_EQ(lx::runProcessOutput({"/nonexistent/program"}, &out), -1);
  EXPECT_EQ(out, "");
}

}  // namespace
