/*
 * Tests the two translation steps, caller bits to internal mode and internal mode to system
 * settings, as pure values, and then osOpen, osClose and fileInUse on real files. The file tests
 * go through openWith and closeHandle, so each case is stated in caller bits. Pairs of opens are
 * tried within one process and across a fork, because the sharing has to hold in both.
 */
#include "IO/open_mode.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Each row runs both translation steps from an empty internal mode. The decimal modes split into
// caller bits: 1030 is 1024 + 4 + 2, shared, create and write; 1062 adds 32, truncate, which turns
// open-always into create-always.
TEST(OpenMode, CallerBitsTranslateToAccessSharingAndDisposition) {
  struct Case {
    uint32_t mode;
    uint32_t access;
    uint32_t sharing;
    uint32_t disposition;
  } cases[] = {
      {kOpenRead, kGenericRead, kFileShareRead, kOpenExisting},
      {kOpenWrite | kOpenCreate | kOpenTruncate, kGenericWrite, 0, kCreateAlways},
      {kOpenWrite | kOpenCreate | kOpenTruncate | kOpenShareRead, kGenericWrite, kFileShareRead, kCreateAlways},
      {kOpenWrite | kOpenCreate | kOpenTruncate | kOpenShared, kGenericWrite, kFileShareRead, kCreateAlways},
      {kOpenWrite | kOpenShared, kGenericWrite, kFileShareRead, kOpenExisting},
      {kOpenRead | kOpenShared, kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting},
      {kOpenWrite | kOpenTruncate, kGenericWrite, 0, kTruncateExisting},
      {kOpenWrite | kOpenCreate, kGenericWrite, 0, kOpenAlways},
      // create counts only together with write
      {kOpenRead | kOpenCreate, kGenericRead, kFileShareRead, kOpenExisting},
      {kOpenRead | kOpenWrite | kOpenShareWrite, kGenericRead | kGenericWrite, kFileShareWrite, kOpenExisting},
      // the debug log's two modes
      {1030, kGenericWrite, kFileShareRead, kOpenAlways},
      {1062, kGenericWrite, kFileShareRead, kCreateAlways},
  };
  for (const Case& c : cases) {
    OsOpenSettings s = osOpenSettings(translateOpenMode(0, c.mode));
    EXPECT_EQ(s.access, c.access) << c.mode;
    EXPECT_EQ(s.sharing, c.sharing) << c.mode;
    EXPECT_EQ(s.disposition, c.disposition) << c.mode;
  }
}

TEST(OpenMode, TranslationReplacesOnlyTheTranslatedBits) {
  // The old mode is 2 + 16 + 64 = 82 and the result 2 + 8 + 128 = 138: write and truncate go,
  // although the caller never named them, and the suspended bit stays.
  uint32_t m = translateOpenMode(kModeSuspended | kModeWrite | kModeTruncate, kOpenRead);
  EXPECT_EQ(m, kModeSuspended | kModeRead | kModeShareRead);
  EXPECT_EQ(translateOpenMode(0, kOpenRead | kOpenShared), kModeRead | kModeShareRead | kModeShareWrite);
}

// Opens path with caller mode bits; the handle or kInvalidHandle.
int openWith(const std::string& path, uint32_t mode, int32_t* error = nullptr) {
  // osOpen leaves the error alone on success, so it starts at 0 here.
  int32_t e = 0;
  int h = lx::osOpen(path.c_str(), osOpenSettings(translateOpenMode(0, mode)), &e);
  if (error) *error = e;
  return h;
}

// Works on a copy of the handle: the check sees osClose invalidate the copy, while the caller's
// variable keeps its old number and must not be used again.
void closeHandle(int h) {
  int32_t e;
  EXPECT_TRUE(lx::osClose(&h, &e));
  EXPECT_EQ(h, kInvalidHandle);
}

// Both directions count: the second open's access against what the first shares, and the first
// one's access against what the second shares. The write-only modes also cover handles whose locks
// sit on a second, read-only descriptor.
TEST(OpenMode, SharingHoldsBetweenTwoOpensInOneProcess) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.txt", "data");
  struct Case {
    uint32_t first, second;
    bool allowed;
  } cases[] = {
      {kOpenRead, kOpenRead, true},    // readers share reading
      {kOpenRead, kOpenWrite, false},  // a reader refuses writers
      {kOpenRead | kOpenShared, kOpenWrite | kOpenShared, true},
      {kOpenWrite | kOpenShared, kOpenRead, false},  // the reader would refuse the writer
      {kOpenWrite | kOpenShared, kOpenRead | kOpenShared, true},
      {kOpenWrite | kOpenShared, kOpenWrite | kOpenShared, false},
      {kOpenWrite | kOpenShareRead | kOpenShareWrite, kOpenWrite | kOpenShareRead | kOpenShareWrite, true},
      {kOpenWrite, kOpenRead | kOpenShared, false},  // the writer shares nothing
  };
  for (const Case& c : cases) {
    int a = openWith(path, c.first);
    ASSERT_NE(a, kInvalidHandle);
    int32_t error = 0;
    int b = openWith(path, c.second, &error);
    EXPECT_EQ(b != kInvalidHandle, c.allowed) << c.first << " then " << c.second;
    if (b != kInvalidHandle)
      closeHandle(b);
    else
      EXPECT_EQ(error, lx::kSharingViolation);
    // The reopening below succeeds only if closing dropped the locks too, including those on a
    // second descriptor.
    closeHandle(a);
    // Once the first is closed, the second always opens.
    int again = openWith(path, c.second);
    EXPECT_NE(again, kInvalidHandle);
    closeHandle(again);
  }
}

TEST(OpenMode, RefusedOpenDoesNotEmptyTheFile) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.txt", "keep me");
  int reader = openWith(path, kOpenRead);
  ASSERT_NE(reader, kInvalidHandle);
  // The reader shares reading only, so the writer is refused. The text survives because osOpen
  // empties the file itself after the sharing test instead of passing O_TRUNC to the system.
  EXPECT_EQ(openWith(path, kOpenWrite | kOpenCreate | kOpenTruncate), kInvalidHandle);
  EXPECT_EQ(lxtest::readFile(path), "keep me");
  closeHandle(reader);
  int writer = openWith(path, kOpenWrite | kOpenCreate | kOpenTruncate);
  ASSERT_NE(writer, kInvalidHandle);
  EXPECT_EQ(lxtest::readFile(path), "");
  closeHandle(writer);
}

TEST(OpenMode, SharingHoldsBetweenProcessesAndShowsAsInUse) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.txt", "x");
  EXPECT_FALSE(lx::fileInUse(path.c_str()));
  int writer = openWith(path, kOpenWrite);
  ASSERT_NE(writer, kInvalidHandle);
  EXPECT_TRUE(lx::fileInUse(path.c_str()));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int32_t e = 0;
    int h = lx::osOpen(path.c_str(), osOpenSettings(translateOpenMode(0, kOpenRead | kOpenShared)), &e);
    _exit(h == kInvalidHandle && e == lx::kSharingViolation ? 0 : 1);
  }
  int status = 0;
  // The child holds inherited copies of the writer's descriptors, which keep its locks alive, so
  // it must be gone before the last fileInUse can answer false.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  closeHandle(writer);
  EXPECT_FALSE(lx::fileInUse(path.c_str()));
}

// The system lets a folder be opened for reading, so EISDIR comes from the status check after the
// open. Truncate without create maps to truncate-existing, which makes no file and gives ENOENT;
// write with create makes one.
TEST(OpenMode, FoldersAndMissingFilesAreRefused) {
  lxtest::TempDir dir;
  int32_t error = 0;
  EXPECT_EQ(openWith(dir.path(), kOpenRead, &error), kInvalidHandle);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(openWith(dir.file("none"), kOpenRead, &error), kInvalidHandle);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(openWith(dir.file("none"), kOpenWrite | kOpenTruncate, &error), kInvalidHandle);
  EXPECT_EQ(error, ENOENT);
  int h = openWith(dir.file("made"), kOpenWrite | kOpenCreate, &error);
  EXPECT_NE(h, kInvalidHandle);
  closeHandle(h);
}

}  // namespace
