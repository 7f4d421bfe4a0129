/*
 * Checks the text conversions and the caseless comparison against fixed pairs of UTF-8 and UTF-16
 * text. Valid text goes through both converters and must match its partner each way, while broken
 * text must turn into U+FFFD. Names are compared once as UTF-8 and once converted to UTF-16, and
 * both must order alike.
 */
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeText, Utf8AndUtf16ConvertBothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // Literals are split after a hex escape because the escape takes in as many hex digits as
  // follow: \x9F before an e would be read as \x9Fe.
  const Case cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       u"Gr\u00FC\u00DF"
       "e"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lx::utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(lx::utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(UnicodeText, LittleEndianBytesOfUnits) {
  // U+20AC is stored low byte first, AC 20. The length 4 is given because the zero byte after A
  // would otherwise end the text early.
  EXPECT_EQ(lx::utf16ToLeBytes(u"A\u20AC"), std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(lx::utf16FromLeBytes(std::string("A\0\xAC\x20", 4)), u"A\u20AC");
  EXPECT_EQ(lx::utf16FromLeBytes(std::string("A\0B", 3)), u"A");  // the odd byte is no unit
}

TEST(UnicodeText, BrokenSequencesBecomeReplacementCharacters) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  };
  // A broken sequence is replaced byte by byte, not as a whole: E2 82 cut short gives two U+FFFD,
  // the three bytes of a surrogate give three.
  const Case cases[] = {
      {"lone continuation",
       "a\x80"
       "b",
       u"a\uFFFD"
       "b"},
      {"cut short", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"Windows-1252 byte", "caf\xE9", u"caf\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(lx::utf8ToUtf16(c.utf8), c.utf16) << c.what;
  EXPECT_EQ(lx::utf16ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(lx::utf16ToUtf8(u"x" + std::u16string(1, u'\xDC00')), "x\xEF\xBF\xBD");
}

TEST(UnicodeText, NamesCompareWithoutRegardToCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"Quillmark", "QUILLMARK", 0},
      {"\xC3\xA9"
       "cole",
       "\xC3\x89"
       "COLE",
       0},  // e acute
      {"\xC5\x82"
       "\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       0},                                          // Polish letters
      {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", 0},  // Greek
      {"\xD0\xB6", "\xD0\x96", 0},                  // Cyrillic
      {"Z", "_", -1},                               // upper-cased, '_' sorts after the letters
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"b", "A", 1},
  };
  for (const Case& c : cases) {
    int r = lx::compareNoCase(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    int w = lx::compareNoCase(lx::utf8ToUtf16(c.a), lx::utf8ToUtf16(c.b));
    EXPECT_EQ((w > 0) - (w < 0), c.sign) << c.a << " " << c.b;
  }
  EXPECT_TRUE(lx::startsWithNoCase(u"quillmark desktop", u"QuillMark"));
  EXPECT_FALSE(lx::startsWithNoCase(u"MyQuillmark", u"Quillmark"));
  EXPECT_FALSE(lx::startsWithNoCase(u"Quill", u"Quillmark"));
  EXPECT_EQ(lx::lowerCaseText(u".TIFF \u00C9\u0141"), u".tiff \u00E9\u0142");
  EXPECT_EQ(lx::upperCaseText(u"stra\u00DFe"),
            u"STRA\u00DF"
            "E");  // sharp s has no single upper form
}

}  // namespace
