/*
 * Checks order, duplicates, lookup and clearing of SortedStringList. The helper all() joins the
 * entries in brackets, so one comparison covers order, count and empty texts.
 */
#include "OBJECTS/sorted_string_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string all(const SortedStringList& l) {
  std::string s;
  for (int i = 0; i < l.count(); ++i) s += std::string("[") + l.at(i) + "]";
  return s;
}

TEST(SortedStringList, KeepsByteOrderWithDuplicates) {
  SortedStringList l(0, 0);
  EXPECT_EQ(l.add("b"), 0);
  EXPECT_EQ(l.add("a"), 0);
  EXPECT_EQ(l.add("b"), 1) << "an equal text was already there";
  EXPECT_EQ(all(l), "[a][b][b]");
  // As a signed char the byte E9 is negative and would sort before the letters, so this text shows
  // that bytes are compared unsigned.
  l.add("\xE9t\xE9");
  l.add("Z");
  l.add("");
  EXPECT_EQ(all(l), "[][Z][a][b][b][\xE9t\xE9]") << "unsigned bytes: upper case first, accents last";
  EXPECT_STREQ(l.at(-1), "");
  EXPECT_STREQ(l.at(99), "");
}

TEST(SortedStringList, NewDuplicateGoesFirst) {
  SortedStringList l(4, 4);
  char first[] = "dup";
  l.add(first);
  l.add("x");
  l.add("dup");
  const char* a = l.at(0);
  const char* b = l.at(1);
  EXPECT_STREQ(a, "dup");
  EXPECT_STREQ(b, "dup");
  EXPECT_NE(a, b) << "both are copies in the pool";
  EXPECT_NE(a, first);
}

TEST(SortedStringList, FindAcrossBlocks) {
  SortedStringList l(2, 2);
  // Insert in a scrambled order so that most adds go into the middle.
  for (int i = 0; i < 500; ++i) {
    // 7919 and 500 share no factor, so the values 0 to 499 turn up once each, starting 0, 419,
    // 338. That is why no add may return 1.
    int v = (i * 7919) % 500;
    char text[8];
    // Leading zeros make byte order equal numeric order, so the index of a text equals its number.
    std::snprintf(text, sizeof text, "%04d", v);
    ASSERT_EQ(l.add(text), 0);
  }
  ASSERT_EQ(l.count(), 500);
  for (int i = 0; i + 1 < l.count(); ++i) ASSERT_LT(std::string(l.at(i)), std::string(l.at(i + 1)));
  EXPECT_EQ(l.find("0000"), 0);
  EXPECT_EQ(l.find("0321"), 321);
  EXPECT_EQ(l.find("0499"), 499);
  EXPECT_EQ(l.find("0500"), -1);
  // The start of a stored text is not a match.
  EXPECT_EQ(l.find("03"), -1);
  EXPECT_EQ(l.find(nullptr), -1);
}

TEST(SortedStringList, ClearAndRefuse) {
  SortedStringList l(8, 8);
  l.add("one");
  l.add("two");
  l.clear();
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.find("one"), -1);
  l.add("three");
  EXPECT_EQ(all(l), "[three]");
  // A text of 64000 bytes is refused, and the count must stay as it was.
  std::string huge(64000, 'h');
  EXPECT_EQ(l.add(huge.c_str()), -1);
  EXPECT_EQ(l.count(), 1);
  std::string big(5000, 'b');
  EXPECT_EQ(l.add(big.c_str()), 0) << "larger than a pool block but allowed";
  // The run of b's sorts before "three", hence index 0.
  EXPECT_EQ(l.find(big.c_str()), 0);
}

}  // namespace
