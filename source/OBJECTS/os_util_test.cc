/*
 * Runs the system helpers and PathName::makeUnique against real files in temporary folders. Free
 * space is the exception: fake probes set through setDiskSpaceProbe give fixed figures, so the
 * rounding and the cap can be checked exactly. Log texts are checked by sending the debug log to a
 * file and reading it back. The makeUnique tests go from ordinary names to a path that fills the
 * buffer to its last character.
 */
#include "OBJECTS/os_util.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "API/lxh_api.h"
#include "IO/file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/path_name.h"
#include "platform/disk_space.h"
#include "support/temp_dir.h"

namespace {

int64_t mtimeOf(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mtime : -1;
}

TEST(OsUtil, FoldersAndFiles) {
  lxtest::TempDir t;
  std::string deep = t.file("a/b/c");
  EXPECT_EQ(createDirectoryPath(deep.c_str()), 0);
  EXPECT_TRUE(isDirectory(deep.c_str()));
  EXPECT_EQ(createDirectoryPath(deep.c_str()), 0);  // already there
  EXPECT_TRUE(isDirectory("/"));
  EXPECT_FALSE(isDirectory(t.file("nothing").c_str()));
  std::string f = t.write("a/file", "12345");
  EXPECT_EQ(createDirectoryPath(f.c_str()), -1);  // a file is in the way
  EXPECT_EQ(fileSize(f.c_str()), 5);
  // A folder has no size here, which is why PathName::exists asks isDirectory as well.
  EXPECT_EQ(fileSize(deep.c_str()), -1);
  EXPECT_EQ(fileSize(t.file("nothing").c_str()), -1);
  EXPECT_EQ(renameFile(f.c_str(), t.file("a/renamed").c_str()), 0);
  EXPECT_EQ(removeFile(t.file("a/renamed").c_str()), 0);
  EXPECT_EQ(removeFile(t.file("a/renamed").c_str()), -1);
  EXPECT_EQ(removeFile(deep.c_str()), -1);  // not a file
}

TEST(OsUtil, AFileHeldOpenIsNeitherDeletedNorRenamed) {
  lxtest::TempDir t;
  std::string f = t.write("held", "h");
  {
    // Lives only to the end of this block; the rename and delete after it show that the refusal
    // ends when the file is let go.
    File open;
    ASSERT_EQ(open.open(f.c_str(), 1), 0);
    EXPECT_EQ(removeFile(f.c_str()), -1);
    EXPECT_EQ(renameFile(f.c_str(), t.file("other").c_str()), -1);
    EXPECT_EQ(fileSize(f.c_str()), 1);
  }
  EXPECT_EQ(renameFile(f.c_str(), t.file("other").c_str()), 0);
  EXPECT_EQ(removeFile(t.file("other").c_str()), 0);
}

TEST(OsUtil, RemoveDirectoryRefusesAFolderHoldingAHiddenFile) {
  lxtest::TempDir t;
  t.write("d/.hidden", "h");
  std::string log = t.file("engine.log");
  lxhsDebugLogEx(log.c_str(), 0);
  EXPECT_EQ(removeDirectory(t.file("d").c_str()), -1);
  lxhsDebugLogEx("", 0);
  std::string logged = lxtest::readFile(log);
  // Two blanks are right: the message ends in one and the log puts another before the value.
  EXPECT_NE(logged.find("Unable to delete directory  " + t.file("d") + "\n"), std::string::npos);
  EXPECT_NE(logged.find("   directory contains file  " + t.file("d/.hidden") + "\n"), std::string::npos);
  EXPECT_TRUE(isDirectory(t.file("d").c_str()));
  std::remove(t.file("d/.hidden").c_str());
  EXPECT_EQ(removeDirectory(t.file("d").c_str()), 0);
  EXPECT_FALSE(isDirectory(t.file("d").c_str()));
}

TEST(OsUtil, TouchCreatesOrRefreshes) {
  lxtest::TempDir t;
  std::string f = t.file("touched");
  int64_t before = std::time(nullptr);
  EXPECT_EQ(touchFile(f.c_str()), 0);
  EXPECT_EQ(fileSize(f.c_str()), 0);
  // One second of slack, in case the file system's time lags behind std::time.
  EXPECT_GE(mtimeOf(f), before - 1);
  EXPECT_EQ(touchFile(t.file("no/dir/x").c_str()), -1);
}

TEST(OsUtil, AccessReportSaysWhetherTheFileOpens) {
  lxtest::TempDir t;
  std::string f = t.write("r.txt", "r");
  DString ok;
  accessReport(ok, f.c_str());
  // Compares only the beginning, because the mount point and file system type that follow depend
  // on the machine.
  EXPECT_EQ(std::string(ok.text()).rfind("Checking access rights for file \"" + f + "\"\nAccess OK\nDrive / is ", 0),
            0u)
      << ok.text();
  DString bad;
  accessReport(bad, t.file("gone").c_str());
  EXPECT_NE(std::string(bad.text()).find("\nAccess failed.  Error = "), std::string::npos);
}

TEST(OsUtil, TempPathEndsInASlash) {
  DString d;
  getTempPath(d);
  ASSERT_GT(d.length(), 0);
  EXPECT_EQ(d.text()[d.length() - 1], '/');
}

// 4096 * 1000000 / 1024 is 4000000 KB, above the 2000000 KB limit, so the byte count must come
// back capped.
int lots(const char*, lx::DiskSpace* out) {
  out->bytesPerBlock = 4096;
  out->freeBlocks = 1000000;  // about 3.8 GB
  return 0;
}
// 5120 bytes, which is exactly 5 KB, so the KB and byte answers agree without a cap.
int little(const char*, lx::DiskSpace* out) {
  out->bytesPerBlock = 512;
  out->freeBlocks = 10;
  return 0;
}
// A probe answers 0 or an error number; any error must surface as -1 from both functions.
int broken(const char*, lx::DiskSpace*) { return EIO; }

TEST(OsUtil, FreeSpaceInKilobytesAndCappedBytes) {
  lx::setDiskSpaceProbe(&lots);
  EXPECT_EQ(freeDiskSpaceKB("/x"), 4000000);
  EXPECT_EQ(freeDiskSpaceBytes("/x"), 2000000000);
  lx::setDiskSpaceProbe(&little);
  EXPECT_EQ(freeDiskSpaceKB("/x"), 5);
  EXPECT_EQ(freeDiskSpaceBytes("/x"), 5 * 1024);
  lx::setDiskSpaceProbe(&broken);
  EXPECT_EQ(freeDiskSpaceKB("/x"), -1);
  EXPECT_EQ(freeDiskSpaceBytes("/x"), -1);
  // Puts the real probe back. Left out, the broken one would stay set for later tests in this
  // process.
  lx::setDiskSpaceProbe(nullptr);
  EXPECT_GE(freeDiskSpaceKB("/tmp"), 0);
}

TEST(OsUtil, MemoryGuards) {
  char text[] = "a string";
  EXPECT_FALSE(isBadString(text));
  EXPECT_TRUE(isBadString(nullptr));
  EXPECT_FALSE(isBadReadPtr(text, sizeof text));
  EXPECT_FALSE(isBadWritePtr(text, sizeof text));
  EXPECT_TRUE(isBadReadPtr(nullptr, 4));
  // A page that can be read but neither written nor executed tells the three probes apart.
  void* ro = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(ro, MAP_FAILED);
  EXPECT_FALSE(isBadReadPtr(ro, 4096));
  EXPECT_TRUE(isBadWritePtr(ro, 1));
  EXPECT_TRUE(isBadCodePtr(ro));
  munmap(ro, 4096);
  // The address of a real function serves as the good case for the code probe.
  EXPECT_FALSE(isBadCodePtr(reinterpret_cast<const void*>(&fileSize)));
  EXPECT_EQ(availableMemory(), 2000000);
}

TEST(PathNameMakeUnique, RaisesTheNumberAfterTheHash) {
  lxtest::TempDir t;
  // Names must hold no blanks, since existing is split at them.
  struct Case {
    const char* existing;  // files made first, blank-separated
    const char* start;
    const char* expected;
  } cases[] = {
      {"out.txt", "out.txt", "out#1.txt"},
      {"out.txt out#1.txt", "out.txt", "out#2.txt"},
      {"a.b.c", "a.b.c", "a#1.b.c"},
      {"readme", "readme", "readme#1"},
      {"longfilename.txt", "longfilename.txt", "longfi#1.txt"},
      {"abcdef#9.txt", "abcdef#9.txt", "abcde#10.txt"},
      {"#3", "#3", "#4"},
      {"free.txt-not", "free.txt", "free.txt"},  // nothing there: unchanged
  };
  int n = 0;
  for (const Case& c : cases) {
    // A folder for each case keeps files of earlier cases from counting as taken names.
    std::string dir = "case" + std::to_string(n++);
    std::string names = c.existing;
    // Cuts the list at blanks: "out.txt out#1.txt" makes two files. After the last name, at lies
    // past the end and the loop stops.
    for (size_t at = 0; at < names.size();) {
      size_t end = names.find(' ', at);
      if (end == std::string::npos) end = names.size();
      t.write(dir + "/" + names.substr(at, end - at), "x");
      at = end + 1;
    }
    PathName p((t.file(dir) + "/" + c.start).c_str());
    EXPECT_EQ(p.makeUnique(), 0);
    EXPECT_EQ(std::string(p.text()), t.file(dir) + "/" + c.expected) << c.start;
  }
  EXPECT_TRUE(PathName(t.path().c_str()).exists());
  EXPECT_FALSE(PathName(t.file("nope").c_str()).exists());
}

TEST(PathNameMakeUnique, AtTheLengthLimitItAnswersMinusOneInsteadOfTryingForEver) {
  // A folder of 507 characters: "ab" ends the path at 510, and "ab#1"
  // would need 512. The number was clipped away and the same existing name
  // tried again and again.
  lxtest::TempDir t;
  std::string folder = t.path();
  while (folder.size() < 507) folder += "/" + std::string(std::min<size_t>(200, 507 - folder.size() - 1), 'd');
  // The sums below rest on this length: the slash makes 508, so a name of three characters reaches
  // 511 and one of four reaches 512.
  ASSERT_EQ(folder.size(), 507u);
  std::filesystem::create_directories(folder);
  auto make = [&](const std::string& name) {
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fclose(f);
  };
  make("ab");
  PathName two((folder + "/ab").c_str());
  EXPECT_EQ(two.makeUnique(), -1);
  // The refusal came before the path was touched, so it still names the existing "ab".
  EXPECT_TRUE(two.exists());
  // 511 characters still fit: "a" becomes "a#2" past an existing "a#1".
  make("a");
  make("a#1");
  PathName one((folder + "/a").c_str());
  EXPECT_EQ(one.makeUnique(), 0);
  EXPECT_EQ(std::string(one.text()), folder + "/a#2");
  for (int n = 2; n <= 9; ++n) make("a#" + std::to_string(n));
  PathName full((folder + "/a").c_str());
  // With "a#1" to "a#9" taken, the next name is "a#10", which needs 512 characters. The path is
  // left at "a#9", the last name that fitted.
  EXPECT_EQ(full.makeUnique(), -1);
  EXPECT_EQ(std::string(full.text()), folder + "/a#9");
}

}  // namespace
