/*
 * Compares listings line by line for files of known name, size, date and permissions, then checks
 * that the home and work listings reach the debug log in that order. The files share one fixed
 * modification time, so whole lines can be compared as text. Access is probed only when the user
 * is not the super-user, and the expected lines split the same way.
 */
#include "OBJECTS/dir_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <sstream>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring.h"
#include "support/temp_dir.h"

namespace {

using lxtest::splitLines;

TEST(ListDirectory, OneLinePerFileWithFlagsAndAccess) {
  lxtest::TempDir t;
  std::string a = t.write("a.txt", "12345");
  std::string h = t.write(".h", "");
  std::string ro = t.write("ro.dat", "xy");
  struct utimbuf when = {983628309, 983628309};  // 03/03/2001 14:05:09 UTC
  // The times are set once the contents are in place, since a later write would replace them.
  for (const std::string& f : {a, h, ro}) utime(f.c_str(), &when);
  chmod(ro.c_str(), 0444);

  DString out;
  listDirectory(out, "Title", t.path().c_str(), "", geteuid() != 0);
  std::vector<std::string> got = splitLines(out.text());
  std::string rule(55, '-');
  // Two rules, the title, the folder line and three files make seven lines.
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0], rule);
  EXPECT_EQ(got[1], "Title");
  EXPECT_EQ(got[2], t.path() + " *.*");
  std::string date = "03/03/2001 14:05:09";
  if (geteuid() != 0) {  // the super-user may write anything
    EXPECT_EQ(got[3], ".h                   " + date + " 0 (hid) read access write access");
    EXPECT_EQ(got[4], "a.txt                " + date + " 5  read access write access");
    EXPECT_EQ(got[5], "ro.dat               " + date + " 2 (ro) read access write denied");
  } else {
    EXPECT_EQ(got[3], ".h                   " + date + " 0 (hid)");
    EXPECT_EQ(got[4], "a.txt                " + date + " 5 ");
    EXPECT_EQ(got[5], "ro.dat               " + date + " 2 (ro)");
  }
  EXPECT_EQ(got[6], rule);

  DString only;
  listDirectory(only, "", t.path().c_str(), "*.dat", false);
  // Two rules, an empty title line, the folder line and ro.dat make five.
  EXPECT_EQ(splitLines(only.text()).size(), 5u);
}

}  // namespace

namespace {

TEST(ListDirectory, HomeAndWorkFoldersGoToTheDebugLog) {
  lxtest::TempDir home, work, logDir;
  home.write("home.dat", "h");
  work.write("work.dat", "w");
  std::string log = logDir.file("engine.log");
  lxhsDebugLogEx(log.c_str(), 0);
  logHomeAndWorkDirectories(home.path().c_str(), work.path().c_str());
  lxhsDebugLogEx("", 0);
  std::string text = lxtest::readFile(log);
  size_t h = text.find("Home Directory\n" + home.path() + " *.*\nhome.dat ");
  size_t w = text.find("Work Directory\n" + work.path() + " *.*\nwork.dat ");
  EXPECT_NE(h, std::string::npos);
  EXPECT_NE(w, std::string::npos);
  // npos is the largest size_t, so without the check on w a missing work listing would pass here.
  EXPECT_LT(h, w);
}

}  // namespace
