// Byte builders of the older word-processor files that no program on the
// build machine writes: WordStar 5, WordStar 2000, Multimate, Ami Pro, Word
// for DOS and Write, Works, and a simple (single-run) Word 1.x to 6.x file.
// Header only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/office_builders.h"

namespace lxtest {

// A WordStar version-5 function: 1D, i16 L, the sub-type and L - 1 bytes.
inline std::string wordStarFunction(int type, const std::string& body) {
  const int length = static_cast<int>(body.size()) + 1;
  std::string f = "\x1D";
  f += static_cast<char>(length & 0xFF);
  f += static_cast<char>((length >> 8) & 0xFF);
  f += static_cast<char>(type);
  return f + body;
}

// A WordStar note function (type 3 footnote, 4 endnote): 5 bytes, the text
// and 5 more; its text ends L - 5 bytes after the sub-type.
inline std::string wordStarNote(int type, const std::string& text) {
  return wordStarFunction(type, std::string(5, '\x01') + text + std::string(4, '\x02')) + '\x02';
}

// The version-5 header (a function of length 125, sub-type 0), then body.
inline std::string wordStar5(const std::string& body) {
  return std::string("\x1D\x7D\x00\x00", 4) + std::string(124, '\0') + body;
}

// A WordStar 2000 code: 7F c data c 7F.
inline std::string ws2000Code(int c, const std::string& data = "") {
  const std::string code(1, static_cast<char>(c));
  return "\x7F" + code + data + code + "\x7F";
}

// The WordStar 2000 header code, then body.
inline std::string ws2000(const std::string& body) { return ws2000Code(0x20, "WS2000\xFF") + body; }

// A Multimate file put together block by block (512 bytes each).
class MultimateFile {
 public:
  static constexpr size_t kBlock = 512;

  explicit MultimateFile(bool wordLinks = true) : wordLinks_(wordLinks) {}

  // Text block b: its link, then text (cut at the block's end).
  MultimateFile& block(int b, int link, const std::string& text) {
    blocks_[b] = {link, text};
    return *this;
  }
  // The first block of each page, in the page table.
  MultimateFile& pages(const std::vector<int>& firstBlocks) {
    pages_ = firstBlocks;
    return *this;
  }
  // The texts at 404 and 412 of block 0.
  MultimateFile& id(const std::string& at404, const std::string& at412) {
    id404_ = at404;
    id412_ = at412;
    return *this;
  }
  MultimateFile& byte510(int v) {
    byte510_ = v;
    return *this;
  }

  std::string bytes() const {
    int last = 1;
    for (const auto& [b, content] : blocks_) last = std::max(last, b);
    std::string out((static_cast<size_t>(last) + 1) * kBlock, '\0');
    out.replace(404, id404_.size(), id404_);
    out.replace(412, id412_.size(), id412_);
    out[510] = static_cast<char>(byte510_);
    out[511] = wordLinks_ ? 4 : 0;
    for (size_t p = 0; p < pages_.size(); ++p) {
      if (wordLinks_) {
        out[kBlock + 2 * p] = static_cast<char>(pages_[p] & 0xFF);
        out[kBlock + 2 * p + 1] = static_cast<char>(pages_[p] >> 8);
      } else {
        out[kBlock + p] = static_cast<char>(pages_[p]);
      }
    }
    for (const auto& [b, content] : blocks_) {
      const size_t at = static_cast<size_t>(b) * kBlock;
      out[at] = static_cast<char>(content.first & 0xFF);
      out[at + 1] = wordLinks_ ? static_cast<char>(content.first >> 8) : '\x55';  // a byte link's second byte
      const std::string text = content.second.substr(0, kBlock - 2);
      out.replace(at + 2, text.size(), text);
    }
    return out;
  }

 private:
  bool wordLinks_;
  std::map<int, std::pair<int, std::string>> blocks_;
  std::vector<int> pages_;
  std::string id404_ = "\\AB";
  std::string id412_ = "\\CD";
  int byte510_ = 1;
};

// An Ami Pro file: a version, a style, the given table sections, then the
// document text.
inline std::string amiPro(const std::string& text, const std::string& tables = "") {
  return std::string("[ver]\r\n\t4\r\n[sty]\r\n\tBody Text\r\n") + tables + "[edoc]\r\n" + text;
}

// An Ami Pro table section: rows, columns, then its cells' texts.
inline std::string amiProTable(int rows, int columns, const std::vector<std::string>& cells) {
  std::string t = "[tbl]\r\n\t" + std::to_string(rows) + "\t" + std::to_string(columns) + "\t0\r\n[data]\r\n";
  for (const std::string& c : cells) t += c + ">\r\n";
  return t + "[etbl]\r\n";
}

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
