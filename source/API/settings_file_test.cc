/*
 * Exercises the settings text format by writing keys, reading them back and searching them, then
 * the file type table that is stored in that format. The first tests use a SettingsFile alone, in
 * memory or over a file in a temporary folder. The SetupObjects tests point the engine's home and
 * private directories at two temporary folders before a table saves or loads. Throughout, 0 means
 * found or read, and -1 means absent or refused.
 */
#include "API/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "API/engine_dirs.h"
#include "tests/support/temp_dir.h"

namespace {

// Binary mode keeps the CR LF pairs as they are on disk, so the exact comparison of the written
// file can see them. A file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(SettingsFile, WritesTitleAndLinesInCrLfAndReadsThemBack) {
  lxtest::TempDir dir;
  SettingsFile out("Test Title");
  // A tab or line break inside a value is written as a blank; a raw line break would end the key's
  // line early. The value therefore reads back as "a b c".
  out.putString("Name", "a\tb\nc");
  out.putLong("Number", -42);
  out.putShort("Small", 7);
  out.putBool("Flag", true);
  // putNotBool stores the opposite, so true is written as "No", and getNotBool turns it back into
  // true.
  out.putNotBool("Inverse", true);
  out.putChar("Char", '@');
  // A zero character writes no line at all, which is why getString finds no "NoChar" further down.
  out.putChar("NoChar", 0);
  std::string path = dir.file("s.dat");
  ASSERT_EQ(out.writePath(path.c_str()), 0);
  EXPECT_EQ(slurp(path),
            "Test Title\r\nName = a b c\r\nNumber = -42\r\nSmall = 7\r\nFlag = Yes\r\n"
            "Inverse = No\r\nChar = @\r\n");

  SettingsFile in("Test Title");
  ASSERT_EQ(in.readPath(path.c_str()), 0);
  char buf[32];
  ASSERT_EQ(in.getString("Name", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "a b c");
  int32_t n = 0;
  int16_t s = 0;
  bool flag = false, inverse = true;
  char c = 0;
  EXPECT_EQ(in.getLong("Number", n), 0);
  EXPECT_EQ(n, -42);
  EXPECT_EQ(in.getShort("Small", s), 0);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(in.getBool("Flag", flag), 0);
  EXPECT_TRUE(flag);
  EXPECT_EQ(in.getNotBool("Inverse", inverse), 0);
  EXPECT_TRUE(inverse);
  EXPECT_EQ(in.getChar("Char", c), 0);
  EXPECT_EQ(c, '@');
  std::strcpy(buf, "keep");
  EXPECT_EQ(in.getString("NoChar", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "keep");  // absent: unchanged
}

TEST(SettingsFile, TitleMustMatchOverItsLength) {
  lxtest::TempDir dir;
  struct Case {
    const char* content;
    int want;
  };
  // The 16 characters of the wanted title decide: a difference in the last one, or only in case,
  // refuses the file, and so does an empty file.
  const Case cases[] = {
      {"Lexhound Options\nA = 1\n", 0},
      {"Lexhound Options and more\nA = 1\n", 0},  // extra characters ignored
      {"Lexhound Optionz\nA = 1\n", -1},
      {"lexhound Options\nA = 1\n", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    std::string path = dir.write("t.dat", c.content);
    SettingsFile in("Lexhound Options");
    EXPECT_EQ(in.readPath(path.c_str()), c.want) << c.content;
  }
  // A file that does not exist gives the same -1 as a foreign title.
  SettingsFile none("X");
  EXPECT_EQ(none.readPath(dir.file("missing.dat").c_str()), -1);
}

TEST(SettingsFile, FirstLineOfAKeyWinsAndKeysMatchWhole) {
  SettingsFile s("T");
  // The longer key comes first, so a search that compared only the start of the line would answer
  // 100 instead of 5.
  s.addText("ResultsToDisplayNatLang = 100");
  s.addText("ResultsToDisplay = 5");
  s.addText("ResultsToDisplay = 6");
  s.addText("Padded =    x y   ");
  char buf[16];
  ASSERT_EQ(s.getString("ResultsToDisplay", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "5");  // not the longer key's line, and the first of two
  ASSERT_EQ(s.getString("ResultsToDisplayNatLang", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "100");
  ASSERT_EQ(s.getString("Padded", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "x y");
  ASSERT_EQ(s.getString("Padded", buf, 3), 0);
  EXPECT_STREQ(buf, "x");  // cut at size - 1, then trimmed
  // "Results" begins three of the keys but equals none of them.
  EXPECT_EQ(s.getString("Results", buf, sizeof buf), -1);
}

TEST(SettingsFile, SectionsLimitTheSearch) {
  SettingsFile s("T");
  // Count is put before the first section, so it belongs to none of them.
  s.putShort("Count", 2);
  s.addSection(0);
  s.putString("Type", "zero");
  s.addSection(1);
  s.putString("Type", "one");
  // Section 10 starts with the same digit as section 1, so selectSection(10) has to compare the
  // whole number to get past it.
  s.addSection(10);
  s.putString("Type", "ten");
  char buf[16];
  ASSERT_EQ(s.selectSection(1), 0);
  ASSERT_EQ(s.getString("Type", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "one");
  EXPECT_EQ(s.getString("Count", buf, sizeof buf), -1);  // outside the section
  ASSERT_EQ(s.selectSection(10), 0);
  ASSERT_EQ(s.getString("Type", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "ten");
  // A failed selection also drops section 10, which was selected before; the next search starts at
  // the top and meets "zero" first.
  EXPECT_EQ(s.selectSection(3), -1);
  ASSERT_EQ(s.getString("Type", buf, sizeof buf), 0);  // whole text again
  EXPECT_STREQ(buf, "zero");
}

class SetupObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setHomeDirectory(home.path().c_str());
    lx::setPrivateDirectory(work.path().c_str());
  }
  // The test framework calls this before the fixture is destroyed, so the directories are reset
  // while both folders still exist.
  void TearDown() override {
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
  }
  lxtest::TempDir home;
  lxtest::TempDir work;
};

TEST_F(SetupObjects, FileTypeTableRoundTripWithGapsAndCuts) {
  FileTypeTable table;
  table.setEntry(0, "Adobe PDF", "*.pdf;*.PDF");
  // Semicolons, commas and blanks all separate patterns, and a comma followed by a blank counts as
  // one break, not as an empty pattern between two.
  table.setEntry(1, "Plain text", "*.txt, *.asc *.log");
  table.save();
  // save writes to the private directory, not to the home directory.
  ASSERT_TRUE(PathName(work.file("FILETYPE.DAT").c_str()).exists());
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

  std::string many;
  for (int i = 0; i < 30; ++i) many += "*.e" + std::to_string(i) + " ";
  FileTypeTable cut;
  cut.setEntry(0, "Many", many.c_str());
  int total = 0;
  // Each pattern counts its length plus one separator, and the last needs none, hence total - 1.
  // The input is 170 characters long (10 x 5 + 20 x 6).
  for (int i = 0; i < cut.entry(0).patterns.count(); ++i)
    total += static_cast<int>(std::strlen(cut.entry(0).patterns.at(i))) + 1;
  EXPECT_LE(total - 1, FileTypeTable::kPatternLength);
}

TEST_F(SetupObjects, LoadFallsBackToTheHomeFolder) {
  // The private folder has no table yet, so load has to go on to this one.
  home.write("FILETYPE.DAT", "Lexhound File Type Table\r\nCount = 1\r\n[0]\r\nType = H\r\nPattern = *.h\r\n");
  FileTypeTable t;
  EXPECT_EQ(t.load(), 0);
  EXPECT_STREQ(t.entry(0).typeName, "H");
  // A foreign private file also falls back to home.
  work.write("FILETYPE.DAT", "Something else\r\n");
  FileTypeTable u;
  EXPECT_EQ(u.load(), 0);
  EXPECT_STREQ(u.entry(0).typeName, "H");
  // Both directories now name the folder with the foreign file, so neither place offers a usable
  // table.
  lx::setHomeDirectory(work.path().c_str());
  FileTypeTable none;
  EXPECT_EQ(none.load(), -1);
}
