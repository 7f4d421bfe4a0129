/*
 * Tests the rules file from single lines up to whole files on disk: how a line becomes a rule,
 * which rule a path gets, and which of two files is loaded. The line and path tests work on text
 * in memory, and the load test writes its files to temporary folders. Each load uses a new
 * FileSplittingRules, because reading adds to the rules already held.
 */
#include "IMPORT/file_splitting_rules.h"

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(FileSplittingRulesTest, RulesLines) {
  // Beside plain lines the table has quoted commas, a doubled apostrophe, blanks around fields and
  // lines with too few fields. Mode 10 is 0x8 with 0x2: the line begins with the marker, case
  // ignored.
  struct Case {
    const char* line;
    int parsed;
    const char* name;
    const char* marker;
    const char* patterns;
    int32_t mode;
  } cases[] = {
      {"Mail,From ,*.mbx,8", 0, "Mail", "From ", "*.mbx", 8},
      {"Log ,'Entry, new', '*.log;*.txt' , 10  ", 0, "Log", "Entry, new", "*.log;*.txt", 10},
      {"Quote,'It''s here',*.q,1", 0, "Quote", "It's here", "*.q", 1},
      {"'A, B',x,*.ab,4", 0, "A, B", "x", "*.ab", 4},
      {"Short,=====", 0, "Short", "=====", "", 0},
      {"OnlyName", 0, "OnlyName", "", "", 0},
      {"", -1, "", "", "", 0},
      {"   \t ", -1, "", "", "", 0},
      {"LEXHOUND FILE SPLITTING RULES  ", -1, "", "", "", 0},
  };
  for (const Case& c : cases) {
    SplittingRule rule;
    // A value no case expects, so that the refused lines, which expect mode 0, show that parseLine
    // resets the rule even when it returns -1.
    rule.mode = 77;
    EXPECT_EQ(FileSplittingRules::parseLine(c.line, rule), c.parsed) << c.line;
    EXPECT_STREQ(rule.name, c.name) << c.line;
    EXPECT_STREQ(rule.marker, c.marker) << c.line;
    EXPECT_STREQ(rule.patterns, c.patterns) << c.line;
    EXPECT_EQ(rule.mode, c.mode) << c.line;
  }
  // Fields are cut to their records.
  SplittingRule rule;
  // Both are longer than their arrays: 60 characters into name[40] leave 39 and 300 into
  // marker[256] leave 255, the last byte being the terminator.
  const std::string longName(60, 'n'), longMarker(300, 'm');
  ASSERT_EQ(FileSplittingRules::parseLine((longName + "," + longMarker + ",*.x,1").c_str(), rule), 0);
  EXPECT_EQ(std::string(rule.name), longName.substr(0, 39));
  EXPECT_EQ(std::string(rule.marker), longMarker.substr(0, 255));
}

TEST(FileSplittingRulesTest, PatternsMatchNamesOrWholePaths) {
  FileSplittingRules rules;
  const std::string text =
      "Lexhound File Splitting Rules\r\n"
      "\r\n"
      "Reports,'=== ',/data/reports/*.txt,8\r\n"
      "Logs,'From ','*.log, *.LOGX;app-??.out',8\n";
  // Two rules from four lines: the heading and the blank line add nothing, and the CRLF endings do
  // not hide either of them.
  EXPECT_EQ(rules.readText(text.data(), static_cast<int32_t>(text.size())), 2);
  struct Case {
    const char* path;
    int32_t rule;
  } cases[] = {
      {"/data/reports/may.txt", 0}, {"/data/other/may.txt", -1}, {"/data/reports/sub/may.txt", -1},
      {"/var/app.log", 1},          {"/var/APP.LOG", 1},         {"/var/x.logx", 1},
      {"/w/app-12.out", 1},         {"/w/app-123.out", -1},      {"/w/readme.txt", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(rules.findRule(c.path), c.rule) << c.path;
  StringList all;
  rules.collectPatterns(all);
  // One pattern from the first rule and three from the second. The comma and blank together in
  // "*.log, *.LOGX" act as one separator and give no empty pattern.
  ASSERT_EQ(all.count(), 4);
  EXPECT_STREQ(all.at(0), "/data/reports/*.txt");
  EXPECT_STREQ(all.at(3), "app-??.out");
  // Index 2 is just past the last rule.
  EXPECT_EQ(rules.getRule(2), nullptr);
  // The apostrophes keep the blank at the end of the marker.
  EXPECT_STREQ(rules.getRule(1)->marker, "From ");
}

TEST(FileSplittingRulesTest, LoadsThePrivateFileElseTheHomeFile) {
  lxtest::TempDir priv, home;
  const std::string homeFile = home.write("fileseg.dat", "Home,h,*.h,8\r\n");
  // Only the path is made here; the file itself is written further down, so the first load has to
  // fall back to the home file.
  const std::string privateFile = priv.file("fileseg.dat");
  {
    FileSplittingRules rules;
    EXPECT_EQ(rules.load(privateFile.c_str(), homeFile.c_str()), 0);
    ASSERT_EQ(rules.count(), 1);
    EXPECT_STREQ(rules.getRule(0)->name, "Home");
  }
  priv.write("fileseg.dat", "Private,p,*.p,8\r\nSecond,q,*.q,1\r\n");
  {
    FileSplittingRules rules;
    EXPECT_EQ(rules.load(privateFile.c_str(), homeFile.c_str()), 0);
    ASSERT_EQ(rules.count(), 2);
    EXPECT_STREQ(rules.getRule(0)->name, "Private");
  }
  // The private file now opens but holds just a heading and a blank line.
  priv.write("fileseg.dat", "Lexhound File Splitting Rules\r\n\r\n");
  {
    FileSplittingRules rules;  // a file without rules: not read from home instead
    EXPECT_EQ(rules.load(privateFile.c_str(), homeFile.c_str()), -1);
    EXPECT_EQ(rules.count(), 0);
  }
  FileSplittingRules none;
  // Neither path leads to a file, one being absent and the other null; the empty object must still
  // answer a search with -1.
  EXPECT_EQ(none.load(priv.file("absent").c_str(), nullptr), -1);
  EXPECT_EQ(none.findRule("/a.log"), -1);
}

}  // namespace
