/*
 * Checks how file names resolve against the home and private folders, which are process-wide
 * settings. A test sets the folder texts, builds a HomeDirPath or PrivateDirPath, and compares the
 * full path with one worked out from temporary folders or the current folder. The fixture blanks
 * both settings after each test, so the cases can run in any order.
 */
#include "API/engine_dirs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

std::string currentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

class EngineDirs : public ::testing::Test {
 protected:
  // Without this reset a folder set by one test would stay in force, and the blank-folder case
  // would fail after it.
  void TearDown() override {
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
  }
};

}  // namespace

TEST_F(EngineDirs, BlankFoldersResolveAgainstTheCurrentFolder) {
  EXPECT_STREQ(lx::privateDirectory(), "");
  EXPECT_STREQ(lx::homeDirectory(), "");
  EXPECT_EQ(std::string(PrivateDirPath("X.DAT").text()), currentFolder() + "/X.DAT");
  EXPECT_EQ(std::string(HomeDirPath("IXLIB.ILB").text()), currentFolder() + "/IXLIB.ILB");
}

TEST_F(EngineDirs, NamesJoinTheirFolder) {
  lxtest::TempDir home;
  lxtest::TempDir work;
  lx::setHomeDirectory(home.path().c_str());
  // The private folder is given with a trailing slash and the home folder without one; joining
  // must give a single slash in both cases.
  lx::setPrivateDirectory((work.path() + "/").c_str());
  EXPECT_EQ(std::string(lx::homeDirectory()), home.path());
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {HomeDirPath("FIELDS.DAT").text(), home.file("FIELDS.DAT")},
      {PrivateDirPath("fileseg.dat").text(), work.file("fileseg.dat")},
      {PrivateDirPath("XTMP/a.tmp").text(), work.file("XTMP/a.tmp")},
      {PrivateDirPath("../up.txt").text(), work.path().substr(0, work.path().rfind('/')) + "/up.txt"},
      {PrivateDirPath("/abs/name.log").text(), "/abs/name.log"},
      {PrivateDirPath("").text(), work.path() + "/"},  // the folder as set
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // folders are independent
  lx::setPrivateDirectory("");
  EXPECT_EQ(std::string(PrivateDirPath("a").text()), currentFolder() + "/a");
  EXPECT_EQ(std::string(HomeDirPath("a").text()), home.file("a"));
}

TEST_F(EngineDirs, FolderTextIsClippedTo511Chars) {
  std::string longFolder = "/" + std::string(600, 'd');
  lx::setPrivateDirectory(longFolder.c_str());
  // The folder is kept in a 512-byte buffer with its terminator, so 511 of the 601 characters
  // remain.
  EXPECT_EQ(std::string(lx::privateDirectory()), longFolder.substr(0, 511));
  PrivateDirPath p("name");  // never longer than a PathName holds
  EXPECT_LE(p.length(), 511);
}
