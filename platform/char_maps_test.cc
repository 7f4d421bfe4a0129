#include "platform/char_maps.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::string upper(std::string s) {
  lx::charUpperBuff(s.data(), s.size());
  return s;
}
std::string lower(std::string s) {
  lx::charLowerBuff(s.data(), s.size());
  return s;
}

TEST(CharMaps, CaseOfAsciiAndWindows1252Letters) {
  EXPECT_EQ(upper("abc xyz 09!"), "ABC XYZ 09!");
  EXPECT_EQ(lower("ABC XYZ 09!"), "abc xyz 09!");
  // e acute / E acute, o umlaut / O umlaut, thorn / THORN.
  EXPECT_EQ(upper("\xE9\xF6\xFE"), "\xC9\xD6\xDE");
  EXPECT_EQ(lower("\xC9\xD6\xDE"), "\xE9\xF6\xFE");
  // s caron, oe, z caron, y umlaut live below 0xC0.
  EXPECT_EQ(upper("\x9A\x9C\x9E\xFF"), "\x8A\x8C\x8E\x9F");
  EXPECT_EQ(lower("\x8A\x8C\x8E\x9F"), "\x9A\x9C\x9E\xFF");
}

TEST(CharMaps, BytesWithoutCaseStay) {
  // times and division signs, sharp s, micro, florin, control bytes.
  const std::string fixed = "\xD7\xF7\xDF\xB5\x83\x01\x7F";
  EXPECT_EQ(upper(fixed), fixed);
  EXPECT_EQ(lower(fixed), fixed);
}

TEST(CharMaps, CaseMapsAreInverseOnLetters) {
  for (int c = 0; c < 256; ++c) {
    char up = static_cast<char>(c);
    lx::charUpperBuff(&up, 1);
    if (static_cast<unsigned char>(up) != c) {
      char back = up;
      lx::charLowerBuff(&back, 1);
      EXPECT_EQ(static_cast<unsigned char>(back), c) << "code " << c;
    }
  }
}

TEST(CharMaps, Oem437ToWindows1252) {
  struct Case {
    unsigned char oem;
    unsigned char ansi;
  } cases[] = {
      {'A', 'A'},   {0x0A, 0x0A}, {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x8E, 0xC4}, {0x99, 0xD6}, {0x9A, 0xDC},
      {0x9C, 0xA3}, {0x9F, 0x83}, {0xA4, 0xF1}, {0xA5, 0xD1}, {0xAB, 0xBD}, {0xB3, '|'},  {0xC4, '-'},  {0xC5, '+'},
      {0xCD, '='},  {0xE1, 0xDF}, {0xE6, 0xB5}, {0xF8, 0xB0}, {0xFD, 0xB2}, {0xFF, 0xA0},
  };
  for (const Case& c : cases) {
    char in = static_cast<char>(c.oem), out = 0;
    lx::oemToCharBuff(&in, &out, 1);
    EXPECT_EQ(static_cast<unsigned char>(out), c.ansi) << "oem " << int(c.oem);
  }
  std::string text = "\x84\x94\x81";  // a, o, u umlaut in place
  lx::oemToCharBuff(text.data(), text.data(), text.size());
  EXPECT_EQ(text, "\xE4\xF6\xFC");
}

TEST(CharMaps, Unaccent) {
  EXPECT_EQ(lx::unaccentChar(0xE9), 'e');
  EXPECT_EQ(lx::unaccentChar(0xC5), 'A');
  EXPECT_EQ(lx::unaccentChar(0xF1), 'n');
  EXPECT_EQ(lx::unaccentChar(0x8A), 'S');
  EXPECT_EQ(lx::unaccentChar(0xFF), 'y');
  EXPECT_EQ(lx::unaccentChar(0xE6), 0xE6);  // ae has no single base letter
  EXPECT_EQ(lx::unaccentChar('q'), 'q');
  EXPECT_EQ(lx::unaccentChar(0xD7), 0xD7);  // times sign
}

// The C library's code point of a Windows-1252 byte; -1 when it has none.
int32_t libraryCodePoint(unsigned char c) {
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  char in = static_cast<char>(c);
  unsigned char out[4];
  char* ip = &in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || ol != 0) return -1;
  return out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
}

TEST(CharMaps, Windows1252CodePointsBothWays) {
  for (int c = 0; c < 256; ++c) {
    const int32_t expected = libraryCodePoint(static_cast<unsigned char>(c));
    const uint32_t got = lx::windows1252ToCodePoint(static_cast<unsigned char>(c));
    if (expected < 0) {
      EXPECT_EQ(got, static_cast<uint32_t>(c)) << "undefined byte " << c;  // kept as its C1 control
    } else {
      EXPECT_EQ(got, static_cast<uint32_t>(expected)) << "byte " << c;
    }
    EXPECT_EQ(lx::codePointToWindows1252(got), c) << "byte " << c;
  }
  // Code points the code page lacks, as far as the library says.
  int lacking = 0;
  for (uint32_t cp = 0x80; cp < 0x2200; ++cp) {
    bool inCodePage = false;
    for (int c = 0x80; c < 256 && !inCodePage; ++c)
      inCodePage = lx::windows1252ToCodePoint(static_cast<unsigned char>(c)) == cp;
    if (inCodePage) continue;
    EXPECT_EQ(lx::codePointToWindows1252(cp), -1) << std::hex << cp;
    ++lacking;
  }
  EXPECT_GT(lacking, 8000);
  EXPECT_EQ(lx::codePointToWindows1252(0x41C), -1);     // Cyrillic capital em
  EXPECT_EQ(lx::codePointToWindows1252(0x1F600), -1);   // an emoji
  EXPECT_EQ(lx::codePointToWindows1252(0x20AC), 0x80);  // euro
}

// UTF-16 text goes through the code point table: what the code page lacks
// is '?', never the unit's low byte.
TEST(CharMaps, Utf16ToWindows1252) {
  const std::u16string text = u"caf\u00e9 \u2019 \u03a9 \U0001F600!";
  std::string bytes;
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  std::string out(text.size(), '\0');
  out.resize(lx::utf16leToWindows1252(reinterpret_cast<const uint8_t*>(bytes.data()), text.size(), out.data()));
  const int quote = lx::codePointToWindows1252(0x2019);
  std::string expected = "caf\xE9 ";
  expected += quote < 0 ? '?' : static_cast<char>(quote);
  expected += " ? ?!";
  EXPECT_EQ(out, expected);
  EXPECT_NE(out[5], '\x19');
}

}  // namespace
