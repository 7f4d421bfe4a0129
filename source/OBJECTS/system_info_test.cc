/*
 * Checks the system texts against the machine the tests run on. Since versions and memory sizes
 * vary, patterns describe the shape of most lines, while exact values are used where the result is
 * fixed, as for error codes. The XString variants are compared with the std::string ones to show
 * that they append the same text.
 */
#include "OBJECTS/system_info.h"

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "OBJECTS/xstring.h"

namespace {

TEST(SystemInfoText, OsDescriptionHasVersionAndBuild) {
  std::string s = lx::osDescriptionText();
  // regex_match must cover the whole text, so stray characters before or after fail; the bracketed
  // part may be absent.
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(Linux version \d+\.\d+ \(Build \d+\)( \[.+\])?)"))) << s;
}

TEST(SystemInfoText, SystemDescriptionHasSevenGroupedFigures) {
  // The separator is shared state. It is put back before the first check, so a failure here cannot
  // affect other tests.
  char old = thousandsSeparator();
  setThousandsSeparator('.');
  // Large enough that the description is not clipped and its last line can be checked.
  XString x(4096);
  x.appendText("before\n");
  systemDescription(x);
  setThousandsSeparator(old);
  std::string s = x.text();
  // rfind from position 0 tests for a prefix; it also shows that the earlier text was kept.
  EXPECT_EQ(s.rfind("before\nLinux version ", 0), 0u);
  const char* labels[] = {"Memory Load",
                          "Total Physical Memory",
                          "Available Physical Memory",
                          "Page File Size",
                          "Available Page File Space",
                          "Total Virtual Address Space",
                          "Available Virtual Address Space"};
  EXPECT_NE(s.find("\nWin32 Memory Information\n"), std::string::npos);
  for (const char* label : labels) {
    // The line feeds at both ends make label and figure fill a whole line, and the groups after
    // the first must have exactly three digits.
    std::regex line(std::string("\n    ") + label + R"(: \d{1,3}(\.\d\d\d)*\n)");
    EXPECT_TRUE(std::regex_search(s, line)) << label;
  }
  // 2 to the power of 47, a figure that needs more than 32 bits and five groups.
  EXPECT_NE(s.find("Total Virtual Address Space: 140.737.488.355.328\n"), std::string::npos);
  EXPECT_EQ(s.back(), '\n');
}

TEST(SystemInfoText, ModulePathIsThisProgram) {
  std::string p = lx::modulePathText();
  // The code under test is linked into the test program, so the path must name that program.
  EXPECT_NE(p.find("unit_OBJECTS"), std::string::npos) << p;
  XString x("at ");
  getModulePath(x);
  EXPECT_EQ(std::string(x.text()), "at " + p);
  XString small(8);
  getModulePath(small);  // clipped, never overflowing
  // 8 bytes hold 7 characters and the NUL.
  EXPECT_EQ(small.length(), 7);
}

TEST(SystemInfoText, ErrorTexts) {
  XString s("old text");
  systemErrorText(s, 2);
  EXPECT_STREQ(s.text(), "[0x2] \"No such file or directory\"");
  // Engine codes, not errno values: 5 is access denied, 3 a path not found.
  systemErrorText(s, 5);
  EXPECT_EQ(std::string(s.text()), std::string("[0x5] \"") + std::strerror(EACCES) + "\"");
  systemErrorText(s, 3);
  EXPECT_EQ(std::string(s.text()), std::string("[0x3] \"") + std::strerror(ENOENT) + "\"");
  systemErrorText(s, 1450);
  // 1450 is 5aa in hex. Only the beginning is compared, which leaves the message wording open.
  EXPECT_EQ(std::string(s.text()).rfind("[0x5aa] \"", 0), 0u) << s.text();
  systemErrorText(s, 99999);
  // 99999 has no known text, so the quotes enclose nothing.
  EXPECT_STREQ(s.text(), "[0x1869f] \"\"");
  // 255 comes out as ff because the radix stays at 16 after the call.
  s.appendLong(255);  // left in hex
  EXPECT_STREQ(s.text(), "[0x1869f] \"\"ff");
}

TEST(SystemInfoText, OsDescriptionAppends) {
  XString x("OS: ");
  osDescription(x);
  EXPECT_EQ(std::string(x.text()), "OS: " + lx::osDescriptionText());
}

}  // namespace
