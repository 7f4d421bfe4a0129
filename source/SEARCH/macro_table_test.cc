/*
 * Checks macro expansion, the limits of the table and its form as a settings file. The expansion
 * tests share a helper that runs a request through a table and hands back both the resulting text
 * and the answer of expand. Cases meant to fail capture the posted messages and look for the
 * wording, while the file cases work in a temporary folder.
 */
#include "SEARCH/macro_table.h"

#include <gtest/gtest.h>

#include <string>

#include "IO/io_file.h"
#include "IO/open_mode.h"
#include "support/captured_messages.h"
#include "support/temp_dir.h"

namespace {

// The text gets a capacity of kMaxRequest, so that the limits in expand decide and not a smaller
// buffer.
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
      {"me@fruit", "me@fruit"},                               // after a letter: no reference
      {"@both", "(apple or pear) and leek"},                  // references inside expand in turn
      {"@FRUIT @Fr-uit", "(apple or pear) (apple or pear)"},  // normalised names
      {"@upper @Upper", "@upper @Upper"},                     // a stored upper-case name never matches
      {"@unknown x", "@unknown x"},
  };
  for (const Case& c : cases) {
    // Starts at 1, so the 0 expected below must come from expand.
    int answer = 1;
    EXPECT_EQ(std::string(c.result), expanded(table, c.request, &answer)) << c.request;
    EXPECT_EQ(0, answer) << c.request;
  }
}

TEST(MacroTableTest, SelfReferenceOverflowsWithMessage135) {
  MacroTable table;
  // Each expansion swaps 5 characters for 13. After 1000 of them the text has 5 + 1000 * 8 = 8005
  // characters, still below 8192, so it is the count of expansions that ends this one.
  table.add("loop", "x @loop @loop");
  lxtest::CapturedMessages messages;
  int answer = 0;
  expanded(table, "@loop", &answer);
  EXPECT_EQ(-1, answer);
  EXPECT_TRUE(messages.contains("Search request is too long."));
}

TEST(MacroTableTest, AMacroThatNamesItselfWithoutGrowingEndsWithMessage135) {
  // "@same" once expanded to itself again and again, for ever; so did two
  // macros that name each other.
  MacroTable table;
  // Five characters are replaced by the same five, so the request never grows and the length test
  // cannot end the loop; the 1001st expansion is refused instead.
  table.add("same", "@same");
  table.add("ping", "@pong");
  table.add("pong", "@ping");
  for (const char* request : {"@same", "apple and @ping"}) {
    lxtest::CapturedMessages messages;
    int answer = 0;
    expanded(table, request, &answer);
    EXPECT_EQ(-1, answer) << request;
    EXPECT_TRUE(messages.contains("Search request is too long.")) << request;
  }
  // A chain of references as long as the table allows still expands.
  auto name = [](int i) { return std::string{'m', static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26)}; };
  MacroTable chain;
  // The names run from "maa" to "mjp", all lower-case letters, which find leaves unchanged.
  // Following the chain to "pear" takes 250 expansions, well under the 1000 allowed.
  for (int i = 0; i < MacroTable::kMaxEntries - 1; ++i) chain.add(name(i).c_str(), ("@" + name(i + 1)).c_str());
  chain.add(name(MacroTable::kMaxEntries - 1).c_str(), "pear");
  int answer = 1;
  EXPECT_EQ("pear", expanded(chain, ("@" + name(0)).c_str(), &answer));
  EXPECT_EQ(0, answer);
}

TEST(MacroTableTest, TableLimits) {
  MacroTable table;
  // The same name is accepted again and again, as add looks only at the number of entries.
  for (int i = 0; i < MacroTable::kMaxEntries; ++i) EXPECT_EQ(0, table.add("m", "x"));
  EXPECT_EQ(-1, table.add("m", "x"));
  EXPECT_EQ(MacroTable::kMaxEntries, table.count());
  table.clear();
  // The name is cut to its first 9 characters and the expansion of 400 to 255, which leaves room
  // for the closing zero in each array.
  table.add("averyveryverylongname", std::string(400, 'e').c_str());
  EXPECT_STREQ("averyvery", table.nameAt(0));
  EXPECT_EQ(255u, std::string(table.expansionAt(0)).size());
}

}  // namespace

namespace {

TEST(MacroTableTest, FileRoundTrip) {
  lxtest::TempDir dir;
  std::string path = dir.file("MACROS.DAT");
  MacroTable table;
  table.add("fruit", "  apple\t or\r\n  pear ");
  table.add("veg", "leek");
  {
    IOFile file;
    ASSERT_EQ(0, file.open(path.c_str(), kOpenWrite | kOpenCreate | kOpenTruncate));
    // Collapses the white space in the entries of table itself, before they go into the file.
    EXPECT_EQ(0, table.writeFile(file));
    file.close();
  }
  std::string text = lxtest::readFile(path);
  EXPECT_EQ(0u, text.find("Lexhound Macros"));
  EXPECT_NE(std::string::npos, text.find("Exp = apple or pear"));
  MacroTable back;
  IOFile file;
  ASSERT_EQ(0, file.open(path.c_str(), kOpenRead));
  EXPECT_EQ(0, back.readFile(file));
  file.close();
  ASSERT_EQ(2, back.count());
  EXPECT_STREQ("fruit", back.nameAt(0));
  EXPECT_STREQ("apple or pear", back.expansionAt(0));
  EXPECT_STREQ("leek", back.expansionAt(1));
}

TEST(MacroTableTest, ForeignTitleAndMissingSections) {
  lxtest::TempDir dir;
  MacroTable table;
  table.add("keep", "me");
  // The title differs, so readFile gives up before it touches the count or the entries.
  std::string other = dir.write("other.dat", "Lexhound Options\r\nCount = 1\r\n[0]\r\nName = x\r\n");
  IOFile a;
  ASSERT_EQ(0, a.open(other.c_str(), kOpenRead));
  EXPECT_EQ(-1, table.readFile(a));
  a.close();
  EXPECT_EQ(1, table.count());
  EXPECT_STREQ("keep", table.nameAt(0));
  // Count is 3 but section 1 is absent: entry 1 comes back empty, and "three" still stands at
  // index 2.
  std::string gap = dir.write("gap.dat",
                              "Lexhound Macros\r\nCount = 3\r\n[0]\r\nName = a\r\nExp = one\r\n[2]\r\nName = c\r\n"
                              "Exp = three\r\n");
  IOFile b;
  ASSERT_EQ(0, b.open(gap.c_str(), kOpenRead));
  EXPECT_EQ(0, table.readFile(b));
  b.close();
  ASSERT_EQ(3, table.count());
  EXPECT_STREQ("one", table.expansionAt(0));
  EXPECT_STREQ("", table.nameAt(1));
  EXPECT_STREQ("three", table.expansionAt(2));
}

}  // namespace
