/*
 * Checks copying and moving on real files in a temporary folder, by the return code and by what is
 * left on disk afterwards. A fixture collects the errors posted on the user channel and undoes its
 * changes after the test. Failures are provoked from outside the copy code: a free-space probe
 * with a made-up answer, a lowered file-size limit, a checker that says stop, a target held open.
 * The channel, the probe and the limit are process-wide, so they have to be put back for the tests
 * that follow.
 */
#include "OBJECTS/file_copy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>

#include <string>
#include <vector>

#include "IO/file.h"
#include "OBJECTS/abort_checker.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/task_control.h"
#include "platform/disk_space.h"
#include "platform/file_identity.h"
#include "support/temp_dir.h"

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

int64_t mtimeOf(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// Reports 100 blocks of 1024 bytes, that is 102400 bytes free, whatever the path, so the space
// check does not depend on the machine.
int hundredKBFree(const char*, lx::DiskSpace* out) {
  out->bytesPerBlock = 1024;
  out->freeBlocks = 100;
  return 0;
}

int queryFails(const char*, lx::DiskSpace*) { return EIO; }

// Collects the errors posted on the user channel.
class CopyTest : public ::testing::Test {
 protected:
  // Replaces the error handler and the context in a copy of the current handlers. The originals
  // stay in saved_, because errors_ dies with the fixture and must not remain registered.
  void SetUp() override {
    lx::userChannel().getHandlers(saved_);
    MessageHandlers h = saved_;
    h.error = [](void* ctx, const char* text) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); };
    h.context = &errors_;
    lx::userChannel().setHandlers(h);
  }
  void TearDown() override {
    lx::userChannel().setHandlers(saved_);
    lx::setDiskSpaceProbe(nullptr);
  }
  MessageHandlers saved_;
  std::vector<std::string> errors_;
  lxtest::TempDir t;
};

TEST_F(CopyTest, CopiesBytesAndTheModifiedTime) {
  std::string src = t.write("src.bin", std::string(40000, 'q'));
  std::string empty = t.write("empty", "");
  // A fixed time in the past, so a target that merely kept the time of its own creation fails the
  // check.
  struct utimbuf when = {983628309, 983628309};
  utime(src.c_str(), &when);
  utime(empty.c_str(), &when);
  EXPECT_EQ(copyFile(t.file("dst.bin").c_str(), src.c_str(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(lxtest::readFile(t.file("dst.bin")), std::string(40000, 'q'));
  EXPECT_EQ(mtimeOf(t.file("dst.bin")), 983628309);
  EXPECT_EQ(copyFile(t.file("dst.empty").c_str(), empty.c_str(), nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(exists(t.file("dst.empty")));
  EXPECT_EQ(mtimeOf(t.file("dst.empty")), 983628309);
  EXPECT_EQ(copyFile(t.file("x").c_str(), t.file("missing").c_str(), nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(copyFile(t.file("no/such/dir/x").c_str(), src.c_str(), nullptr, nullptr, nullptr), -2);
}

TEST_F(CopyTest, RefusesWhenTheTargetVolumeLacksSpace) {
  lx::setDiskSpaceProbe(&hundredKBFree);
  std::string fits = t.write("fits", std::string(86016, 'a'));       // 84 KB <= 100 - 16
  std::string tooBig = t.write("too-big", std::string(87040, 'b'));  // 85 KB
  std::string old = t.write("old-target", "keep me");
  EXPECT_EQ(copyFile(t.file("fits.copy").c_str(), fits.c_str(), nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(errors_.empty());
  // 87040 bytes are 85 KB, one more than the 84 KB accepted above. The refusal has to come before
  // the existing target is opened for writing, or its text would be lost.
  EXPECT_EQ(copyFile(old.c_str(), tooBig.c_str(), nullptr, nullptr, nullptr), -2);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("0159"), std::string::npos);
  EXPECT_EQ(lxtest::readFile(old), "keep me");  // a refused copy leaves the target alone

  lx::setDiskSpaceProbe(&queryFails);  // an unknown free space counts as too little
  EXPECT_EQ(copyFile(t.file("other").c_str(), fits.c_str(), nullptr, nullptr, nullptr), -2);
  EXPECT_FALSE(exists(t.file("other")));
}

TEST_F(CopyTest, AFailedWriteRemovesTheTarget) {
  std::string src = t.write("src", std::string(50000, 'w'));
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process; ignored, it lets a write past the limit fail with an
  // error that the copy can handle.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 20000;  // writes past 20000 bytes fail
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int rc = copyFile(t.file("dst").c_str(), src.c_str(), nullptr, nullptr, nullptr);
  // Put back before the checks, because the limit applies to every file this process writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(rc, -2);
  EXPECT_FALSE(exists(t.file("dst")));
}

TEST_F(CopyTest, TheAbortCheckerAndTheWaitBoxCanStopACopy) {
  std::string src = t.write("src", std::string(100000, 'a'));
  struct Asker {
    int calls = 0;
    // Answers 0 the first time and 1 from the second call on, so one check passes before the copy
    // is told to stop.
    static int ask(void* d) { return ++static_cast<Asker*>(d)->calls >= 2; }
  } asker;
  AbortChecker abort(&Asker::ask, &asker, 100);
  EXPECT_EQ(copyFileWithAbort(t.file("dst").c_str(), src.c_str(), &abort), -1);
  EXPECT_EQ(asker.calls, 2);  // every chunk asks at once
  EXPECT_FALSE(exists(t.file("dst")));

  WaitBox box(WaitBoxSize{20, 4}, 0, "Copy", "WB_SMALL");
  EXPECT_EQ(copyFileLogged(t.file("dst").c_str(), src.c_str(), &box, nullptr), 0);
  EXPECT_STREQ(box.box().message[0], "Copying file...");
  EXPECT_EQ(std::string(box.box().message[2]).size(), 18u);  // clipped to the width less 2
  EXPECT_STREQ(box.box().message[3], "Bytes: 100,000 of 100,000");
}

TEST_F(CopyTest, CopyOrMoveOntoItselfIsRefused) {
  std::string f = t.write("a.txt", "precious");
  std::string other = t.path() + "/./a.txt";
  EXPECT_EQ(copyFileLogged(f.c_str(), f.c_str()), 0);  // the same name: nothing to do
  // The two texts differ but lead to one file, so comparing names is not enough; opening the
  // target for writing would empty the source.
  EXPECT_EQ(copyFileLogged(other.c_str(), f.c_str()), -2);
  EXPECT_EQ(lxtest::readFile(f), "precious");
  EXPECT_EQ(moveFile(other.c_str(), f.c_str(), false), -1);
  EXPECT_EQ(moveFile(t.path().c_str(), f.c_str(), false), -1);  // into its own folder
  EXPECT_EQ(lxtest::readFile(f), "precious");
}

TEST_F(CopyTest, MoveRenamesOnOneFileSystem) {
  std::string src = t.write("src.txt", "moved");
  std::string dst = t.write("dst.txt", "replaced");
  struct stat before;
  stat(src.c_str(), &before);
  EXPECT_EQ(moveFile(dst.c_str(), src.c_str(), true), 0);
  EXPECT_FALSE(exists(src));
  EXPECT_EQ(lxtest::readFile(dst), "moved");
  struct stat after;
  stat(dst.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);  // renamed, not copied

  t.write("folder/keep", "");
  std::string again = t.write("again.txt", "again");
  // The target is a folder, so the source keeps its last name component and ends up as
  // folder/again.txt.
  EXPECT_EQ(moveFile(t.file("folder").c_str(), again.c_str(), false), 0);
  EXPECT_EQ(lxtest::readFile(t.file("folder/again.txt")), "again");
  EXPECT_EQ(moveFile(dst.c_str(), t.file("missing").c_str(), false), -1);

  std::string busy = t.write("busy.txt", "busy");
  File holder;
  ASSERT_EQ(holder.open(dst.c_str(), 1), 0);
  // A POSIX rename would replace an open file without complaint, so the refusal must come from
  // moveFile itself; holder keeps dst open during the call.
  EXPECT_EQ(moveFile(dst.c_str(), busy.c_str(), false), -1);  // the target is open
  EXPECT_EQ(lxtest::readFile(busy), "busy");
  EXPECT_EQ(lxtest::readFile(dst), "moved");
}

TEST_F(CopyTest, MoveAcrossFileSystemsKeepsTheSourceUntilTheCopyIsWhole) {
  const char* shm = "/dev/shm";
  // Without a second file system moveFile would simply rename, and the copy followed by removal of
  // the source would not be exercised.
  if (!exists(shm) || lx::sameFileSystem(shm, t.path().c_str())) GTEST_SKIP() << "one file system";
  // Lies outside the temporary folder, so the test removes what it leaves there itself; the
  // process id keeps parallel runs apart.
  std::string target = std::string(shm) + "/lxtest-move-" + std::to_string(getpid());
  std::string src = t.write("src", std::string(30000, 'm'));
  {
    std::string old = target + ".old";
    FILE* f = fopen(old.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("old target", f);
    fclose(f);
    EXPECT_EQ(moveFile(old.c_str(), src.c_str(), true), 0);
    EXPECT_FALSE(exists(src));
    EXPECT_EQ(lxtest::readFile(old), std::string(30000, 'm'));
    unlink(old.c_str());
  }
  // A copy that cannot be completed leaves the source where it was.
  src = t.write("src2", std::string(50000, 'n'));
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit stops the copy after 20000 of 50000 bytes. The failure shows as -1 here, where
  // copyFile would return -2, and the partial target must be gone.
  int rc = moveFile(target.c_str(), src.c_str(), false);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(lxtest::readFile(src), std::string(50000, 'n'));
  EXPECT_FALSE(exists(target));
}

}  // namespace
