/*
 * Exercises XString, a string of fixed capacity, by building strings, editing them in place and
 * comparing the text, length and return values. Capacity counts the terminator, so a string of
 * capacity n holds at most n - 1 chars, and the expected texts of the small strings follow from
 * that. Many tests reuse one string from step to step, so their statements depend on order. The
 * thousands separator and the environment lie outside the strings, so the tests that use them set
 * them explicitly.
 */
#include "OBJECTS/xstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "OBJECTS/case_tables.h"

namespace {

TEST(XStringBuild, CapacitiesAndOwnership) {
  XString plain;
  EXPECT_EQ(plain.capacity(), 512);
  EXPECT_EQ(plain.length(), 0);
  EXPECT_STREQ(plain.text(), "");

  char buf[32];
  // The 13 bytes are 12 chars and their terminator, so the buffer holds a valid string that the
  // constructor has to empty.
  std::memcpy(buf, "old contents", 13);
  XString over(buf, sizeof buf);
  // Equal pointers show that the string works directly in the caller's array, which must therefore
  // outlive it.
  EXPECT_EQ(over.text(), buf);
  EXPECT_EQ(over.capacity(), 32);
  EXPECT_STREQ(buf, "") << "a caller buffer starts empty";
  over << "abc";
  EXPECT_STREQ(buf, "abc");

  // A size of 0 makes the constructor pass over the buffer and fall back to storage of its own
  // with the default capacity.
  XString ignored(buf, 0);
  EXPECT_NE(ignored.text(), buf);
  EXPECT_EQ(ignored.capacity(), 512);

  XString own(nullptr, 100);
  EXPECT_EQ(own.capacity(), 100);

  // At 700 chars the text exceeds the default 512, so the capacity becomes 700 + 1 for the
  // terminator.
  std::string longText(700, 'x');
  XString copy(longText.c_str());
  EXPECT_EQ(copy.capacity(), 701);
  EXPECT_EQ(copy.length(), 700);
  XString copy2(copy);
  EXPECT_EQ(copy2.capacity(), 701);
  EXPECT_EQ(copy2, copy);

  XString fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(fromNull.capacity(), 512);
  EXPECT_STREQ(fromNull, "");
}

TEST(XStringBuild, AssignmentKeepsCapacity) {
  // Assignment clips to the existing capacity instead of growing: 4 bytes leave 3 chars for
  // "abcdef".
  XString small(4);
  small = "abcdef";
  EXPECT_STREQ(small, "abc");
  XString other("xy");
  small = other;
  EXPECT_STREQ(small, "xy");
  small = small;  // self-assignment keeps the text
  EXPECT_STREQ(small, "xy");
  small.assign('q');
  EXPECT_STREQ(small, "q");
  small.assign(static_cast<const char*>(nullptr));
  EXPECT_STREQ(small, "");
}

TEST(XStringAppend, ClippedAtCapacity) {
  XString s(6);  // room for 5 chars
  s << "ab";
  s << "abcdef";  // 3 chars of room
  EXPECT_STREQ(s, "ababc");
  EXPECT_EQ(s.roomLeft(), 0);
  s << "z";
  s.appendChar('z');
  s.appendRepeated('z', 3);
  // Inserting into a full string must not push the tail out to make room.
  s.insert("zz", 1);
  s.padTo(10, 'z');
  EXPECT_STREQ(s, "ababc") << "a full string changes nothing";
  EXPECT_EQ(s.length(), 5);
  s.appendText(nullptr);
  EXPECT_STREQ(s, "ababc");
}

TEST(XStringAppend, BytesRepeatFillPad) {
  XString s(8);
  // The count, not the zero byte, decides how much is appended. Comparing 5 bytes also checks the
  // terminator after the fourth.
  EXPECT_EQ(s.appendBytes("ab\0c", 4), 4);
  EXPECT_EQ(s.length(), 4);
  EXPECT_EQ(std::memcmp(s.text(), "ab\0c", 5), 0);
  s.clear();
  EXPECT_EQ(s.appendBytes("abcdefghij", 10), 7);
  EXPECT_EQ(s.appendBytes("x", 1), 0) << "nothing appended: the room that was left";
  s.clear();
  // With a count of 0 the result is the free room, 8 - 1 = 7, and not a number of bytes appended.
  EXPECT_EQ(s.appendBytes("ab", 0), 7);

  s.clear().appendRepeated('-', 3);
  EXPECT_STREQ(s, "---");
  // The first argument is a target length, not a count: going from 3 to 5 adds two chars, a target
  // below the current length changes nothing, and 100 stops at the 7 that fit.
  s.padTo(5, '.');
  EXPECT_STREQ(s, "---..");
  s.padTo(3, '!');
  EXPECT_STREQ(s, "---..");
  s.padTo(100, '+');
  EXPECT_STREQ(s, "---..++");
  s.clear().fill('#');
  EXPECT_STREQ(s, "#######");
  s.fill(0);
  EXPECT_STREQ(s, "");
}

TEST(XStringEdit, InsertRemoveTruncate) {
  XString s(10);
  s = "abcd";
  s.insert("XY", 1);
  EXPECT_STREQ(s, "aXYbcd");
  // The six chars held leave 9 - 6 = 3 free, so the inserted text is cut to "123" while the old
  // tail is kept whole.
  s.insert("123456", 0);  // 3 chars of room
  EXPECT_STREQ(s, "123aXYbcd");
  s = "abcd";
  // A position past the end means the end, whereas a negative one, as in the next chain, makes the
  // call do nothing.
  s.insert("!", 99);
  EXPECT_STREQ(s, "abcd!");
  s.insert("", 0).insert(nullptr, 0).insert("q", -1);
  EXPECT_STREQ(s, "abcd!");
  s.insertChar('_', 2);
  EXPECT_STREQ(s, "ab_cd!");

  s = "abcdef";
  // The arguments are a start and a count. A count that runs past the end removes just what is
  // there.
  s.remove(1, 2);
  EXPECT_STREQ(s, "adef");
  s.remove(2, 50);
  EXPECT_STREQ(s, "ad");
  s.remove(2, 1).remove(-1, 1).remove(0, 0);
  EXPECT_STREQ(s, "ad");

  // A value of 0 or more is the length to keep, and a negative one is the number of chars to cut
  // from the end: -2 on "abcd" leaves 4 - 2 = 2. Neither direction can go below empty or lengthen
  // the text.
  struct Case {
    int n;
    const char* expected;
  } cases[] = {{-2, "ab"}, {-10, ""}, {10, "abcd"}, {2, "ab"}, {0, ""}, {-4, ""}};
  for (const Case& c : cases) {
    s = "abcd";
    s.truncate(c.n);
    EXPECT_STREQ(s, c.expected) << "truncate " << c.n;
    EXPECT_EQ(s.length(), static_cast<int>(std::strlen(c.expected)));
  }
}

TEST(XStringEdit, SetLengthAfterDirectWrite) {
  XString s(8);
  // Writing through buffer() bypasses the stored length, so setLength must follow. It returns the
  // length in force, which stays 5 when the request is refused; 8 is refused because 7 is the most
  // that fits.
  std::memcpy(s.buffer(), "hello", 5);
  EXPECT_EQ(s.setLength(5), 5);
  EXPECT_STREQ(s, "hello");
  EXPECT_EQ(s.setLength(8), 5) << "out of range is ignored";
  EXPECT_EQ(s.setLength(-1), 5);
}

TEST(XStringEdit, SecondTerminator) {
  XString s(4);
  s = "abc";  // full
  // Two terminators need two bytes, so a full string gives up its last char: "abc" becomes "ab"
  // with two zeros in the 4 bytes.
  s.addSecondTerminator();
  EXPECT_EQ(s.length(), 2);
  EXPECT_EQ(std::memcmp(s.text(), "ab\0\0", 4), 0);
  XString t;
  t = "x";
  t.addSecondTerminator();
  EXPECT_EQ(std::memcmp(t.text(), "x\0\0", 3), 0);
}

TEST(XStringEdit, TrimsQuotesAndSpaces) {
  XString s;
  s = " \t a b \r\n";
  s.trimRight();
  EXPECT_STREQ(s, " \t a b");
  s.trimLeft();
  EXPECT_STREQ(s, "a b");
  EXPECT_EQ(s.length(), 3);

  // A closing quote goes only when an opening one was present, so plain" keeps its quote. The lone
  // quote checks that one char is not taken as both ends.
  struct Case {
    const char* in;
    const char* out;
  } quotes[] = {{"  \"a b\"  ", "a b"}, {"\"open", "open"}, {"plain\"", "plain\""}, {"\"\"", ""}, {"\"", ""}};
  for (const Case& c : quotes) {
    s = c.in;
    s.trimAndUnquote();
    EXPECT_STREQ(s, c.out) << c.in;
  }

  // Each run of white space becomes one space, at the ends as well, so this does not trim.
  s = "  a \t\n b  ";
  s.collapseSpaces();
  EXPECT_STREQ(s, " a b ");
  EXPECT_EQ(s.length(), 5);
}

TEST(XStringEdit, TranslateAndReplace) {
  XString s;
  s = "a-b_c";
  // Chars are paired by position, and '_' has no partner here, so it stays. With an empty or null
  // second argument the listed chars are deleted instead.
  s.translateChars("-_", "+");  // only one pair
  EXPECT_STREQ(s, "a+b_c");
  s.translateChars("+_", "");
  EXPECT_STREQ(s, "abc");
  s.translateChars("b", nullptr);
  EXPECT_STREQ(s, "ac");

  s = "one two one";
  s.replaceAll("one", "1");
  EXPECT_STREQ(s, "1 two 1");
  s = "aaa";
  s.replaceAll("a", "bb");
  EXPECT_STREQ(s, "bbbbbb");
  s = "xax";
  s.replaceAll("a", "ab");
  EXPECT_STREQ(s, "xax") << "replacement holds the searched text";
  s.replaceAll("", "q");
  EXPECT_STREQ(s, "xax");

  // The string is full, so taking out one dot frees a single char and only one '-' of the three
  // fits each time.
  XString small(6);
  small = "a.a.a";
  small.replaceAll(".", "---");
  EXPECT_EQ(small.length(), 5);
  EXPECT_STREQ(small, "a-a-a") << "each replacement is clipped to the room left";
}

TEST(XStringEdit, AbbreviateTailSubstring) {
  XString s;
  s = "abcdefghijkl";
  // The width includes the suffix: 8 - 3 leaves five chars before the dots. Text that already fits
  // is left alone.
  s.abbreviate(8);
  EXPECT_STREQ(s, "abcde...");
  s = "abcdefgh";
  s.abbreviate(8);
  EXPECT_STREQ(s, "abcdefgh");
  s = "abcdefghij";
  s.abbreviate(5, "~");
  EXPECT_STREQ(s, "abcd~");
  s = "abcdefghij";
  s.abbreviate(2);
  EXPECT_STREQ(s, "...") << "a width below the suffix keeps only the suffix";

  XString out;
  s = "abcdef";
  s.tail(out, 4);
  EXPECT_STREQ(out, "ef");
  s.tail(out, 6);
  EXPECT_STREQ(out, "");
  s.substring(out, 1, 3);
  EXPECT_STREQ(out, "bcd");
  XString tiny(3);
  s.substring(tiny, 0, 5);
  EXPECT_STREQ(tiny, "ab") << "clipped to the output's capacity";
  // Start 4 and count 5 would need 9 chars where there are 6, so the result is empty and not the
  // remaining "ef".
  s.substring(out, 4, 5);
  EXPECT_STREQ(out, "") << "past the end gives nothing";
}

TEST(XStringRead, FindAndCompare) {
  XString s("Report.TXT");
  EXPECT_EQ(s.find("TXT"), 7);
  EXPECT_EQ(s.find("txt"), -1);
  EXPECT_EQ(s.findNoCase("txt"), 7);
  EXPECT_EQ(s.findNoCase("zz"), -1);
  EXPECT_EQ(s.findChar('T'), 7);
  EXPECT_EQ(s.findLastChar('T'), 9);
  EXPECT_EQ(s.findChar('q'), -1);
  EXPECT_EQ(s.findAnyOf(".X"), 6);
  // The search starts at index 8, past the 'T' at 7, and the result still counts from the start of
  // the string.
  EXPECT_EQ(s.findAnyOf("pT", 8), 9);
  EXPECT_EQ(s.findAnyOf("q"), -1);

  XString a("abc"), b("abd"), c("ab");
  EXPECT_EQ(a.compare(b), -1);
  EXPECT_EQ(b.compare(a), 1);
  EXPECT_EQ(a.compare(c), 1);
  EXPECT_EQ(a.compare(a), 0);
  EXPECT_EQ(a.compare("abc"), 0);
  // As a signed char this byte would be negative and sort below 'a'; as unsigned it is 233 against
  // 97.
  EXPECT_EQ(a.compare("\xE9"), -1) << "unsigned bytes";
  EXPECT_TRUE(a == XString("abc"));
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(a <= "abc");
  EXPECT_TRUE("abd" >= a);
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE("abc" == a);
  EXPECT_EQ(a.compareNoCase("ABC"), 0);
  EXPECT_LT(a.compareNoCase("ABD"), 0);
  EXPECT_GT(a.compareNoCase("AB"), 0);

  XString blank(" \t ");
  EXPECT_TRUE(blank.isBlank());
  EXPECT_FALSE(a.isBlank());
  EXPECT_TRUE(s.matches("*.TXT"));
  EXPECT_FALSE(s.matches("*.txt"));
}

TEST(XStringRead, CompareIsBoundedByCapacity) {
  XString small(4), large;
  small = "abc";
  large = "abcdef";
  // The comparison has to reach the terminator of the small string: its zero against 'd' at index
  // 3 gives -1, while three chars alone would compare equal.
  EXPECT_EQ(small.compare(large), -1);
  large = "abc";
  EXPECT_EQ(small.compare(large), 0);
}

TEST(XStringRead, CopyTo) {
  XString s("abcdef");
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  s.copyTo(buf, 4);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(std::string(buf + 4, 4), "####") << "bytes past the size untouched";

  // Passing guard + 2 leaves real bytes in front of the target, so a terminator written at size -
  // 1 would show up in guard[1].
  char guard[4] = {'#', '#', '#', '#'};
  s.copyTo(guard + 2, 0);  // a size of 0 must not write before the buffer
  EXPECT_EQ(std::string(guard, 4), "####");
  s.copyTo(guard, -3);
  EXPECT_EQ(std::string(guard, 4), "####");
  s.copyTo(guard, 1);
  EXPECT_EQ(guard[0], 0);
  EXPECT_EQ(guard[1], '#');
}

TEST(XStringCase, TablesOfWindows1252) {
  // The literal is split because a hex escape takes in every hex digit after it, and the 'e' would
  // become part of \xDF.
  XString s(
      "Stra\xDF"
      "e \xC9t\xE9 \x8A\x9A");
  s.toUpper();
  EXPECT_STREQ(s,
               "STRA\xDF"
               "E \xC9T\xC9 \x8A\x8A");
  s.toLower();
  EXPECT_STREQ(s,
               "stra\xDF"
               "e \xE9t\xE9 \x9A\x9A");
  s = "ABC\xC4";
  EXPECT_EQ(s.lowerCharAt(0), 'a');
  EXPECT_EQ(s.lowerCharAt(3), '\xE4');
  s.toLowerFrom(2);
  EXPECT_STREQ(s, "ABc\xE4");
  s.toLowerFrom(4);  // at the end: nothing
  EXPECT_STREQ(s, "ABc\xE4");
  s = "\x84\x81\xC4";  // code page 437: a umlaut, u umlaut, box line
  s.oemToAnsi();
  EXPECT_STREQ(s, "\xE4\xFC-");
  EXPECT_EQ(oemToAnsiChar('\x9C'), '\xA3');

  const unsigned char* up = lx::upperMap();
  EXPECT_EQ(up[static_cast<unsigned char>('q')], 'Q');
  // The translation works in place, so it needs a writable array and not a pointer to a literal.
  char text[] = "ab\xE7";
  translateThroughTable(text, up);
  EXPECT_STREQ(text, "AB\xC7");
}

TEST(XStringNumbers, DecimalHexAndOthers) {
  XString s;
  s.appendLong(-42).appendChar(' ').appendInt(7).appendChar(' ').appendULong(4000000000u);
  EXPECT_STREQ(s, "-42 7 4000000000");
  // Hex output is a sign and a magnitude, so -255 gives "-ff" and not the two's complement digits.
  s.clear().setHex().appendLong(255).appendChar(' ').appendLong(-255).appendChar(' ').appendULong(0xDEADBEEF);
  EXPECT_STREQ(s, "ff -ff deadbeef");
  s.clear().setDecimal().appendShort(-5).appendChar(' ').appendUShort(65535);
  EXPECT_STREQ(s, "-5 65535");
  // The magnitude of this value does not fit in an int32_t, so negating it in that type would
  // overflow.
  s.clear().appendLong(INT32_MIN);
  EXPECT_STREQ(s, "-2147483648");
  s.clear().appendLong(0).appendChar(' ').appendULong(0).appendChar(' ').appendULong(UINT32_MAX);
  EXPECT_STREQ(s, "0 0 4294967295");
}

TEST(XStringNumbers, Grouped) {
  struct Case {
    int32_t v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {5, "5"},
      {999, "999"},
      {1000, "1,000"},
      {-1234, "-1,234"},
      {1234567, "1,234,567"},
      {1000000, "1,000,000"},
      {2000000005, "2,000,000,005"},
      {INT32_MIN, "-2,147,483,648"},
  };
  for (const Case& c : cases) {
    XString s;
    s.setGrouping(true).appendLong(c.v);
    EXPECT_STREQ(s, c.text) << c.v;
  }
  XString hexGrouped;
  hexGrouped.setHex().setGrouping(true).appendLong(4096);
  EXPECT_STREQ(hexGrouped, "4,096") << "grouping is always decimal";
  XString unsignedGrouped;
  // Taken as signed, 3000000000 is 3000000000 - 4294967296 = -1294967296.
  unsignedGrouped.setGrouping(true).appendULong(3000000000u);
  EXPECT_STREQ(unsignedGrouped, "-1,294,967,296") << "grouped unsigned values print as signed";

  // The separator is shared by all strings, so it is put back before the checks to keep later
  // output unaffected.
  setThousandsSeparator('.');
  XString dots;
  dots.setGrouping(true).appendLong(1234567);
  setThousandsSeparator(',');
  EXPECT_STREQ(dots, "1.234.567");
  EXPECT_EQ(thousandsSeparator(), ',');

  XString clipped(5);
  clipped.setGrouping(true).appendLong(1234567);
  EXPECT_STREQ(clipped, "1,23");
}

TEST(XStringNumbers, Formatted) {
  XString s;
  s << "n=";
  s.appendFormatted("%5.2f", 3.14159);
  EXPECT_STREQ(s, "n= 3.14");
  EXPECT_EQ(s.length(), 7);
  XString small(6);
  small << "ab";
  // Only three digits fit, and the length must be the 5 chars stored, not the 8 the full output
  // would need.
  small.appendFormatted("%d", 123456);
  EXPECT_STREQ(small, "ab123");
  EXPECT_EQ(small.length(), 5);
}

TEST(XStringNumbers, HexDump) {
  XString s(2048);
  s.appendHexDump("AB\x01", 3);
  std::string expected = "   \n00000000: 41 42 01 ";
  // Each of the 13 absent bytes takes three blanks, which keeps the text column aligned on a short
  // row.
  for (int i = 3; i < 16; ++i) expected += "   ";
  expected += "   AB.             \n00000010:    ";
  EXPECT_EQ(std::string(s.text()), expected);
}

TEST(XStringEnvironment, Expansion) {
  // Both variables are forced to a known state, so values inherited from the shell cannot change
  // the results. The cases show names matched without regard to case and unknown names left with
  // their percent signs.
  setenv("LXTEST_VALUE", "  here  ", 1);
  unsetenv("LXTEST_NOSUCH");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"%LXTEST_NOSUCH%x", "%LXTEST_NOSUCH%x"},
      {"%%", "%%"},
      {"a%LXTEST_VALUE%b", "ahereb"},
      {"%lxtest_value%", "here"},
      {"100% sure", "100% sure"},
      {"%LXTEST_VALUE", "%LXTEST_VALUE"},
  };
  for (const Case& c : cases) {
    XString s(c.in);
    s.expandEnvironment();
    EXPECT_STREQ(s, c.out) << c.in;
  }
  // the "ahereb" case: value "here" trimmed between a and b
}

TEST(XStringStream, LineInAndOut) {
  // The first line ends in blanks and a carriage return, and reading it must strip both.
  std::istringstream in("first line  \r\nsecond\n");
  XString a, b;
  in >> a;
  in >> b;
  EXPECT_STREQ(a, "first line");
  EXPECT_STREQ(b, "second");
  XString small(4);
  std::istringstream longLine("abcdef\nnext\n");
  longLine >> small;
  EXPECT_STREQ(small, "abc");
  XString next;
  longLine >> next;
  EXPECT_STREQ(next, "next") << "the rest of a long line is consumed";

  std::ostringstream out;
  out << a << '|';
  EXPECT_EQ(out.str(), "first line|");
}

}  // namespace
