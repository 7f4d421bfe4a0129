// Engine text that tests derive by the C library's own conversions, not by
// the engine's decoder.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace lxtest {

// The C library's conversion of one code point to Windows-1252: its byte, or
// -1 when the code page has none.
inline int libraryWindows1252(char32_t codePoint) {
  iconv_t cd = iconv_open("CP1252", "UTF-32LE");
  char in[4] = {static_cast<char>(codePoint & 0xFF), static_cast<char>((codePoint >> 8) & 0xFF),
                static_cast<char>((codePoint >> 16) & 0xFF), static_cast<char>(codePoint >> 24)};
  char out[4];
  char* ip = in;
  char* op = out;
  size_t il = sizeof in, ol = sizeof out;
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return r == static_cast<size_t>(-1) || op != out + 1 ? -1 : static_cast<unsigned char>(out[0]);
}

// Valid UTF-8 text as the decoder should give it: each character's
// Windows-1252 byte by the C library, a blank where it has none, nothing for
// the byte-order mark.
inline std::string expectedEngineText(const std::string& utf8) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  std::vector<char> wide(utf8.size() * 4 + 4);
  char* ip = const_cast<char*>(utf8.data());
  char* op = wide.data();
  size_t il = utf8.size(), ol = wide.size();
  EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << "not valid UTF-8";
  iconv_close(cd);
  std::string out;
  for (const char* p = wide.data(); p < op; p += 4) {
    const char32_t cp = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8 |
                        static_cast<unsigned char>(p[2]) << 16 |
                        static_cast<char32_t>(static_cast<unsigned char>(p[3])) << 24;
    if (cp == 0xFEFF) continue;
    const int c = libraryWindows1252(cp);
    out += c < 0 ? ' ' : static_cast<char>(c);
  }
  return out;
}

}  // namespace lxtest
