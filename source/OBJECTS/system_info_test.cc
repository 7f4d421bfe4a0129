#include "OBJECTS/system_info.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(SystemInfoText, OsDescriptionHasVersionAndBuild) {
  std::string s = lx::osDescriptionText();
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(Linux version \d+\.\d+ \(Build \d+\)( \[.+\])?)"))) << s;
}

TEST(SystemInfoText, SystemDescriptionHasSevenGroupedFigures) {
  std::string s = lx::systemDescriptionText('.');
  const char* labels[] = {"Memory Load", "Total Physical Memory", "Available Physical Memory",
                          "Page File Size", "Available Page File Space",
                          "Total Virtual Address Space", "Available Virtual Address Space"};
  EXPECT_NE(s.find("\nWin32 Memory Information\n"), std::string::npos);
  for (const char* label : labels) {
    std::regex line(std::string("\n    ") + label + R"(: \d{1,3}(\.\d\d\d)*\n)");
    EXPECT_TRUE(std::regex_search(s, line)) << label;
  }
  EXPECT_NE(s.find("Total Virtual Address Space: 140.737.488.355.328\n"), std::string::npos);
  EXPECT_EQ(s.back(), '\n');
}

TEST(SystemInfoText, ModulePathIsThisProgram) {
  std::string p = lx::modulePathText();
  EXPECT_NE(p.find("unit_OBJECTS"), std::string::npos) << p;
}

}  // namespace
