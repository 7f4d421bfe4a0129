/*
 * Turns an uncompressed bitmap held in memory into RGBA pixels with the top row first.
 * readDibLayout reads the header, works out where the colour table and rows lie and checks them
 * against the length; decode then walks the pixels. Plain bitmaps and icons share this path, and a
 * flag adds the icon's transparency mask.
 */
#include "platform/dib_image.h"

#include "source/OBJECTS/le_coding.h"

namespace lx {
namespace {

constexpr int32_t kMaxSide = 32767;

// Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// units, 12 bytes.
size_t rowBytesOf(uint32_t bits, int32_t width) {
  return (static_cast<size_t>(bits) * static_cast<size_t>(width) + 31) / 32 * 4;
}

bool decode(const uint8_t* dib, size_t length, bool icon, RgbaImage* out) {
  DibLayout l;
  // The layout is proved to fit length here, which is why the loops below read without further
  // bounds tests.
  if (!out || !readDibLayout(dib, length, icon, &l)) return false;
  const uint8_t* colours = dib + l.headerSize;
  const uint8_t* rows = dib + l.pixelOffset;
  // An icon's mask follows its colour rows and has its own row size, one bit per pixel.
  const uint8_t* mask = rows + l.rowBytes * static_cast<size_t>(l.height);
  size_t maskBytes = rowBytesOf(1, l.width);
  RgbaImage image(l.width, l.height);
  for (int32_t y = 0; y < l.height; ++y) {
    // Rows are normally stored bottom first: with height 4, output row 0 is stored row 3.
    size_t stored = static_cast<size_t>(l.topDown ? y : l.height - 1 - y);
    const uint8_t* row = rows + stored * l.rowBytes;
    for (int32_t x = 0; x < l.width; ++x) {
      uint8_t* q = image.at(x, y);
      uint8_t blue = 0, green = 0, red = 0, alpha = 255;
      switch (l.bitCount) {
        case 1:
        case 4:
        case 8: {
          size_t bit = static_cast<size_t>(x) * l.bitCount;
          // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, bit is 12, so byte
          // 1 is shifted by 0 and its low half is the index.
          uint32_t index = (row[bit / 8] >> (8 - l.bitCount - bit % 8)) & ((1u << l.bitCount) - 1);
          // An index past a short colour table leaves the pixel black.
          if (index < l.colourCount) {
            const uint8_t* c = colours + static_cast<size_t>(index) * l.colourBytes;
            blue = c[0];
            green = c[1];
            red = c[2];
          }
          break;
        }
        case 16: {
          uint16_t v = getU16(row + 2 * static_cast<size_t>(x));
          // Five bits per colour are scaled to the full range: 31 gives 255, 16 gives 131.
          red = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
          green = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
          blue = static_cast<uint8_t>((v & 31) * 255 / 31);
          break;
        }
        default: {  // 24 and 32
          const uint8_t* p = row + static_cast<size_t>(x) * (l.bitCount / 8);
          blue = p[0];
          green = p[1];
          red = p[2];
          if (icon && l.bitCount == 32) alpha = p[3];
        }
      }
      if (icon && l.bitCount != 32) {
        const uint8_t* m = mask + stored * maskBytes;
        // A set mask bit makes the pixel transparent. Icons of 32 bits take their own alpha byte
        // and ignore the mask.
        if ((m[x / 8] >> (7 - x % 8)) & 1) alpha = 0;
      }
      q[0] = red;
      q[1] = green;
      q[2] = blue;
      q[3] = alpha;
    }
  }
  *out = std::move(image);
  return true;
}

}  // namespace

bool readDibLayout(const uint8_t* dib, size_t length, bool icon, DibLayout* out) {
  // Four bytes are enough to read the header size; each branch then tests for its whole header.
  if (!dib || !out || length < 4) return false;
  DibLayout l;
  l.headerSize = getU32(dib);
  if (l.headerSize == kDibCoreHeader) {
    if (length < kDibCoreHeader) return false;
    l.width = getU16(dib + 4);
    l.height = getU16(dib + 6);
    l.planes = getU16(dib + 8);
    l.bitCount = getU16(dib + 10);
    l.colourBytes = 3;
    l.colourCount = l.bitCount <= 8 ? 1u << l.bitCount : 0;
  } else if (l.headerSize == kDibInfoHeader) {
    if (length < kDibInfoHeader) return false;
    l.width = getI32(dib + 4);
    int32_t h = getI32(dib + 8);
    // This value has no positive counterpart in 32 bits, so negating it would overflow.
    if (h == INT32_MIN) return false;
    // A negative height means that the top row is stored first.
    l.topDown = h < 0;
    l.height = h < 0 ? -h : h;
    l.planes = getU16(dib + 12);
    l.bitCount = getU16(dib + 14);
    l.compression = getU32(dib + 16);
    uint32_t used = getU32(dib + 32);
    l.colourBytes = 4;
    // A zero count means the full table for the depth, 256 entries for 8 bits. A count given with
    // deeper pixels still moves the pixel data back.
    l.colourCount = used ? used : (l.bitCount <= 8 ? 1u << l.bitCount : 0);
  } else {
    return false;
  }
  if (l.compression != 0) return false;
  if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 16 && l.bitCount != 24 && l.bitCount != 32)
    return false;
  if (icon) {
    if (l.topDown || l.height % 2) return false;
    // An icon's header counts the colour rows and the mask rows together: 64 for an icon 32 pixels
    // high.
    l.height /= 2;
  }
  if (l.width <= 0 || l.height <= 0 || l.width > kMaxSide || l.height > kMaxSide) return false;
  if (l.colourCount > 4096) return false;
  l.rowBytes = rowBytesOf(l.bitCount, l.width);
  l.pixelOffset = l.headerSize + static_cast<size_t>(l.colourCount) * l.colourBytes;
  l.pixelBytes = l.rowBytes * static_cast<size_t>(l.height);
  if (icon) l.pixelBytes += rowBytesOf(1, l.width) * static_cast<size_t>(l.height);
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
  // overflow.
  if (l.pixelOffset > length || l.pixelBytes > length - l.pixelOffset) return false;
  *out = l;
  return true;
}

// Every pixel comes out opaque; the fourth byte of a 32-bit pixel is not used.
bool dibToRgba(const uint8_t* dib, size_t length, RgbaImage* out) { return decode(dib, length, false, out); }

bool iconDibToRgba(const uint8_t* dib, size_t length, RgbaImage* out) { return decode(dib, length, true, out); }

}  // namespace lx
