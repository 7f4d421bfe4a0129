// Icons and bitmaps held by handle, as the host's code holds them. Each is an
// RGBA picture behind a handle of its own; a handle is checked against the
// set of live ones, so a destroyed or foreign handle is refused, never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lx {

// Rows from the top, four bytes a pixel: red, green, blue, alpha.
struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4 bytes

  RgbaImage() = default;
  RgbaImage(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* at(int32_t x, int32_t y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* at(int32_t x, int32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

struct GdiObject;
using HICON = GdiObject*;
using HBITMAP = GdiObject*;

// Null for an image without pixels or whose pixels do not match its size.
HICON createIcon(RgbaImage image);
HBITMAP createBitmap(RgbaImage image);

// False for a handle that is not a live object of the kind.
bool DestroyIcon(HICON icon);
bool DeleteObject(HBITMAP bitmap);

// The picture of a live icon or bitmap; null for any other handle.
const RgbaImage* iconImage(HICON icon);
const RgbaImage* bitmapImage(HBITMAP bitmap);

// Icons and bitmaps not yet destroyed (tests look for leaks with it).
size_t liveGdiObjects();

// Whether a picture candidate pixels wide suits size better than one current
// pixels wide (current 0: none yet): the size itself, else the smallest
// larger, else the largest.
bool suitsSizeBetter(int32_t candidate, int32_t current, int32_t size);

// The picture scaled down to width x height: each pixel is the average of the
// source pixels it covers, weighted by their alpha. REQUIRES: 0 < width <=
// image.width and 0 < height <= image.height.
RgbaImage scaleImageDown(const RgbaImage& image, int32_t width, int32_t height);

}  // namespace lx
