// Device-independent bitmaps made byte by byte for tests of their readers:
// a header of 40 or 12 bytes, a colour table and rows, and the 14-byte file
// header of a ".bmp" file before them; icon files of such pictures. Header
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lxtest {

struct DibSpec {
  int32_t width = 1;
  int32_t height = 1;  // negative: rows from the top
  uint16_t bits = 24;
  bool core = false;         // 12-byte header, three-byte colours
  uint32_t usedColours = 0;  // written into a 40-byte header
  uint32_t compression = 0;
  std::vector<uint32_t> colours = {};  // 0xRRGGBB each
  bool iconMask = false;               // an icon's picture: height doubled, mask rows follow
};

inline void putLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline size_t dibRowBytes(uint32_t bits, int32_t width) {
  return (static_cast<size_t>(bits) * static_cast<size_t>(width) + 31) / 32 * 4;
}

// The DIB with rows of the given bytes (each padded to its stored length),
// listed as stored (from the bottom unless the height is negative); mask
// rows follow for an icon.
inline std::string makeDib(const DibSpec& s, const std::vector<std::string>& rows,
                           const std::vector<std::string>& maskRows = {}) {
  std::string out;
  int32_t storedHeight = s.iconMask ? s.height * 2 : s.height;
  if (s.core) {
    putLe(out, 12, 4);
    putLe(out, static_cast<uint16_t>(s.width), 2);
    putLe(out, static_cast<uint16_t>(storedHeight), 2);
    putLe(out, 1, 2);
    putLe(out, s.bits, 2);
  } else {
    putLe(out, 40, 4);
    putLe(out, static_cast<uint32_t>(s.width), 4);
    putLe(out, static_cast<uint32_t>(storedHeight), 4);
    putLe(out, 1, 2);
    putLe(out, s.bits, 2);
    putLe(out, s.compression, 4);
    putLe(out, 0, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, s.usedColours, 4);
    putLe(out, 0, 4);
  }
  for (uint32_t c : s.colours) {
    putLe(out, c & 0xFF, 1);
    putLe(out, (c >> 8) & 0xFF, 1);
    putLe(out, (c >> 16) & 0xFF, 1);
    if (!s.core) putLe(out, 0, 1);
  }
  size_t rowBytes = dibRowBytes(s.bits, s.width);
  for (std::string row : rows) {
    row.resize(rowBytes, '\0');
    out += row;
  }
  size_t maskBytes = dibRowBytes(1, s.width);
  for (std::string row : maskRows) {
    row.resize(maskBytes, '\0');
    out += row;
  }
  return out;
}

// A ".bmp" file of the DIB: "BM", the file size, 0 and the rows' offset.
inline std::string makeBitmapFile(const DibSpec& s, const std::string& dib) {
  size_t header = s.core ? 12 : 40;
  size_t table = s.colours.size() * (s.core ? 3 : 4);
  std::string out = "BM";
  putLe(out, 14 + dib.size(), 4);
  putLe(out, 0, 4);
  putLe(out, 14 + header + table, 4);
  return out + dib;
}

// One pixel's bytes as a 24-bit row stores it.
inline std::string bgr(uint32_t rgb) {
  return std::string{static_cast<char>(rgb & 0xFF), static_cast<char>((rgb >> 8) & 0xFF),
                     static_cast<char>((rgb >> 16) & 0xFF)};
}

// An opaque 32-bit icon picture of one colour.
inline std::string iconPicture(int32_t side, uint32_t rgb) {
  DibSpec s{.width = side, .height = side, .bits = 32, .iconMask = true};
  std::vector<std::string> rows(static_cast<size_t>(side));
  for (std::string& row : rows)
    for (int32_t x = 0; x < side; ++x) row += bgr(rgb) + "\xFF";
  return makeDib(s, rows, std::vector<std::string>(static_cast<size_t>(side)));
}

struct IconEntry {
  int32_t side;
  std::string bytes;         // the picture
  uint32_t offsetShift = 0;  // moves the stated offset (a damaged entry)
};

// An ".ico" file: its header, one entry each, then the pictures.
inline std::string makeIconFile(const std::vector<IconEntry>& entries) {
  std::string out;
  putLe(out, 0, 2);
  putLe(out, 1, 2);
  putLe(out, entries.size(), 2);
  size_t offset = 6 + 16 * entries.size();
  for (const IconEntry& e : entries) {
    putLe(out, static_cast<uint8_t>(e.side), 1);
    putLe(out, static_cast<uint8_t>(e.side), 1);
    putLe(out, 0, 2);
    putLe(out, 1, 2);
    putLe(out, 32, 2);
    putLe(out, e.bytes.size(), 4);
    putLe(out, offset + e.offsetShift, 4);
    offset += e.bytes.size();
  }
  for (const IconEntry& e : entries) out += e.bytes;
  return out;
}

}  // namespace lxtest
