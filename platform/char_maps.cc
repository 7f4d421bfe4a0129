#include "platform/char_maps.h"

namespace lx {
namespace {

// Code page 437 bytes 128-255 as Windows-1252 bytes.
constexpr unsigned char kOem437ToAnsi[128] = {
    // 0x80: C cedilla, u umlaut, e acute, a circumflex, a umlaut, a grave,
    // a ring, c cedilla, e circumflex, e umlaut, e grave, i umlaut,
    // i circumflex, i grave, A umlaut, A ring
    0xC7,
    0xFC,
    0xE9,
    0xE2,
    0xE4,
    0xE0,
    0xE5,
    0xE7,
    0xEA,
    0xEB,
    0xE8,
    0xEF,
    0xEE,
    0xEC,
    0xC4,
    0xC5,
    // 0x90: E acute, ae, AE, o circumflex, o umlaut, o grave, u circumflex,
    // u grave, y umlaut, O umlaut, U umlaut, cent, pound, yen, peseta, florin
    0xC9,
    0xE6,
    0xC6,
    0xF4,
    0xF6,
    0xF2,
    0xFB,
    0xF9,
    0xFF,
    0xD6,
    0xDC,
    0xA2,
    0xA3,
    0xA5,
    'P',
    0x83,
    // 0xA0: a acute, i acute, o acute, u acute, n tilde, N tilde, ordinals,
    // inverted question mark, reversed not, not, one half, one quarter,
    // inverted exclamation mark, angle quotes
    0xE1,
    0xED,
    0xF3,
    0xFA,
    0xF1,
    0xD1,
    0xAA,
    0xBA,
    0xBF,
    0xAC,
    0xAC,
    0xBD,
    0xBC,
    0xA1,
    0xAB,
    0xBB,
    // 0xB0: shades, then box drawing
    '#',
    '#',
    '#',
    '|',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '|',
    '+',
    '+',
    '+',
    '+',
    '+',
    // 0xC0: box drawing; 0xC4 single and 0xCD double horizontal lines
    '+',
    '+',
    '+',
    '+',
    '-',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '=',
    '+',
    '+',
    // 0xD0: box drawing, then blocks
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '+',
    '#',
    '#',
    '#',
    '#',
    '#',
    // 0xE0: alpha, sharp s, Gamma, pi, Sigma, sigma, micro, tau, Phi, Theta,
    // Omega, delta, infinity, phi, epsilon, intersection
    'a',
    0xDF,
    'G',
    'p',
    'S',
    's',
    0xB5,
    't',
    'F',
    'T',
    'O',
    'd',
    '8',
    'f',
    'e',
    'n',
    // 0xF0: identical to, plus-minus, greater or equal, less or equal,
    // integral halves, division, almost equal, degree, bullet operator,
    // middle dot, square root, superscript n, superscript two, square,
    // no-break space
    '=',
    0xB1,
    '>',
    '<',
    '(',
    ')',
    0xF7,
    '~',
    0xB0,
    0xB7,
    0xB7,
    'v',
    'n',
    0xB2,
    '#',
    0xA0,
};

// Code points of the Windows-1252 bytes 0x80-0x9F; the rest of the code
// page is Latin-1. The undefined bytes keep their own value.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct Tables {
  unsigned char upper[256];
  unsigned char lower[256];
  unsigned char plain[256];  // without accents

  constexpr Tables() : upper(), lower(), plain() {
    for (int i = 0; i < 256; ++i) {
      upper[i] = lower[i] = plain[i] = static_cast<unsigned char>(i);
    }
    auto pair = [this](int up, int low) {
      upper[low] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c) {
      if (c != 0xD7) pair(c, c + 32);  // 0xD7 times, 0xF7 division
    }
    pair(0x8A, 0x9A);  // S caron
    pair(0x8C, 0x9C);  // OE
    pair(0x8E, 0x9E);  // Z caron
    pair(0x9F, 0xFF);  // Y umlaut

    auto strip = [this](int from, int to, char base) {
      for (int c = from; c <= to; ++c) plain[c] = static_cast<unsigned char>(base);
    };
    strip(0xC0, 0xC5, 'A');
    strip(0xC7, 0xC7, 'C');
    strip(0xC8, 0xCB, 'E');
    strip(0xCC, 0xCF, 'I');
    strip(0xD0, 0xD0, 'D');
    strip(0xD1, 0xD1, 'N');
    strip(0xD2, 0xD6, 'O');
    strip(0xD8, 0xD8, 'O');
    strip(0xD9, 0xDC, 'U');
    strip(0xDD, 0xDD, 'Y');
    strip(0xE0, 0xE5, 'a');
    strip(0xE7, 0xE7, 'c');
    strip(0xE8, 0xEB, 'e');
    strip(0xEC, 0xEF, 'i');
    strip(0xF0, 0xF0, 'd');
    strip(0xF1, 0xF1, 'n');
    strip(0xF2, 0xF6, 'o');
    strip(0xF8, 0xF8, 'o');
    strip(0xF9, 0xFC, 'u');
    strip(0xFD, 0xFD, 'y');
    strip(0xFF, 0xFF, 'y');
    strip(0x9F, 0x9F, 'Y');
    strip(0x8A, 0x8A, 'S');
    strip(0x9A, 0x9A, 's');
    strip(0x8E, 0x8E, 'Z');
    strip(0x9E, 0x9E, 'z');
  }
};

constexpr Tables kTables;

}  // namespace

void charUpperBuff(char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    text[i] = static_cast<char>(kTables.upper[static_cast<unsigned char>(text[i])]);
  }
}

void charLowerBuff(char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    text[i] = static_cast<char>(kTables.lower[static_cast<unsigned char>(text[i])]);
  }
}

void oemToCharBuff(const char* src, char* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    dst[i] = static_cast<char>(c < 128 ? c : kOem437ToAnsi[c - 128]);
  }
}

unsigned char unaccentChar(unsigned char c) { return kTables.plain[c]; }

uint32_t windows1252ToCodePoint(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : c; }

int codePointToWindows1252(uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
  for (int i = 0; i < 32; ++i)
    if (kWindows1252High[i] == codePoint) return 0x80 + i;
  return -1;
}

namespace {

// The one loop of both UTF-16 forms; unit(i) reads code unit i.
template <typename Unit>
size_t utf16ToCodePage(size_t n, char* dst, Unit unit) {
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) ++i;  // no code point above U+FFFF is in the code page
      dst[out++] = '?';
      continue;
    }
    const int c = codePointToWindows1252(u);
    dst[out++] = c < 0 ? '?' : static_cast<char>(c);
  }
  return out;
}

}  // namespace

size_t utf16leToWindows1252(const uint8_t* src, size_t n, char* dst) {
  return utf16ToCodePage(n, dst, [src](size_t i) { return static_cast<uint32_t>(src[2 * i] | (src[2 * i + 1] << 8)); });
}

size_t utf16ToWindows1252(const char16_t* src, size_t n, char* dst) {
  return utf16ToCodePage(n, dst, [src](size_t i) { return static_cast<uint32_t>(src[i]); });
}

void windows1252ToUtf16(const char* src, size_t n, char16_t* dst) {
  for (size_t i = 0; i < n; ++i)
    dst[i] = static_cast<char16_t>(windows1252ToCodePoint(static_cast<unsigned char>(src[i])));
}

}  // namespace lx
