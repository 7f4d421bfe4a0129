// Packed device-independent bitmaps, as ".bmp" files hold them after their
// 14-byte file header and as icon files hold each picture:
//
//   header   12 bytes: u32 size, u16 width, u16 height, u16 planes, u16 bits
//            40 bytes: u32 size, i32 width, i32 height (negative: rows from
//            the top), u16 planes, u16 bits, u32 compression (0: none),
//            u32 image bytes, i32 x and y pixels per metre, u32 colours used,
//            u32 colours important
//   colours  for 8 bits or fewer: "colours used" entries, else 2 to the bits;
//            blue, green, red (12-byte header) or blue, green, red, 0
//   rows     from the bottom unless the height is negative, each padded to a
//            multiple of 4 bytes; an icon's picture has twice its height: the
//            colour rows, then as many 1-bit rows of its transparency mask
//
// Little-endian throughout. Read here: 1, 4, 8, 16 (5-5-5), 24 and 32 bits
// without compression.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi_objects.h"

namespace lx {

constexpr uint32_t kDibCoreHeader = 12;
constexpr uint32_t kDibInfoHeader = 40;

struct DibLayout {
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;    // of the picture (an icon's without its mask)
  bool topDown = false;  // rows stored from the top
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t colourCount = 0;  // entries of the colour table
  uint32_t colourBytes = 0;  // bytes of one entry: 3 or 4
  size_t rowBytes = 0;       // bytes of one stored row
  size_t pixelOffset = 0;    // where the rows begin
  size_t pixelBytes = 0;     // bytes of the colour rows (and an icon's mask)
};

// The layout of a DIB of length bytes: false for a header other than 12 or
// 40 bytes, compression, a bit count not read here, a size of 0 or beyond
// 32767, or a colour table or rows that do not lie within length.
bool readDibLayout(const uint8_t* dib, size_t length, bool icon, DibLayout* out);

// The picture of a DIB; every pixel opaque (32 bits: the fourth byte is not
// used). False when readDibLayout refuses it.
bool dibToRgba(const uint8_t* dib, size_t length, RgbaImage* out);

// The picture of an icon's DIB: 32 bits take their alpha from the fourth
// byte, others are transparent where the mask has a 1.
bool iconDibToRgba(const uint8_t* dib, size_t length, RgbaImage* out);

}  // namespace lx
