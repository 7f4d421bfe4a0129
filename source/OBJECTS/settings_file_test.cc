/*
 * Exercises SettingsFile through a full write and read of a file and through queries on lines
 * added in memory. Values enter through the put calls or addText, and the get calls return 0 when
 * the key is found and -1 when it is not. An object must be given its title first, because
 * readPath checks the file's first line against it.
 */
#include "OBJECTS/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

TEST(SettingsFile, WritesTitleAndLinesInCrLfAndReadsThemBack) {
  lxtest::TempDir dir;
  SettingsFile out("Test Title");
  out.putString("Name", "a\tb\nc");
  out.putLong("Number", -42);
  out.putShort("Small", 7);
  out.putBool("Flag", true);
  // The NotBool pair stores the opposite word: true is written as No, and getNotBool turns No back
  // into true.
  out.putNotBool("Inverse", true);
  out.putChar("Char", '@');
  // A zero char writes no line at all, so the expected bytes end with Char and NoChar is later
  // reported as absent.
  out.putChar("NoChar", 0);
  std::string path = dir.file("s.dat");
  ASSERT_EQ(out.writePath(path.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(path),
            "Test Title\r\nName = a b c\r\nNumber = -42\r\nSmall = 7\r\nFlag = Yes\r\n"
            "Inverse = No\r\nChar = @\r\n");

  SettingsFile in("Test Title");
  ASSERT_EQ(in.readPath(path.c_str()), 0);
  char buf[32];
  ASSERT_EQ(in.getString("Name", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "a b c");
  int32_t n = 0;
  int16_t s = 0;
  // Both flags start at the opposite of the expected value, so a getter that returned 0 without
  // storing anything would fail.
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
  // The 16 characters of "Lexhound Options" must match exactly, case included. An empty file has
  // no title and fails too.
  const Case cases[] = {
      {"Lexhound Options\nA = 1\n", 0},  {"Lexhound Options and more\nA = 1\n", 0},  // extra characters ignored
      {"Lexhound Optionz\nA = 1\n", -1}, {"lexhound Options\nA = 1\n", -1},         {"", -1},
  };
  for (const Case& c : cases) {
    std::string path = dir.write("t.dat", c.content);
    SettingsFile in("Lexhound Options");
    EXPECT_EQ(in.readPath(path.c_str()), c.want) << c.content;
  }
  SettingsFile none("X");
  EXPECT_EQ(none.readPath(dir.file("missing.dat").c_str()), -1);
}

TEST(SettingsFile, FirstLineOfAKeyWinsAndKeysMatchWhole) {
  SettingsFile s("T");
  // The longer key stands first, so a search by prefix would return 100 for ResultsToDisplay.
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
  // Size 3 leaves two characters, "x " before the terminator, and trimming then drops the blank.
  ASSERT_EQ(s.getString("Padded", buf, 3), 0);
  EXPECT_STREQ(buf, "x");  // cut at size - 1, then trimmed
  EXPECT_EQ(s.getString("Results", buf, sizeof buf), -1);
}

TEST(SettingsFile, SectionsLimitTheSearch) {
  SettingsFile s("T");
  s.putShort("Count", 2);
  s.addSection(0);
  s.putString("Type", "zero");
  s.addSection(1);
  s.putString("Type", "one");
  // Number 1 is a prefix of 10, so selecting 10 must not stop at section 1.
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
  // The failed selection also drops the earlier one of section 10, so the next search finds the
  // first Type line of the whole text.
  EXPECT_EQ(s.selectSection(3), -1);
  ASSERT_EQ(s.getString("Type", buf, sizeof buf), 0);  // whole text again
  EXPECT_STREQ(buf, "zero");
}
