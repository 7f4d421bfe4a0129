/*
 * Runs DirIterator against real files made in a temporary folder. One test walks a pattern with
 * firstFile and then firstAll and compares the full names in order; the other reads one entry's
 * size, date and flags and checks that fileSizeAndDate agrees with them. A first call that returns
 * 0 leaves an entry ready to read, and next moves on until a non-zero result ends the walk.
 */
#include "OBJECTS/dir_iterator.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// rc is the result of the caller's first call, so the entry it found is recorded before next is
// asked; a failed first call gives an empty list.
std::vector<std::string> walk(DirIterator& it, int rc) {
  std::vector<std::string> names;
  for (; rc == 0; rc = it.next()) names.push_back(it.getName().text());
  return names;
}

TEST(DirIterator, FilesOnlyOrFoldersTooInNameOrder) {
  lxtest::TempDir t;
  t.write("b.txt", "bb");
  t.write(".hidden", "h");
  t.write("a.doc", "a");
  t.write("sub/x", "x");
  DirIterator it;
  std::string all = t.path() + "/*.*";
  EXPECT_EQ(walk(it, it.firstFile(all.c_str())),
            (std::vector<std::string>{t.file(".hidden"), t.file("a.doc"), t.file("b.txt")}));
  EXPECT_EQ(walk(it, it.firstAll(all.c_str())),
            (std::vector<std::string>{t.file(".hidden"), t.file("a.doc"), t.file("b.txt"), t.file("sub")}));
  // Without a wildcard the path selects the folder itself, not the file x inside it.
  ASSERT_EQ(it.firstAll(t.file("sub").c_str()), 0);
  EXPECT_TRUE(it.isDirectory());
  EXPECT_EQ(it.firstFile(t.file("sub").c_str()), -1);  // a folder is no file
  EXPECT_EQ(it.firstFile(t.file("nothing/*.*").c_str()), -1);
  EXPECT_NE(it.lastError(), 0);
}

TEST(DirIterator, EntryDetails) {
  lxtest::TempDir t;
  std::string f = t.write("data.bin", std::string(1234, 'z'));
  struct utimbuf when = {983628309, 983628309};  // 03/03/2001 14:05:09 UTC
  ASSERT_EQ(utime(f.c_str(), &when), 0);
  DirIterator it;
  ASSERT_EQ(it.firstFile(f.c_str()), 0);
  EXPECT_STREQ(it.getShortName().text(), "data.bin");
  EXPECT_EQ(it.getSize(), 1234u);
  const DateTime& m = it.getModified();
  EXPECT_EQ(m.year, 2001);
  EXPECT_EQ(m.month, 3);
  EXPECT_EQ(m.day, 3);
  EXPECT_EQ(m.hour, 14);
  EXPECT_EQ(m.minute, 5);
  EXPECT_EQ(m.second, 9);
  EXPECT_EQ(m.zone, 0);
  EXPECT_FALSE(it.isDotEntry());
  EXPECT_EQ(it.entry().hidden, 0);

  uint32_t size = 0;
  DateTime date;
  EXPECT_EQ(fileSizeAndDate(f.c_str(), &size, &date), 1234);
  EXPECT_EQ(size, 1234u);
  EXPECT_TRUE(date.equals(m));
  EXPECT_EQ(fileSizeAndDate(t.path().c_str(), &size, &date), -1);  // a folder
  EXPECT_EQ(fileSizeAndDate(t.file("gone").c_str(), &size, &date), -1);
  EXPECT_TRUE(pathExists(t.path().c_str()));
  EXPECT_TRUE(pathExists(f.c_str()));
  EXPECT_FALSE(pathExists(t.file("gone").c_str()));
}

}  // namespace
