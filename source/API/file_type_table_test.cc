/*
 * Saves and loads the file-type table through real files in two temporary folders, one set as the
 * home directory and one as the private directory. The tests cover a round trip, numbering gaps,
 * overlong pattern lists and the order of lookup: the private file first, then the one in the home
 * folder.
 */
#include "API/file_type_table.h"

#include <gtest/gtest.h>

#include <string>

#include "OBJECTS/engine_dirs.h"
#include "tests/support/temp_dir.h"

class SetupObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setHomeDirectory(home.path().c_str());
    lx::setPrivateDirectory(work.path().c_str());
  }
  void TearDown() override {
    // The directories are process-wide settings, so they are reset before the temporary folders go
    // away with the fixture.
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
  }
  lxtest::TempDir home;
  lxtest::TempDir work;
};

TEST_F(SetupObjects, FileTypeTableRoundTripWithGapsAndCuts) {
  FileTypeTable table;
  table.setEntry(0, "Adobe PDF", "*.pdf;*.PDF");
  table.setEntry(1, "Plain text", "*.txt, *.asc *.log");
  table.save();
  ASSERT_TRUE(PathName(work.file("FILETYPE.DAT").c_str()).exists());
  // A second table is loaded, so the values checked below can come only from the file.
  FileTypeTable back;
  ASSERT_EQ(back.load(), 0);
  ASSERT_EQ(back.count(), 2);
  EXPECT_STREQ(back.entry(0).typeName, "Adobe PDF");
  ASSERT_EQ(back.entry(0).patterns.count(), 2);
  EXPECT_STREQ(back.entry(0).patterns.at(1), "*.PDF");
  ASSERT_EQ(back.entry(1).patterns.count(), 3);
  EXPECT_STREQ(back.entry(1).patterns.at(2), "*.log");

  // Count 3 with only sections 0 and 2: entry 1 stays empty.
  work.write("FILETYPE.DAT",
             "Lexhound File Type Table\r\nCount = 3\r\n[0]\r\nType = A\r\nPattern = *.a\r\n"
             "[2]\r\nType = C\r\nPattern = *.c\r\n");
  FileTypeTable gaps;
  ASSERT_EQ(gaps.load(), 0);
  EXPECT_EQ(gaps.count(), 3);
  EXPECT_STREQ(gaps.entry(1).typeName, "");
  EXPECT_EQ(gaps.entry(1).patterns.count(), 0);
  EXPECT_STREQ(gaps.entry(2).typeName, "C");

  // The 30 patterns with their blanks make 170 characters, well past the limit of 80.
  std::string many;
  for (int i = 0; i < 30; ++i) many += "*.e" + std::to_string(i) + " ";
  FileTypeTable cut;
  cut.setEntry(0, "Many", many.c_str());
  int total = 0;
  // Each pattern counts with one separator; the last needs none, hence the minus one below.
  for (int i = 0; i < cut.entry(0).patterns.count(); ++i)
    total += static_cast<int>(std::strlen(cut.entry(0).patterns.at(i))) + 1;
  EXPECT_LE(total - 1, FileTypeTable::kPatternLength);
}

TEST_F(SetupObjects, LoadFallsBackToTheHomeFolder) {
  home.write("FILETYPE.DAT", "Lexhound File Type Table\r\nCount = 1\r\n[0]\r\nType = H\r\nPattern = *.h\r\n");
  FileTypeTable t;
  EXPECT_EQ(t.load(), 0);
  EXPECT_STREQ(t.entry(0).typeName, "H");
  // A foreign private file also falls back to home.
  work.write("FILETYPE.DAT", "Something else\r\n");
  FileTypeTable u;
  EXPECT_EQ(u.load(), 0);
  EXPECT_STREQ(u.entry(0).typeName, "H");
  // Home and private now name the same folder, which holds just the foreign file, so no fallback
  // is left and load fails.
  lx::setHomeDirectory(work.path().c_str());
  FileTypeTable none;
  EXPECT_EQ(none.load(), -1);
}
