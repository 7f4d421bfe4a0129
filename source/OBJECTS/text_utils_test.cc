/*
 * Checks the free helpers for text, matching and numbers with GoogleTest, partly by single
 * assertions and partly by tables of cases run through a loop. Helpers that edit in place get a
 * fresh writable array for each table case, and both the text left behind and the returned length
 * are checked. The decimal and hexadecimal writers are held against what snprintf gives for the
 * same value. The tests share no fixture and pass no data to each other, though EnvironmentInto
 * leaves its variable set in the process. The shift tests also go through XString, whose fixed
 * capacity clips the result in one case.
 */
#include "OBJECTS/text_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "OBJECTS/xstring.h"

namespace {

TEST(TextUtils, WhiteAndBlank) {
  for (int c : {9, 10, 11, 12, 13, 32}) EXPECT_TRUE(isWhiteChar(static_cast<char>(c))) << c;
  // 160 and 255 turn negative where char is signed, so a range test written for positive values
  // alone would show up here.
  for (int c : {0, 1, 8, 14, 127, 160, 255}) EXPECT_FALSE(isWhiteChar(static_cast<char>(c))) << c;
  EXPECT_TRUE(isBlank(nullptr));
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n"));
  EXPECT_FALSE(isBlank(" x "));
  EXPECT_FALSE(isBlank("\xA0")) << "no-break space is not white space";
}

TEST(TextUtils, TrimUnquoteCollapse) {
  char a[] = "  ab c \t\n";
  trimRight(a);
  EXPECT_STREQ(a, "  ab c");
  trimLeft(a);
  EXPECT_STREQ(a, "ab c");
  // The opening and the closing quote are handled differently: a closing quote goes only when an
  // opening one was there, so q2 loses its quote while q3 keeps it. In q4 the single quote counts
  // as the opening one and nothing is left.
  char q1[] = "\"quoted\"", q2[] = "\"half", q3[] = "none\"", q4[] = "\"";
  unquote(q1);
  unquote(q2);
  unquote(q3);
  unquote(q4);
  EXPECT_STREQ(q1, "quoted");
  EXPECT_STREQ(q2, "half");
  EXPECT_STREQ(q3, "none\"");
  EXPECT_STREQ(q4, "");
  char dest[32];
  // A leading run of white space is dropped altogether, while a trailing run still leaves one
  // blank, hence "a b " and not "a b".
  collapseSpacesCopy(dest, " \t a  \n b\t");
  EXPECT_STREQ(dest, "a b ");
  char same[] = "  x \t y  ";
  collapseSpacesCopy(same, same);  // in place
  EXPECT_STREQ(same, "x y ");
}

TEST(TextUtils, TranslateCharsInPlace) {
  struct Case {
    const char* text;
    const char* source;
    const char* target;
    const char* expected;
  };
  // In the second case the lists pair up as a with x, and b and c have no partner, so they stay.
  // An empty or null target is a different case and removes the source characters instead.
  const Case cases[] = {
      {"a-b_c", "-_", "  ", "a b c"},  {"abcabc", "abc", "x", "xbcxbc"},  // only as many pairs as the shorter list
      {"a,b;c", ",;", nullptr, "abc"},                                    // no target: the chars are dropped
      {"a,b;c", ",;", "", "abc"},      {"same", "", "x", "same"},        {"same", nullptr, "x", "same"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[16];
    std::strcpy(buf, c.text);
    // The returned length differs from the old one only when characters were dropped: "a,b;c" goes
    // in as 5 and comes back as 3.
    int n = translateCharsInPlace(buf, static_cast<int>(std::strlen(buf)), c.source, c.target);
    EXPECT_STREQ(buf, c.expected);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
  }
}

TEST(TextUtils, ExtensionDotIsInTheLastComponent) {
  struct Case {
    const char* path;
    bool backslash;
    int expected;
  };
  // The result is the index of the last dot, or -1 when a separator follows it. With the flag off
  // a backslash is an ordinary character, so "x.d\b" gives 1; with it on, the dot belongs to a
  // directory and the answer is -1. A dot that starts or ends the name still counts.
  const Case cases[] = {
      {"/a/b.doc", false, 4}, {"/a.d/b", false, -1}, {"a.b.c", false, 3},  {"x.d\\b", false, 1},
      {"x.d\\b", true, -1},   {"", false, -1},       {"/a/.rc", false, 3}, {"name.", true, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extensionDot(c.path, static_cast<int>(std::strlen(c.path)), c.backslash), c.expected)
        << c.path << " " << c.backslash;
  }
}

TEST(TextUtils, TruncateAndRemoveInPlace) {
  struct Cut {
    int n;
    const char* expected;
  };
  // A negative count drops characters from the end: -2 on six characters keeps 6 - 2 = 4. A count
  // beyond the length keeps everything, and -9 stops at the empty text.
  const Cut cuts[] = {{3, "abc"}, {0, ""}, {9, "abcdef"}, {6, "abcdef"}, {-2, "abcd"}, {-9, ""}};
  for (const Cut& c : cuts) {
    char buf[] = "abcdef";
    EXPECT_EQ(truncateInPlace(buf, 6, c.n), static_cast<int>(std::strlen(c.expected))) << c.n;
    EXPECT_STREQ(buf, c.expected) << c.n;
  }
  struct Removal {
    int pos, n;
    const char* expected;
  };
  // A count that runs past the end is cut back, so {4, 9} removes just "ef". A position before the
  // start or at the terminator removes nothing.
  const Removal removals[] = {{1, 2, "adef"},    {0, 6, ""},       {4, 9, "abcd"}, {6, 1, "abcdef"},
                              {-1, 1, "abcdef"}, {2, 0, "abcdef"}, {5, 1, "abcde"}};
  for (const Removal& r : removals) {
    char buf[] = "abcdef";
    EXPECT_EQ(removeInPlace(buf, 6, r.pos, r.n), static_cast<int>(std::strlen(r.expected))) << r.pos << "," << r.n;
    EXPECT_STREQ(buf, r.expected) << r.pos << "," << r.n;
  }
}

TEST(TextUtils, CopyString) {
  char dest[8];
  // The filler shows how far a copy writes: with size 4 the bytes 0 to 3 take "abc" and the
  // terminator, and the '#' at index 4 has to survive.
  std::memset(dest, '#', sizeof dest);
  copyString(dest, "abcdef", 4);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(dest[4], '#');
  copyString(dest, nullptr, 4);
  EXPECT_STREQ(dest, "");
  std::memcpy(dest, "xyz", 4);
  // Size counts the terminator, so a size of 1 leaves room for no character and the old text is
  // replaced by an empty one.
  copyString(dest, "abc", 1);
  EXPECT_STREQ(dest, "");
  std::memcpy(dest, "xyz", 4);
  copyString(dest, "abc", 0);
  EXPECT_STREQ(dest, "xyz") << "size 0 writes nothing";
  copyString(nullptr, "abc", 4);  // does nothing
}

TEST(TextUtils, CompareAndFind) {
  EXPECT_EQ(compareStrings(nullptr, nullptr), 0);
  // Null sorts before the empty string and is not equal to it; XString::compare turns null into ""
  // before it calls this function.
  EXPECT_LT(compareStrings(nullptr, ""), 0);
  EXPECT_GT(compareStrings("", nullptr), 0);
  EXPECT_LT(compareStrings("abc", "abd"), 0);
  // 0xE9 is 233 as an unsigned byte and so sorts after 'z' (122); as a signed char it would be
  // negative and sort before it.
  EXPECT_GT(compareStrings("\xE9", "z"), 0) << "unsigned bytes";
  EXPECT_EQ(compareStrings("same", "same"), 0);
  EXPECT_LT(compareStrings("ab", "abc"), 0);

  const char* text = "The Quick Fox";
  EXPECT_EQ(findNoCase(text, "quick"), text + 4);
  EXPECT_EQ(findNoCase(text, "FOX"), text + 10);
  EXPECT_EQ(findNoCase(text, "wolf"), nullptr);
  // An empty search text is never found here, unlike strstr, which would return the start of the
  // text.
  EXPECT_EQ(findNoCase(text, ""), nullptr);
  EXPECT_EQ(findNoCase(static_cast<const char*>(nullptr), "a"), nullptr);
  EXPECT_EQ(findNoCase("", "a"), nullptr);
}

TEST(TextUtils, WildcardMatch) {
  // A star may stand for no characters once some text has been matched ("x" with "x*"), yet "*"
  // alone does not match an empty text. Null text behaves as empty text: it matches "" and fails
  // against "x". The pattern has to cover the whole text, so "ab" does not match "abc".
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"report.txt", "*.txt", true},
      {"report.doc", "*.txt", false},
      {"a", "?", true},
      {"ab", "?", false},
      {"", "*", false},
      {"", "", true},
      {"abc", "", false},
      {"x", "x*", true},
      {"abc", "a*c", true},
      {"abc", "a*b", false},
      {"abcbc", "*bc", true},
      {"aXbYc", "a?b?c", true},
      {"abc", "abc", true},
      {"abc", "ABC", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {nullptr, "", true},
      {nullptr, "x", false},
      {"a.b.c", "*.*.*", true},
      {"mississippi", "m*ss*pi", true},
      {"abc", "***", true},
      {"ab", "a**", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.match) << (c.text ? c.text : "(null)") << " ~ " << c.pattern;
  }
  EXPECT_TRUE(wildcardMatchNoCase("Report.TXT", "*.txt"));
  EXPECT_TRUE(wildcardMatchNoCase("\xC9T\xC9", "\xE9t\xE9")) << "accented letters fold too";
  EXPECT_FALSE(wildcardMatchNoCase("abc", "abd"));
}

TEST(TextUtils, WildcardManyStarsStaysFast) {
  // A matcher that goes back over each earlier star would try a huge number of ways to split 3000
  // letters among ten "*a" groups before giving up. No time is measured; such a matcher would
  // simply not finish in reasonable time.
  std::string text(3000, 'a');
  std::string pattern = "*a*a*a*a*a*a*a*a*a*a*b";
  EXPECT_FALSE(wildcardMatch(text.c_str(), pattern.c_str()));
  text += 'b';
  EXPECT_TRUE(wildcardMatch(text.c_str(), pattern.c_str()));
}

TEST(TextUtils, BracketsTokensRedirection) {
  EXPECT_EQ(bracketBalance("((a)", '('), 1);
  // The closing bracket is taken as the character code after the opening one. That fits '(' and
  // ')', but the code after '[' is the backslash, so this text counts one opening and one closing
  // and both ']' are ignored.
  EXPECT_EQ(bracketBalance("[x]]\\", '['), 0) << "'[' + 1 is the backslash, not ']'";
  EXPECT_EQ(bracketBalance("a)", '('), -1);

  char out[10];
  // The return value is the number of characters consumed, skipped blanks included: 2 blanks + 2
  // letters = 4. A caller can add it to its pointer to go on behind the token.
  EXPECT_EQ(nextToken(out, 10, "  ab cd", nullptr), 4);
  EXPECT_STREQ(out, "ab");
  // A small buffer clips the stored token but not the count: "ab" is kept, and 6 still leads past
  // all of "abcdef" to the separator.
  EXPECT_EQ(nextToken(out, 3, "abcdef;x", ";"), 6);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(nextToken(nullptr, 0, "\t\tword rest"), 6);
  EXPECT_EQ(nextToken(out, 10, "   "), 3);
  EXPECT_STREQ(out, "");

  // Starting at 7, neither of the two values expected later, proves that the first call really
  // writes the flag.
  int append = 7;
  parseRedirection(out, 10, &append, "list >> out.txt ");
  EXPECT_STREQ(out, "out.txt");
  EXPECT_EQ(append, 1);
  parseRedirection(out, 10, &append, "list>new.txt");
  EXPECT_STREQ(out, "new.txt");
  EXPECT_EQ(append, 0);
  parseRedirection(out, 10, &append, "list");
  EXPECT_STREQ(out, "");
  EXPECT_EQ(append, 0);
}

TEST(TextUtils, EnvironmentInto) {
  setenv("LXTEST_DIR", "/opt/x", 1);
  EXPECT_TRUE(isEnvironmentReference("%LXTEST_DIR%/y"));
  // A reference needs a closing percent sign and a name that is not empty and holds no blank; each
  // of these three lines breaks one of those conditions.
  EXPECT_FALSE(isEnvironmentReference("%%"));
  EXPECT_FALSE(isEnvironmentReference("%a b%"));
  EXPECT_FALSE(isEnvironmentReference("%open"));
  // Twelve bytes are exactly enough for the 11 characters of "/opt/x/file" and the terminator, so
  // the next expansion has to be cut to 11 as well.
  char buf[12];
  expandEnvironmentInto(buf, "%LXTEST_DIR%/file", sizeof buf);
  EXPECT_STREQ(buf, "/opt/x/file");
  expandEnvironmentInto(buf, "%LXTEST_DIR%/longer-name", sizeof buf);
  EXPECT_STREQ(buf, "/opt/x/long") << "clipped to the buffer";
  char same[32] = "a%LXTEST_DIR%b";
  expandEnvironmentInto(same, same, sizeof same);
  EXPECT_STREQ(same, "a/opt/xb");
}

TEST(TextUtils, LooksBinary) {
  // Carriage return, line feed and tab do not count as binary; if they did, 3 of 17 bytes would be
  // far above one in 32.
  EXPECT_FALSE(looksBinary("plain text\r\n\tmore", 17));
  EXPECT_FALSE(looksBinary("", 0));
  std::string data(64, 'a');
  data[0] = data[1] = 0;
  EXPECT_FALSE(looksBinary(data.data(), 64)) << "2 of 64 is not more than 64/32";
  data[2] = 1;
  EXPECT_TRUE(looksBinary(data.data(), 64));
}

TEST(TextUtils, HexAndGroupedNumbers) {
  // Reading stops at the first character that is no hex digit: "1a" gives 1 * 16 + 10 = 26 and the
  // Z is ignored. With no leading digit the result is 0.
  EXPECT_EQ(parseHex("1aZ"), 26);
  EXPECT_EQ(parseHex("g1"), 0);
  EXPECT_EQ(parseHex("FFff"), 0xFFFF);
  EXPECT_EQ(parseHex(nullptr), 0);
  char buf[20];
  // The width is a minimum and pads with blanks on the left: 9 characters in a width of 12 get 3
  // blanks. The cap of 18 keeps text and terminator within the 20-byte buffer.
  EXPECT_STREQ(formatGroupedNumber(1234567, buf, 12), "   1,234,567");
  EXPECT_STREQ(formatGroupedNumber(-5, buf, 0), "-5");
  EXPECT_STREQ(formatGroupedNumber(1000, buf, 40), "             1,000") << "at most 18 wide";
  EXPECT_EQ(formatGroupedNumber(1, buf, 3), buf);
}

// Decimal numbers are written as printf's "%.Nd" and "%u" write them.
TEST(TextUtils, DecimalNumbersAsPrintfWritesThem) {
  // The value is 64 bits wide so that one table can hold both the smallest int32_t and the largest
  // uint32_t.
  struct Case {
    int64_t value;
    int minDigits;
  };
  const Case cases[] = {
      {0, 1}, {7, 1}, {-7, 2}, {42, 2}, {5, 4}, {123456, 2}, {-2147483647 - 1, 1}, {2147483647, 12}, {4294967295LL, 1},
      {-1, 0}};
  for (const Case& c : cases) {
    char expected[32];
    if (c.value > 2147483647)
      std::snprintf(expected, sizeof expected, "%.*u", c.minDigits, static_cast<unsigned>(c.value));
    else
      std::snprintf(expected, sizeof expected, "%.*d", c.minDigits, static_cast<int>(c.value));
    char out[32];
    const bool negative = c.value < 0;
    // Negating in 64 bits is what makes -2147483648 work: its magnitude 2147483648 fits uint32_t
    // but not int32_t.
    const uint32_t magnitude = static_cast<uint32_t>(negative ? -c.value : c.value);
    // The writer returns the position behind the last digit, and the caller adds the terminator.
    // The minimum counts digits without the sign, so -7 with 2 gives "-07".
    char* end = writeDecimal(out, magnitude, negative, c.minDigits);
    *end = 0;
    EXPECT_STREQ(out, expected) << c.value << " in " << c.minDigits;
  }
}

// Hexadecimal digits are written as printf's "%0*x" and "%0*X" write them.
TEST(TextUtils, HexDigitsAsPrintfWritesThem) {
  const uint32_t values[] = {0, 9, 0xab, 0xFFFF, 0x1234abcd, 0xffffffffu};
  for (uint32_t v : values)
    for (int width : {4, 8})
      for (bool upper : {false, true}) {
        // printf's width is a minimum, so 0x1234abcd at width 4 would still print eight digits and
        // give no four-digit text to compare with.
        if (width == 4 && v > 0xFFFF) continue;
        char expected[16];
        std::snprintf(expected, sizeof expected, upper ? "%0*X" : "%0*x", width, v);
        char out[16] = {};
        writeHexDigits(out, v, width, upper);
        EXPECT_STREQ(out, expected) << v << " " << width << " " << upper;
      }
}

TEST(TextUtils, PercentsAndRatios) {
  EXPECT_EQ(percent(50, 200), 25);
  EXPECT_EQ(percent(1, 0), 0);
  // 1500000 / 1024 is 1464 and 3000000 / 1024 is 2929, and 146400 / 2929 rounds down to 49 where
  // the exact answer is 50.
  EXPECT_EQ(percent(1500000, 3000000), 49) << "both divided by 1024 first";
  EXPECT_EQ(percentOf(80, 100), 80);
  EXPECT_EQ(percentOf(80, 0), 0);
  EXPECT_EQ(percentOf(80, 50), 40);
  // 2000050 / 100 drops the 50 before multiplying, so the result is 20000 * 50 = 1000000 and not
  // 1000025.
  EXPECT_EQ(percentOf(2000050, 50), 1000000) << "large values divided by 100 first";
  EXPECT_EQ(scaledRatio(3, 4, 100), 75);
  EXPECT_EQ(scaledRatio(3, 0, 100), 0);
  EXPECT_EQ(scaledRatio(2000000000, 1000000000, 10), 20);
  EXPECT_EQ(safeDivide(7, 2), 3);
  EXPECT_EQ(safeDivide(7, 0), 0);
}

TEST(TextUtils, Log2AndMulDiv) {
  // The result is the number of bits the magnitude needs, not the exponent: 255 needs 8, 2 needs
  // 2, and INT32_MIN has the magnitude 2^31, which needs 32.
  struct L {
    int32_t v, bits;
  } logs[] = {{0, 0}, {1, 1}, {-1, 1}, {2, 2}, {0x60000000, 31}, {INT32_MIN, 32}, {255, 8}};
  for (const L& c : logs) EXPECT_EQ(log2(c.v), c.bits) << c.v;

  // The product must be formed in more than 32 bits, as in 100 * 0x40000000 / 0x20000000 = 200. A
  // quotient too large for int32_t becomes the largest value: 0x4000 * 0x40000 is 2^32 and yields
  // 0x7fffffff. A zero divisor gives 0.
  struct M {
    int32_t a, b, c, r;
  } muls[] = {
      {2, 5, 10, 1},
      {0, 0, 0, 0},
      {-1, -1, -1, -1},
      {100, 0x7fffffff, 0x7fffffff, 100},
      {100, 0x40000000, 0x20000000, 200},
      {0x2000, 0x20000, 1, 0x40000000},
      {0x4000, 0x40000, 1, 0x7fffffff},
      {5, 7, 0, 0},
      {1000000, 1000000, 1000000, 1000000},
  };
  for (const M& c : muls) EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

TEST(TextUtils, RandomInRange) {
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    // The bounds are given in reverse on purpose; the range is 3 to 9 either way, which makes the
    // seven values counted below.
    int32_t v = randomInRange(9, 3);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 9);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u) << "every value of the range comes up";
  EXPECT_EQ(randomInRange(4, 4), 4);
  int32_t wide = randomInRange(INT32_MIN, INT32_MAX);
  (void)wide;  // any value is in range; the call must not overflow
}

TEST(TextUtils, ShiftScrambleRoundTrip) {
  const char* key =
      "\xFF"
      "LXSCRAM";
  XString encoded, decoded;
  shiftScramble(encoded, "<html>text</html>", key, false);
  EXPECT_STRNE(encoded, "<html>text</html>");
  // First byte shifted by the key's last char: 'M' (77) mod 17 = 9.
  EXPECT_EQ(static_cast<unsigned char>(encoded.text()[0]), '<' + 9);
  shiftScramble(decoded, encoded, key, true);
  EXPECT_STREQ(decoded, "<html>text</html>");
  XString small(4);
  shiftScramble(small, "abcdef", key, false);
  EXPECT_EQ(small.length(), 3);
}

TEST(TextUtils, ShiftScrambleBytesFollowsTheOffsetWithShortAndLongKeys) {
  std::string text;
  // The bytes lie between 32 and 231, and a shift is at most 16, so the largest result is 247. A
  // zero byte would end the text early where it is passed as a C string.
  for (int i = 0; i < 300; ++i) text += static_cast<char>(32 + i * 7 % 200);  // nothing wraps to 0
  for (const std::string& key : {std::string("\xFF"
                                             "LXSCRAM"),
                                 std::string(70, 'k') + "Zq"}) {
    // Byte i is shifted by key byte (n - 1 - i mod n) mod 17.
    std::string expected = text;
    // The key is read from its end and repeats. For the 8-byte key, byte 13 uses index 8 - 1 - 5 =
    // 2, the 'X' (88), and is shifted by 88 mod 17 = 3. Key bytes count as unsigned, so 0xFF
    // shifts by 255 mod 17 = 0.
    for (size_t i = 0; i < expected.size(); ++i)
      expected[i] = static_cast<char>(static_cast<unsigned char>(expected[i]) +
                                      static_cast<unsigned char>(key[key.size() - 1 - i % key.size()]) % 17);
    std::string pieces = text;
    // Pieces of 13 bytes line up with neither key length (8 and 72), so the result is right only
    // if the offset passed in picks the key position. The last piece is a single byte.
    for (size_t at = 0; at < pieces.size(); at += 13)
      shiftScrambleBytes(reinterpret_cast<uint8_t*>(&pieces[at]), std::min<size_t>(13, pieces.size() - at), key.c_str(),
                         at, false);
    EXPECT_EQ(pieces, expected) << key.size();
    XString whole(400);
    shiftScramble(whole, text.c_str(), key.c_str(), false);
    EXPECT_EQ(std::string(whole.text(), static_cast<size_t>(whole.length())), expected) << key.size();
    // Undoing the shift in one call what was done in pieces shows that the two ways of splitting
    // the data agree.
    shiftScrambleBytes(reinterpret_cast<uint8_t*>(pieces.data()), pieces.size(), key.c_str(), 0, true);
    EXPECT_EQ(pieces, text) << key.size();
  }
}

TEST(TextUtils, MathSelfTestPasses) {
  std::ostringstream out;
  EXPECT_EQ(mathSelfTest(out), 0);
  EXPECT_EQ(out.str(), "Math tests PASSED\n");
}

TEST(TextUtils, AByteSetHoldsTheCharactersGivenButNul) {
  // The cast is needed because 0xE9 does not fit a signed char and braces reject a narrowing
  // constant. The NUL in the list is ignored, so has(0) stays false in the loop below.
  const ByteSet set{'~', '\0', '\x04', static_cast<char>(0xE9), 'a'};
  for (int c = 0; c < 256; ++c) {
    const bool want = c == '~' || c == 4 || c == 0xE9 || c == 'a';
    EXPECT_EQ(set.has(static_cast<char>(c)), want) << c;
  }
}

}  // namespace
