/*
 * Converts between UTF-8, UTF-16 and little-endian bytes, and maps or compares letters without
 * regard to case. Conversions decode one code point at a time with nextUtf8 or nextUtf16 and
 * encode it with the matching append function; case mapping slips in between the two. Malformed
 * input becomes U+FFFD instead of failing, and the decoders always advance, so the loops end. Case
 * rules are fixed ranges and do not depend on the locale.
 */
#include "platform/unicode_text.h"

namespace lx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one character of UTF-8 at text[*pos] and moves past it.
char32_t nextUtf8(std::string_view text, size_t* pos) {
  // char may be signed; without the cast, bytes from 0x80 up would compare as negative.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(*pos);
  // Moving past the lead byte first means that an error consumes exactly one byte.
  ++*pos;
  if (c < 0x80) return c;
  int more;
  char32_t cp;
  char32_t least;
  // C0 and C1 are left out because they could only start overlong forms. least is the smallest
  // value that needs this many bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1, cp = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2, cp = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3, cp = c & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  // A separate index leaves *pos behind the lead byte on failure: in E2 82 41 the first two bytes
  // are each replaced and the "A" survives.
  size_t p = *pos;
  for (int i = 0; i < more; ++i, ++p) {
    if (p >= text.size() || (byte(p) & 0xC0) != 0x80) return kReplacement;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    cp = (cp << 6) | (byte(p) & 0x3F);
  }
  // Rejects overlong forms such as E0 80 80, values above the Unicode range and encoded surrogates
  // such as ED A0 80.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  *pos = p;
  return cp;
}

char32_t nextUtf16(std::u16string_view text, size_t* pos) {
  // *pos must be inside the text; the callers' loops check this.
  char32_t u = text[(*pos)++];
  if (u >= 0xD800 && u <= 0xDBFF && *pos < text.size()) {
    char32_t low = text[*pos];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++*pos;
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  // A surrogate without its partner is replaced alone; the unit after it is still to be read.
  if (u >= 0xD800 && u <= 0xDFFF) return kReplacement;
  return u;
}

void appendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // 0x20AC takes this branch and becomes E2 82 AC.
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void appendUtf16(std::u16string* out, char32_t cp) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    // The remaining 20 bits are split in halves: 0x1F600 leaves 0xF600, which gives D83D and DE00.
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Latin Extended-A pairs its letters upper then lower, except in the runs
// U+0139-U+0148 and U+0179-U+017E, which start with a lower-case odd code.
bool isOddUpperRun(char32_t c) { return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E); }

// Folds and compares as it decodes, so no copies are made. The order is that of the upper-cased
// code points, and when one text runs out first, the longer one is greater.
template <typename Next, typename Text>
int compareFolded(Text a, Text b, Next next) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t x = upperCaseChar(next(a, &i));
    char32_t y = upperCaseChar(next(b, &j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) appendUtf8(&out, nextUtf16(text, &i));
  return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, since a character never takes more UTF-16 units than UTF-8 bytes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) appendUtf16(&out, nextUtf8(text, &i));
  return out;
}

// Units are written as they are, low byte first on any host, so unpaired surrogates survive the
// round trip.
std::string utf16ToLeBytes(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

std::u16string utf16FromLeBytes(std::string_view bytes) {
  // An odd last byte is dropped by the division.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return units;
}

char32_t upperCaseChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xB5) return c;
  // The micro sign's capital is the Greek letter at U+039C.
  if (c == 0xB5) return 0x39C;
  // U+00F7 is the division sign, which sits among the letters but has no case.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Dotless i and long s share the capitals of plain i and s, so lowerCaseChar cannot bring them
    // back.
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
    // In these runs the capital has the odd code, so 0x13A gives 0x139; elsewhere it has the even
    // one, and 0x101 gives 0x100.
    if (isOddUpperRun(c)) return (c & 1) ? c : c - 1;
    return (c & 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
  // Final sigma takes the same capital as 0x3C3, so the two compare as equal.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  // This row lies 80 from its capitals, not 32: 0x451 gives 0x401.
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

char32_t lowerCaseChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  // U+00D7 is the multiplication sign and stays as it is.
  if (c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (isOddUpperRun(c)) return (c & 1) ? c + 1 : c;
    return (c & 1) ? c : c + 1;
  }
  // U+03A2 is an unassigned gap in the Greek capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

std::u16string upperCaseText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // One character always maps to one character, so a sharp s stays instead of becoming "SS".
  for (size_t i = 0; i < text.size();) appendUtf16(&out, upperCaseChar(nextUtf16(text, &i)));
  return out;
}

std::u16string lowerCaseText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) appendUtf16(&out, lowerCaseChar(nextUtf16(text, &i)));
  return out;
}

int compareNoCase(std::string_view a, std::string_view b) { return compareFolded(a, b, nextUtf8); }

int compareNoCase(std::u16string_view a, std::u16string_view b) { return compareFolded(a, b, nextUtf16); }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  // Cutting the text to the prefix's length in units works because the case mappings never change
  // how many units a character takes.
  return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace lx
