/*
 * Exercises the list through its public methods: the packed byte layout, growth of an owned block,
 * the fixed limit of a caller's block, the ways to build a list, and joining. Most checks compare
 * the whole contents through one helper that brackets each string.
 */
#include "OBJECTS/string_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OBJECTS/xstring.h"

namespace {

// The brackets make a blank string and the borders between strings visible.
std::string all(const StringList& l) {
  std::string s;
  for (int i = 0; i < l.count(); ++i) s += std::string("[") + l.at(i) + "]";
  return s;
}

TEST(StringList, AddAtFindAndText) {
  StringList l(16);
  l.add("alpha");
  l.add("");
  l.add(nullptr);
  l.add("Beta");
  EXPECT_EQ(all(l), "[alpha][ ][Beta]");
  // alpha takes 6 bytes with its NUL, the blank 2, Beta 5 and the final NUL 1, which makes 14. The
  // null added nothing.
  EXPECT_EQ(std::memcmp(l.text(), "alpha\0 \0Beta\0\0", 14), 0);
  EXPECT_EQ(l.bytesUsed(), 14);
  EXPECT_STREQ(l.at(-1), "");
  EXPECT_STREQ(l.at(3), "");
  EXPECT_EQ(l.find("Beta"), 2);
  EXPECT_EQ(l.find("beta"), -1);
  EXPECT_EQ(l.findNoCase("BETA"), 2);
  EXPECT_EQ(l.find(nullptr), -1);
  EXPECT_EQ(l.findNoCase(nullptr), -1);
  XString out;
  l.get(0, out);
  EXPECT_STREQ(out, "alpha");
  l.get(9, out);
  EXPECT_STREQ(out, "");
  l.clear();
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(std::memcmp(l.text(), "\0\0", 2), 0);
}

TEST(StringList, OwnedBlockGrows) {
  StringList l(16);
  for (int i = 0; i < 200; ++i) l.add(("s" + std::to_string(i)).c_str());
  ASSERT_EQ(l.count(), 200);
  EXPECT_STREQ(l.at(0), "s0");
  EXPECT_STREQ(l.at(199), "s199");
  // The 200 strings use 891 bytes of a block that doubled up to 1024. This one needs 5001 more,
  // which exceeds a doubling, so the block grows to 1024 + 5001 = 6025.
  std::string big(5000, 'x');
  l.add(big.c_str());
  EXPECT_EQ(std::string(l.at(200)), big);
  l.add(l.at(0));  // one of its own strings while the block moves
  EXPECT_STREQ(l.at(201), "s0");
}

TEST(StringList, CallerBlockNeverGrows) {
  char block[16] = "ab\0cd\0";  // rest zero: a double-NUL text
  StringList l(block, sizeof block);
  EXPECT_EQ(all(l), "[ab][cd]");
  // 7 bytes are in use, and 7 letters with a NUL make 15 of 16. The empty text below is stored as
  // a blank and so also needs 2 bytes, one too many.
  l.add("efghijk");  // fills the block to 15 bytes used
  EXPECT_EQ(all(l), "[ab][cd][efghijk]");
  l.add("x");
  l.add("");
  EXPECT_EQ(l.count(), 3) << "a full caller block ignores further adds";
  EXPECT_EQ(l.text(), block);
  // No NUL lies inside the 4 bytes, so the last two are overwritten to end the text and "ab"
  // remains.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  StringList damaged(unterminated, sizeof unterminated);
  EXPECT_EQ(all(damaged), "[ab]");
}

TEST(StringList, BuiltFromTexts) {
  // The literal's own terminating NUL serves as the second NUL that ends the text.
  StringList multi("one\0two\0");
  EXPECT_EQ(all(multi), "[one][two]");
  StringList pieces(",a,,b c,", ", ");
  EXPECT_EQ(all(pieces), "[a][b][c]");
  StringList tokens("a, \"b c\",d", ", ", '"');
  EXPECT_EQ(all(tokens), "[a][b c][d]");
  StringList copy(tokens);
  EXPECT_EQ(all(copy), "[a][b c][d]");
  StringList assigned(16);
  assigned.add("old");
  assigned = multi;
  EXPECT_EQ(all(assigned), "[one][two]");
  // Assigning a list to itself must leave its strings intact.
  assigned.copyFrom(assigned);
  EXPECT_EQ(all(assigned), "[one][two]");
  assigned.addAll(tokens);
  EXPECT_EQ(all(assigned), "[one][two][a][b c][d]");
  assigned.splitTokens("x y", " ", '"');
  EXPECT_EQ(all(assigned), "[x][y]");
  assigned.setText("p\0q\0\0", 5);
  EXPECT_EQ(all(assigned), "[p][q]");
  assigned.setText("r", 1);  // no NULs of its own
  EXPECT_EQ(all(assigned), "[r]");
}

TEST(StringList, PrependAndJoin) {
  StringList l(16);
  l.add("b");
  l.add("c");
  l.prepend("a");
  EXPECT_EQ(all(l), "[a][b][c]");
  XString out("junk");
  l.join(out, ',');
  EXPECT_STREQ(out, "a,b,c");
  StringList q(16);
  // Contains the separator, so join has to quote it to keep it apart from two strings.
  q.add("a");
  q.add("b,c");
  q.join(out, ',');
  EXPECT_STREQ(out, "a,\"b,c\"");
  // Room for 5 characters and the NUL, so the closing part of the joined text is lost.
  char buf[6];
  q.joinInto(buf, sizeof buf, ',');
  EXPECT_STREQ(buf, "a,\"b,") << "clipped to the caller's buffer";
}

}  // namespace
