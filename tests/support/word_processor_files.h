// Byte builders of the older word-processor files that no program on the
// build machine writes: WordStar 5, WordStar 2000, Multimate and Ami Pro.
// Header only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace lxtest
