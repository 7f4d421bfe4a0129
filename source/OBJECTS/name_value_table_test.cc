/*
 * Checks the order, the end of the list and the lookups of NameValueTable, null and empty names
 * included.
 */
#include "OBJECTS/name_value_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NameValueTable, SortedWithoutCaseAndLookedUp) {
  // The empty name ends the list, so "after" is never stored.
  static const NameValuePair kPairs[] = {{"b", 2}, {"A", 1}, {"c", 3}, {"", 0}, {"after", 9}};
  NameValueTable table(kPairs);
  EXPECT_EQ(table.getCount(), 3);
  EXPECT_STREQ(table.at(0).name, "A");
  EXPECT_STREQ(table.at(2).name, "c");
  struct Case {
    const char* name;
    int32_t value;
  };
  const Case cases[] = {{"B", 2}, {"a", 1}, {"C", 3}, {"d", -1}, {"after", -1}, {"", -1}, {nullptr, -1}};
  for (const Case& c : cases) EXPECT_EQ(table.lookup(c.name), c.value) << (c.name ? c.name : "null");
}

TEST(NameValueTable, EqualNamesKeepTheFirstAndManyEntriesCrossBlocks) {
  static const NameValuePair kDup[] = {{"Key", 1}, {"KEY", 2}, {"key", 3}, {"   ", 0}};
  NameValueTable dup(kDup);
  EXPECT_EQ(dup.getCount(), 3);
  // each later equal name goes before the earlier ones
  EXPECT_EQ(dup.lookup("kEy"), 3);

  static std::vector<std::string> names;
  static std::vector<NameValuePair> pairs;
  // 37 and 100 share no factor, so the products modulo 100 hit 0 to 99 once each, out of order.
  // Adding 100 keeps three digits, which makes text order equal number order.
  for (int i = 0; i < 100; ++i) names.push_back("w" + std::to_string((i * 37) % 100 + 100));
  // Runs after names is complete: growing that vector could move the strings and leave stored
  // pointers dangling.
  for (int i = 0; i < 100; ++i) pairs.push_back({names[i].c_str(), (i * 37) % 100});
  pairs.push_back({nullptr, 0});
  NameValueTable big(pairs.data());
  EXPECT_EQ(big.getCount(), 100);
  for (int v = 0; v < 100; ++v) EXPECT_EQ(big.lookup(("W" + std::to_string(v + 100)).c_str()), v);
  for (int i = 1; i < 100; ++i) EXPECT_LT(std::string(big.at(i - 1).name), std::string(big.at(i).name));
}
