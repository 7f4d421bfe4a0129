// Real picture files for the publisher's tests: a gradient of the wanted
// size written as PPM and saved through the program's imaging kit as JPEG
// or BMP, and the header fields of the files the kit writes. Header only;
// include it from programs that link sitecaster_core.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "publishing/imaging_kit.h"
#include "support/temp_dir.h"

namespace lxtest {

// A width x height picture at path (".jpg" JPEG, ".bmp" BMP, anything
// else the PPM itself); false when the kit cannot make it.
inline bool makePicture(const std::string& path, int32_t width, int32_t height) {
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      ppm += static_cast<char>(x * 255 / (width > 1 ? width - 1 : 1));
      ppm += static_cast<char>(y * 255 / (height > 1 ? height - 1 : 1));
      ppm += static_cast<char>(128);
    }
  const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
  const bool convert = ext == ".jpg" || ext == ".bmp";
  const std::string raw = convert ? path + ".ppm" : path;
  FILE* f = std::fopen(raw.c_str(), "wb");
  if (!f) return false;
  std::fwrite(ppm.data(), 1, ppm.size(), f);
  std::fclose(f);
  if (!convert) return true;
  ImagingKit& kit = DefaultImagingKit();
  std::unique_ptr<KitPicture> picture = kit.Load(raw);
  std::remove(raw.c_str());
  return picture && kit.Save(*picture, path, ext == ".jpg" ? PictureFormat::Jpeg : PictureFormat::Bmp);
}

inline uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

struct BmpHeader {
  bool valid = false;
  uint32_t headerSize = 0;
  int32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0;
};

inline BmpHeader readBmpHeader(const std::string& bytes) {
  BmpHeader h;
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return h;
  h.valid = true;
  h.headerSize = le32(bytes, 14);
  h.width = static_cast<int32_t>(le32(bytes, 18));
  h.height = static_cast<int32_t>(le32(bytes, 22));
  h.bitsPerPixel = static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
  return h;
}

struct JpegFrame {
  bool valid = false;
  int32_t width = 0, height = 0;
  int32_t components = 0;  // 3 for 24-bit colour
  int32_t precision = 0;   // bits per component
};

// The first start-of-frame segment of a JPEG file.
inline JpegFrame readJpegFrame(const std::string& bytes) {
  JpegFrame f;
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
    return f;
  size_t at = 2;
  while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
    const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
    const size_t length = static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC3 && at + 10 <= bytes.size()) {
      f.valid = true;
      f.precision = static_cast<unsigned char>(bytes[at + 4]);
      f.height = static_cast<unsigned char>(bytes[at + 5]) << 8 | static_cast<unsigned char>(bytes[at + 6]);
      f.width = static_cast<unsigned char>(bytes[at + 7]) << 8 | static_cast<unsigned char>(bytes[at + 8]);
      f.components = static_cast<unsigned char>(bytes[at + 9]);
      return f;
    }
    at += 2 + length;
  }
  return f;
}

}  // namespace lxtest
