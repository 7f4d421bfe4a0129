#include "SEARCH/macro_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/captured_messages.h"

namespace {

std::string expanded(const MacroTable& table, const char* request, int* answer = nullptr) {
  XString text(MacroTable::kMaxRequest);
  text.assign(request);
  int r = table.expand(text);
  if (answer) *answer = r;
  return text.text();
}

TEST(MacroTableTest, Expansion) {
  MacroTable table;
  table.add("fruit", "(apple or pear)");
  table.add("both", "@fruit and @veg");
  table.add("veg", "leek");
  table.add("Upper", "never");
  struct Case {
    const char* request;
    const char* result;
  } cases[] = {
      {"@fruit", "(apple or pear)"},
      {"buy @fruit now", "buy (apple or pear) now"},
      {"(@veg)", "(leek)"},
      {"me@fruit", "me@fruit"},  // after a letter: no reference
      {"@both", "(apple or pear) and leek"},  // references inside expand in turn
      {"@FRUIT @Fr-uit", "(apple or pear) (apple or pear)"},  // normalised names
      {"@upper @Upper", "@upper @Upper"},  // a stored upper-case name never matches
      {"@unknown x", "@unknown x"},
  };
  for (const Case& c : cases) {
    int answer = 1;
    EXPECT_EQ(std::string(c.result), expanded(table, c.request, &answer)) << c.request;
    EXPECT_EQ(0, answer) << c.request;
  }
}

TEST(MacroTableTest, SelfReferenceOverflowsWithMessage135) {
  MacroTable table;
  table.add("loop", "x @loop @loop");
  lxtest::CapturedMessages messages;
  int answer = 0;
  expanded(table, "@loop", &answer);
  EXPECT_EQ(-1, answer);
  EXPECT_TRUE(messages.contains("Search request is too long."));
}

TEST(MacroTableTest, TableLimits) {
  MacroTable table;
  for (int i = 0; i < MacroTable::kMaxEntries; ++i) EXPECT_EQ(0, table.add("m", "x"));
  EXPECT_EQ(-1, table.add("m", "x"));
  EXPECT_EQ(MacroTable::kMaxEntries, table.count());
  table.clear();
  table.add("averyveryverylongname", std::string(400, 'e').c_str());
  EXPECT_STREQ("averyvery", table.nameAt(0));
  EXPECT_EQ(255u, std::string(table.expansionAt(0)).size());
}

}  // namespace
