/*
 * Runs vlrSorter over a record file made afresh for each test and judges the order by names, not
 * by raw positions. The fixture opens the file with three fields, add appends rows, and names
 * follows the sorted positions back into the file. The cases pin down how negative values, name
 * prefixes and ties are ordered, and the limits on keys and records.
 */
#include "IO/vlr_sorter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IO/vlr_file.h"
#include "OBJECTS/xstring.h"
#include "support/temp_dir.h"

namespace {

struct Row {
  std::string name;
  int32_t score;
  int16_t rank;
};

// A file with the fields ShortName (T), Score (L) and Rank (S).
class SorterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(file.openFile(dir.file("RESULTS").c_str(), 7, false), 0);
    file.addField("ShortName", 'T');
    file.addField("Score", 'L');
    file.addField("Rank", 'S');
  }
  void add(const std::vector<Row>& rows) {
    for (const auto& r : rows) {
      file.clearRecord();
      file.setText(0, r.name.c_str());
      file.setLong(1, r.score);
      file.setShort(2, r.rank);
      file.appendRecord(file.getRecordCount());
    }
  }
  // Fetches each record by its stored position, so a wrong position fails a test just as a wrong
  // order does.
  std::vector<std::string> names(const vlrSorter& s) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < s.resultCount(); ++i) {
      file.getRecordByPtr(int32_t(s.results()[i]));
      XString t(128);
      file.getText(0, t);
      out.emplace_back(t.text());
    }
    return out;
  }

  lxtest::TempDir dir;
  vlrFile file;
};

TEST_F(SorterTest, EmptyFileSortsToNothing) {
  vlrSorter s(&file);
  s.addKey("Score", false);
  EXPECT_EQ(s.sort(), 0);
  EXPECT_EQ(s.resultCount(), 0);
}

TEST_F(SorterTest, ScoreDescendingThenNameAscending) {
  // Three rows tie at 5 and so depend on the second key; 12 becomes 0000000c, above 00000009.
  add({{"delta", 5, 0}, {"alpha", 9, 0}, {"charlie", 5, 0}, {"bravo", 5, 0}, {"echo", -3, 0}, {"foxtrot", 12, 0}});
  vlrSorter s(&file);
  s.addKey("Score", false);
  s.addKey("ShortName", true);
  ASSERT_EQ(s.sort(), 0);
  // Values are compared as eight hex digits of their two's complement, so
  // a negative value (-3 is fffffffd) counts as the greatest.
  EXPECT_EQ(names(s), (std::vector<std::string>{"echo", "foxtrot", "alpha", "bravo", "charlie", "delta"}));
}

TEST_F(SorterTest, ShorterNamesFirstAscendingAndLastDescending) {
  add({{"Smithson", 1, 0}, {"Smith", 1, 0}, {"Smit", 1, 0}, {"Smithers", 1, 0}});
  vlrSorter up(&file);
  up.addKey("ShortName", true);
  ASSERT_EQ(up.sort(), 0);
  EXPECT_EQ(names(up), (std::vector<std::string>{"Smit", "Smith", "Smithers", "Smithson"}));
  vlrSorter down(&file);
  down.addKey("ShortName", false);
  // Rank is 0 in all four rows. Its digits follow the end byte 1, so they are not compared with
  // the letters of a longer name: Smith has 1 where Smithers has e.
  down.addKey("Rank", false);
  ASSERT_EQ(down.sort(), 0);
  EXPECT_EQ(names(down), (std::vector<std::string>{"Smithson", "Smithers", "Smith", "Smit"}));
}

TEST_F(SorterTest, ShortFieldsMakeFourDigitPiecesSoLaterKeysStayAligned) {
  // Cut to 16 bits, -1 gives four digits and not eight, so the name piece starts at the same place
  // in all four texts.
  add({{"b", 0, -1}, {"a", 0, -1}, {"c", 0, 5}, {"d", 0, 0x7000}});
  vlrSorter s(&file);
  s.addKey("Rank", false);
  s.addKey("ShortName", true);
  ASSERT_EQ(s.sort(), 0);
  // -1 is "ffff", the greatest; then 7000, then 0005.
  EXPECT_EQ(names(s), (std::vector<std::string>{"a", "b", "d", "c"}));
}

TEST_F(SorterTest, UnknownFieldsAndAnEleventhKeyAreIgnored) {
  add({{"x", 1, 0}, {"y", 2, 0}});
  vlrSorter s(&file);
  s.addKey("NoSuchField", true);
  EXPECT_EQ(s.keyCount(), 0);
  for (int i = 0; i < 12; ++i) s.addKey("Score", false);
  EXPECT_EQ(s.keyCount(), 10);
  ASSERT_EQ(s.sort(), 0);
  EXPECT_EQ(names(s), (std::vector<std::string>{"y", "x"}));
  ASSERT_EQ(s.sort(), 0);  // a second run starts from scratch
  EXPECT_EQ(s.resultCount(), 2);
}

TEST_F(SorterTest, MoreThan32762RecordsCannotBeSorted) {
  file.clearRecord();
  file.setText(0, "r");
  // 32762 records and 5 spare items make 32767, the last capacity below the limit of 32768; one
  // more record reaches it.
  for (int n = 0; n < 32762; ++n) file.appendRecord(n);
  vlrSorter s(&file);
  s.addKey("ShortName", true);
  EXPECT_EQ(s.sort(), 0);
  EXPECT_EQ(s.resultCount(), 32762);
  file.appendRecord(32762);
  EXPECT_EQ(s.sort(), -1);
  // The failed run has also dropped the 32762 results of the run before.
  EXPECT_EQ(s.resultCount(), 0);
}

}  // namespace
