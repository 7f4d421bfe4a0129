/*
 * Exercises the string list through its visible contents and, where the layout matters, through
 * the raw bytes of its block. The helper all puts each string in brackets, so blanks and string
 * borders show up in a comparison. The cases cover adding and removing, growth from several block
 * sizes, copying, splitting and joining.
 */
#include "OBJECTS/dstring_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OBJECTS/dstring.h"

namespace {

std::string all(const DStringList& l) {
  std::string s;
  for (int i = 0; i < l.count(); ++i) s += std::string("[") + l.at(i) + "]";
  return s;
}

TEST(DStringList, AddAtRemoveClear) {
  DStringList l;
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.bytesUsed(), 1);
  l.add("one");
  l.add("twofold", 3);
  l.add("");
  l.add(nullptr);
  EXPECT_EQ(all(l), "[one][two][ ][ ]");
  // Each string costs its length plus one NUL, and the last 1 is the list's final NUL: 13 bytes,
  // the number compared below.
  EXPECT_EQ(l.bytesUsed(), 4 + 4 + 2 + 2 + 1);
  EXPECT_EQ(std::memcmp(l.text(), "one\0two\0 \0 \0\0", 13), 0);
  l.remove(1);
  EXPECT_EQ(all(l), "[one][ ][ ]");
  l.remove(-1);
  l.remove(3);
  EXPECT_EQ(l.count(), 3);
  l.remove(0);
  l.remove(0);
  l.remove(0);
  EXPECT_EQ(l.count(), 0);
  // Removing the last string must leave both closing NULs, as clear does.
  EXPECT_EQ(std::memcmp(l.text(), "\0\0", 2), 0);
  l.add("x");
  l.clear();
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.bytesUsed(), 1);
  EXPECT_EQ(std::memcmp(l.text(), "\0\0", 2), 0);
}

TEST(DStringList, GrowsPastTheFirstBlock) {
  DStringList l;
  std::string big(3000, 'b');
  for (int i = 0; i < 50; ++i) l.add(("item" + std::to_string(i)).c_str());
  // The 50 short strings use 10 x 6 + 40 x 7 + 1 = 341 bytes. This one needs 341 + 3000 + 2, more
  // than 1024, so the block grows to 3000 + 2 x 1024 + 1 = 5049.
  l.add(big.c_str());
  l.add("after");
  ASSERT_EQ(l.count(), 52);
  EXPECT_STREQ(l.at(0), "item0");
  EXPECT_STREQ(l.at(49), "item49");
  EXPECT_EQ(std::string(l.at(50)), big);
  EXPECT_STREQ(l.at(51), "after");
  l.add(l.at(0));  // from its own block
  EXPECT_STREQ(l.at(52), "item0");
}

TEST(DStringList, ASmallFirstBlockGrowsLikeTheDefault) {
  for (int32_t capacity : {0, 4, 16}) {
    DStringList l(capacity);
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(std::memcmp(l.text(), "\0\0", 2), 0);
    // From 4 bytes, "word0" needs 1 + 5 + 2 = 8 and the block grows to 5 + 8 + 1 = 14. "word1"
    // then needs 7 + 5 + 2 = 14 and just fits.
    for (int i = 0; i < 20; ++i) l.add(("word" + std::to_string(i)).c_str());
    ASSERT_EQ(l.count(), 20) << capacity;
    EXPECT_STREQ(l.at(0), "word0");
    EXPECT_STREQ(l.at(19), "word19");
    l.add(l.at(3));  // from its own block, which grows
    EXPECT_STREQ(l.at(20), "word3");
  }
}

TEST(DStringList, MultiStringsAndCopies) {
  // The literal's own terminator supplies the second closing NUL.
  DStringList l("a\0bb\0ccc\0");
  EXPECT_EQ(all(l), "[a][bb][ccc]");
  DStringList copy(l);
  EXPECT_EQ(all(copy), "[a][bb][ccc]");
  copy.setFromMultiString("z\0", 4096);
  EXPECT_EQ(all(copy), "[z]");
  copy.addAll(l);
  EXPECT_EQ(all(copy), "[z][a][bb][ccc]");
  // Adding a list to itself must stop after the four strings it had at the start.
  copy.addAll(copy);
  EXPECT_EQ(copy.count(), 8);
  DStringList assigned;
  assigned = l;
  EXPECT_EQ(all(assigned), "[a][bb][ccc]");
  DStringList fromRaw(l.text());
  EXPECT_EQ(all(fromRaw), "[a][bb][ccc]");
}

TEST(DStringList, Split) {
  struct Case {
    const char* text;
    bool keepEmpty;
    const char* expected;
  } cases[] = {
      {"a,,b", false, "[a][b]"},
      {"a,,b", true, "[a][ ][b]"},
      {"a, ,b", false, "[a][ b]"},  // the blank piece leads the next one
      {"a,b,", true, "[a][b]"},
      {",x", true, "[ ][x]"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    DStringList l;
    l.split(c.text, ',', c.keepEmpty);
    EXPECT_EQ(all(l), c.expected) << c.text << " keep " << c.keepEmpty;
  }
  DStringList any;
  any.splitAny("a;b c;;d", "; ", false);
  EXPECT_EQ(all(any), "[a][b][c][d]");
}

TEST(DStringList, Join) {
  DStringList l;
  l.add("a");
  l.add("b");
  l.add("c");
  DString out;
  l.join(out);
  EXPECT_STREQ(out, "a, b, c");
  out.clear();
  l.join(out, ", ", '\'');
  EXPECT_STREQ(out, "'a', 'b', 'c'");
  out = ">";
  l.join(out, "|");
  EXPECT_STREQ(out, ">a|b|c") << "join appends";
}

}  // namespace
