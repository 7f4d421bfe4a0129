/*
 * Checks the bitmap decoders on DIBs that makeDib assembles in memory from a header spec and rows
 * in stored order. The first test compares decoded pixels with expected colours written as
 * 0xRRGGBB, for each bit count read and both row orders. The second feeds damaged or unsupported
 * data and expects a refusal. The third covers icons, whose transparency comes from a mask or from
 * the fourth byte of 32-bit pixels.
 */
#include "platform/dib_image.h"

#include <gtest/gtest.h>

#include "support/dib_builder.h"

namespace {

using lxtest::bgr;
using lxtest::DibSpec;
using lxtest::makeDib;

// Packs the first three bytes of a pixel, red first, as 0xRRGGBB; alpha is left out, so the tests
// check it separately.
uint32_t rgbAt(const lx::RgbaImage& image, int32_t x, int32_t y) {
  const uint8_t* p = image.at(x, y);
  return (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
}

bool decodes(const std::string& dib, lx::RgbaImage* out) {
  return lx::dibToRgba(reinterpret_cast<const uint8_t*>(dib.data()), dib.size(), out);
}

// Unless the height is negative, the first string in rows is the bottom row. In the 1-bit case
// 0xA0 is 101 in its top three bits, giving b, a, b at the bottom, and 0x40 is 010, giving a, b, a
// at the top. The 16-bit pixel is 0x7C1F: red and blue full at 31, green 0, hence 0xFF00FF.
TEST(DibImage, ReadsEveryBitCountThatItReads) {
  const uint32_t a = 0x102030, b = 0xA0B0C0, c = 0x00FF7F;
  struct Case {
    const char* what;
    DibSpec spec;
    std::vector<std::string> rows;  // as stored
    std::vector<uint32_t> top, bottom;
  } cases[] = {
      {"1 bit", {.width = 3, .height = 2, .bits = 1, .colours = {a, b}}, {"\xA0", "\x40"}, {a, b, a}, {b, a, b}},
      {"4 bits, 3 colours used",
       {.width = 3, .height = 2, .bits = 4, .usedColours = 3, .colours = {a, b, c}},
       {"\x01\x20", "\x21\x00"},
       {c, b, a},
       {a, b, c}},
      {"8 bits, 3 colours used",
       {.width = 2, .height = 2, .bits = 8, .usedColours = 3, .colours = {a, b, c}},
       {std::string("\x02\x00", 2), "\x01\x02"},
       {b, c},
       {c, a}},
      {"1 bit, 12-byte header",
       {.width = 2, .height = 1, .bits = 1, .core = true, .colours = {a, b}},
       {"\x80"},
       {b, a},
       {b, a}},
      {"16 bits", {.width = 1, .height = 1, .bits = 16}, {std::string("\x1F\x7C", 2)}, {0xFF00FF}, {0xFF00FF}},
      {"24 bits", {.width = 2, .height = 2, .bits = 24}, {bgr(a) + bgr(b), bgr(c) + bgr(a)}, {c, a}, {a, b}},
      {"32 bits", {.width = 1, .height = 1, .bits = 32}, {bgr(b) + "\x7F"}, {b}, {b}},
      {"rows from the top", {.width = 2, .height = -2, .bits = 24}, {bgr(a) + bgr(b), bgr(c) + bgr(a)}, {a, b}, {c, a}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    lx::RgbaImage image;
    ASSERT_TRUE(decodes(makeDib(t.spec, t.rows), &image));
    // A negative height only marks the row order; the decoded image must report it as positive.
    int32_t h = t.spec.height < 0 ? -t.spec.height : t.spec.height;
    ASSERT_EQ(image.width, t.spec.width);
    ASSERT_EQ(image.height, h);
    for (int32_t x = 0; x < image.width; ++x) {
      // No case is taller than two rows, so the first and last row cover the whole picture.
      EXPECT_EQ(rgbAt(image, x, 0), t.top[x]) << x;
      EXPECT_EQ(rgbAt(image, x, h - 1), t.bottom[x]) << x;
      EXPECT_EQ(image.at(x, 0)[3], 255);
    }
  }
}

TEST(DibImage, RefusesWhatDoesNotFitOrIsNotRead) {
  // Two 24-bit pixels take 6 bytes, padded to 8. Cutting the last byte of good therefore removes
  // only padding, and the rows must still count as short.
  DibSpec plain{.width = 2, .height = 2, .bits = 24};
  std::string good = makeDib(plain, {bgr(1) + bgr(2), bgr(3) + bgr(4)});
  // At 4 bytes an entry this table's size does not fit in 32 bits, so a product that wrapped could
  // pass for a smaller one.
  DibSpec manyColours{.bits = 8, .usedColours = 0xFFFFFFF0u, .colours = {1}};
  DibSpec compressed{.width = 2, .height = 2, .bits = 8, .usedColours = 1, .compression = 1, .colours = {1}};
  DibSpec noWidth{.width = 0, .height = 2, .bits = 24};
  DibSpec bits2{.width = 2, .height = 2, .bits = 2, .colours = {1, 2, 3, 4}};
  struct Case {
    const char* what;
    std::string dib;
  } cases[] = {
      {"rows cut short", good.substr(0, good.size() - 1)},
      {"header cut short", good.substr(0, 30)},
      {"colour table past the end", makeDib(manyColours, {"\x00"})},
      {"compressed rows", makeDib(compressed, {"\x00\x00", "\x00\x00"})},
      {"no width", makeDib(noWidth, {"", ""})},
      {"2 bits", makeDib(bits2, {"\x00", "\x00"})},
      {"20-byte header", std::string("\x14\x00\x00\x00", 4) + good.substr(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lx::RgbaImage image;
    EXPECT_FALSE(decodes(c.dib, &image));
  }
  // The unaltered bitmap decodes, so the refusals of its cut or patched copies come from the
  // change made to them.
  lx::RgbaImage image;
  EXPECT_TRUE(decodes(good, &image));
}

TEST(DibImage, IconPicturesTakeTheirTransparencyFromTheMaskOrTheAlpha) {
  DibSpec masked{.width = 2, .height = 1, .bits = 24, .iconMask = true};
  // Mask byte 0x40 is 01 in its top two bits: pixel 0 stays opaque, pixel 1 becomes transparent.
  std::string dib = makeDib(masked, {bgr(0x112233) + bgr(0x445566)}, {"\x40"});
  lx::RgbaImage image;
  ASSERT_TRUE(lx::iconDibToRgba(reinterpret_cast<const uint8_t*>(dib.data()), dib.size(), &image));
  ASSERT_EQ(image.height, 1);
  EXPECT_EQ(rgbAt(image, 0, 0), 0x112233u);
  EXPECT_EQ(image.at(0, 0)[3], 255);
  EXPECT_EQ(image.at(1, 0)[3], 0);

  DibSpec alpha{.width = 1, .height = 1, .bits = 32, .iconMask = true};
  // The mask bit is set for the only pixel, yet alpha 0x40 must win over it.
  dib = makeDib(alpha, {bgr(0x010203) + "\x40"}, {"\x80"});
  ASSERT_TRUE(lx::iconDibToRgba(reinterpret_cast<const uint8_t*>(dib.data()), dib.size(), &image));
  EXPECT_EQ(image.at(0, 0)[3], 0x40) << "32 bits keep their own alpha";

  // The colour row is whole here, but an icon's mask counts towards the bytes required.
  std::string noMask = makeDib(masked, {bgr(1) + bgr(2)});
  EXPECT_FALSE(lx::iconDibToRgba(reinterpret_cast<const uint8_t*>(noMask.data()), noMask.size(), &image));
}

}  // namespace
