// Byte-exact writers of small word-processor files for tests: Word for DOS
// and Write, Works, and a simple (single-run) Word 6 file.
// Header only.
#pragma once

#include <cstdint>
#include <string>

#include "support/office_builders.h"

namespace lxtest {

inline void putBytesAt(std::string& s, size_t at, const std::string& bytes) { s.replace(at, bytes.size(), bytes); }

// Word for DOS (windows false) or Write: the 128-byte header, the text,
// then formatting bytes that are not text.
inline std::string dosWordFile(const std::string& text, bool windows) {
  std::string s(128, '\0');
  putBytesAt(s, 0, std::string("\x31\xBE\x00\x00\x00\xAB", 6));
  putBytesAt(s, 14, le32(128 + static_cast<uint32_t>(text.size())));
  putBytesAt(s, 96, le16(windows ? 1 : 0));
  return s + text +
         std::string(
             "\x80\x00\x00\x00"
             "formatting",
             14);
}

// Works: first byte 6 for Windows text, the text at start, then property
// bytes.
inline std::string worksFile(const std::string& text, uint8_t first, uint32_t start = 256) {
  std::string s(start, '\0');
  s[0] = static_cast<char>(first);
  s[1] = '\xFE';
  s[2] = '\x01';
  putBytesAt(s, 34, le32(start));
  putBytesAt(s, 38, le32(start + static_cast<uint32_t>(text.size())));
  return s + text + "property bytes";
}

// A Word 1.x, 2.x or 6.x file (by its identifier) with its text in one
// run at textAt; flags as the file information holds them.
inline std::string simpleWordFile(const std::string& text, uint16_t id = 0xA5DC, uint16_t flags = 0,
                                  uint32_t textAt = 1024) {
  std::string s(textAt, '\0');
  putBytesAt(s, 0, le16(id));
  putBytesAt(s, 10, le16(flags));
  putBytesAt(s, 24, le32(textAt));
  putBytesAt(s, 28, le32(textAt + static_cast<uint32_t>(text.size())));
  putBytesAt(s, 52, le32(static_cast<uint32_t>(text.size())));
  return s + text + "trailing bytes";
}

}  // namespace lxtest
