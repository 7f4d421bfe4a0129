/*
 * Tests the growing string from construction to stream input, mainly where length, capacity and
 * buffer ownership can drift apart. Small starting capacities force growth early, and several
 * cases feed a string its own text while it grows. Comparisons with EXPECT_STREQ rely on the
 * implicit conversion to const char*, so they see the text up to its first NUL; lengths are
 * checked separately where they matter.
 */
#include "OBJECTS/dstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

TEST(DStringBuild, CapacitiesAndCallerBuffer) {
  DString empty;
  EXPECT_EQ(empty.capacity(), 1024);
  EXPECT_TRUE(empty.ownsBuffer());
  EXPECT_STREQ(empty, "");
  DString copy("abc");
  EXPECT_EQ(copy.capacity(), 3);
  EXPECT_EQ(copy.length(), 3);
  DString copy2(copy);
  EXPECT_EQ(copy2.capacity(), 3);
  EXPECT_STREQ(copy2, "abc");
  DString fromNull(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNull, "");

  char buf[8] = "kept";
  DString keep(buf, sizeof buf, true);
  EXPECT_EQ(keep.text(), buf);
  EXPECT_EQ(keep.length(), 4);
  EXPECT_EQ(keep.capacity(), 7);
  EXPECT_FALSE(keep.ownsBuffer());
  // Without keepText the constructor itself writes a NUL to the start of the caller's buffer.
  DString wipe(buf, sizeof buf, false);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(wipe.length(), 0);
}

TEST(DStringGrow, GrowthRule) {
  DString s(4);
  s << "abc";
  EXPECT_EQ(s.capacity(), 4);
  s << "de";
  EXPECT_EQ(s.capacity(), 9) << "4 + 3 + 2";
  EXPECT_STREQ(s, "abcde");
  DString big(0);
  // From 0 the capacity runs 1, 3, 6, 12, 24 and then keeps doubling, because growth comes when
  // length + 1 reaches the capacity.
  for (int i = 0; i < 1000; ++i) big.appendChar(static_cast<char>('a' + i % 26));
  EXPECT_EQ(big.length(), 1000);
  EXPECT_GE(big.capacity(), 1000);
  EXPECT_EQ(big.text()[999], 'a' + 999 % 26);
  EXPECT_EQ(big.text()[1000], 0);
}

TEST(DStringGrow, LeavesTheCallerBufferOnGrowth) {
  char buf[6];
  DString s(buf, sizeof buf, false);
  s << "abc";
  EXPECT_EQ(s.text(), buf);
  // Capacity is 5 and length 3, so five more chars call for a block of capacity 5 + 3 + 5 = 13.
  // The copy leaves the old buffer untouched.
  s << "defgh";
  EXPECT_NE(s.text(), buf);
  EXPECT_TRUE(s.ownsBuffer());
  EXPECT_STREQ(s, "abcdefgh");
  EXPECT_STREQ(buf, "abc") << "the caller's buffer is left as it was";
  s.reserve(100);
  EXPECT_EQ(s.capacity(), 100);
  s.reserve(10);
  EXPECT_EQ(s.capacity(), 100);
}

TEST(DStringGrow, AppendsOfAllKinds) {
  DString s(2);
  s << "n=" << int32_t{-42} << ' ' << DString("x");
  s.appendChar(0);
  s.appendText("").appendText(nullptr);
  // The count of 2 stops before the zero byte in the literal.
  s.appendBytes("yz\0", 2);
  EXPECT_STREQ(s, "n=-42 xyz");
  s.appendBytes(s.text(), 2);  // from its own buffer while it grows
  EXPECT_STREQ(s, "n=-42 xyzn=");
  // Offset 6 skips "n=-42 ", so the string is assigned its own tail.
  s.assign(s.text() + 6);
  EXPECT_STREQ(s, "xyzn=");
  s.assign(s.text());
  EXPECT_STREQ(s, "xyzn=");
  s = DString("other");
  EXPECT_STREQ(s, "other");
}

TEST(DStringEdit, InsertRemoveTruncatePad) {
  DString s("abc");
  s.insert("XYZ", 1);
  EXPECT_STREQ(s, "aXYZbc") << "insert grows, nothing is clipped";
  s.insert("!", 100);
  EXPECT_STREQ(s, "aXYZbc!");
  s.remove(1, 3);
  EXPECT_STREQ(s, "abc!");
  // Only two chars are left from position 2, so the count is cut to them.
  s.remove(2, 10);
  EXPECT_STREQ(s, "ab");
  s = "abc";
  s.truncate(-5);
  EXPECT_STREQ(s, "");
  s = "abcd";
  s.truncate(-1);
  EXPECT_STREQ(s, "abc");
  s.truncate(1);
  EXPECT_STREQ(s, "a");
  DString pad(5);
  pad << "ab";
  pad.padTo(10, '.');
  EXPECT_STREQ(pad, "ab..") << "up to capacity - 1, never grows";
  EXPECT_EQ(pad.capacity(), 5);
  DString direct(8);
  // Writing through buffer() bypasses the length, so setLength has to record it and place the NUL.
  // The later request for 50 is clipped to the capacity of 8.
  std::memcpy(direct.buffer(), "written", 7);
  direct.setLength(7);
  EXPECT_STREQ(direct, "written");
  direct.setLength(50);
  EXPECT_EQ(direct.length(), 8);
}

TEST(DStringEdit, TrimCollapseReplaceTranslate) {
  DString s(" \t a b \r\n");
  s.trim();
  EXPECT_STREQ(s, "a b");
  s = "  a  b  ";
  s.collapseSpaces();
  // The leading run vanishes while the trailing one shrinks to a single blank, hence length 4.
  EXPECT_STREQ(s, "a b ");
  EXPECT_EQ(s.length(), 4);

  s = "a.b.c";
  s.replaceAll(".", "---");
  EXPECT_STREQ(s, "a---b---c") << "grows instead of clipping";
  s.replaceAll("-", "-x");
  EXPECT_STREQ(s, "a---b---c") << "replacement holds the searched text";
  s.replaceAll("---", "");
  EXPECT_STREQ(s, "abc");
  s.replaceChar('b', 'B');
  EXPECT_STREQ(s, "aBc");
  s.translateChars("aB", "xy");
  EXPECT_STREQ(s, "xyc");
  // A source char with no partner in the target is removed, which shortens the text.
  s.translateChars("y", "");
  EXPECT_STREQ(s, "xc");
  s = "mixed Case \xE9";
  s.toUpper();
  EXPECT_STREQ(s, "MIXED CASE \xE9") << "ASCII letters only";
  EXPECT_TRUE(DString(" \n").isBlank());
  EXPECT_FALSE(s.isBlank());
}

TEST(DStringHtml, Escaping) {
  DString s(0);
  s.appendHtmlEscaped("a\r\xE9<");
  // CR has no entity name here and becomes its number, 13, unlike LF, which turns into a tag.
  EXPECT_STREQ(s, "a&#13;&#233;&lt;");
  s.clear();
  s.appendHtmlEscaped("x > y & \"q\"\nz~");
  EXPECT_STREQ(s, "x &gt; y &amp; &quot;q&quot;<BR>z~");
  s = "<b>\x01";
  s.htmlEscape();
  EXPECT_STREQ(s, "&lt;b&gt;&#1;");
  // The text is appended to itself: each "&" of the existing entities is escaped once more, while
  // "#" and ";" pass through.
  s.appendHtmlEscaped(s.text());
  EXPECT_STREQ(s, "&lt;b&gt;&#1;&amp;lt;b&amp;gt;&amp;#1;");
}

TEST(DStringStream, ReadBlocksAndLines) {
  std::string data(5000, 'q');
  data[4999] = 'e';
  std::istringstream whole(data);
  DString s(2);
  s.read(whole, 0);
  EXPECT_EQ(s.length(), 5000);
  EXPECT_EQ(s.text()[4999], 'e');

  std::istringstream part("abcdefgh");
  DString p(1);
  p.read(part, 5);
  EXPECT_STREQ(p, "abcde");
  // Ten bytes are asked for but three remain, and the old "abcde" must not show through behind
  // them.
  p.read(part, 10);
  EXPECT_STREQ(p, "fgh") << "the length is what was read";

  std::istringstream lines("first  \r\nsecond line\n");
  DString line(6);
  // The line has 8 chars before its LF, and a capacity of 6 keeps 5 of them, just "first". The
  // rest, CR included, is consumed, so the next read starts at "second".
  lines >> line;
  EXPECT_STREQ(line, "first");
  lines >> line;
  EXPECT_STREQ(line, "secon") << "at most capacity - 1 chars";
  std::ostringstream out;
  out << line << '|';
  EXPECT_EQ(out.str(), "secon|");
}

}  // namespace
