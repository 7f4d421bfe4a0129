/*
 * Tests the handle rules and the scaling arithmetic. Pictures are built by hand so that the
 * expected averages can be worked out on paper.
 */
#include "platform/gdi_objects.h"

#include <gtest/gtest.h>

namespace {

lx::RgbaImage filled(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  lx::RgbaImage image(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = image.at(x, y);
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  return image;
}

TEST(GdiObjects, HandlesAreRefusedOnceDestroyedAndByTheOtherKind) {
  // Counted relative to the start, so objects left by other tests do not matter.
  size_t before = lx::liveGdiObjects();
  lx::HICON icon = lx::createIcon(filled(2, 3, 1, 2, 3, 4));
  lx::HBITMAP bitmap = lx::createBitmap(filled(1, 1, 9, 9, 9, 255));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(lx::liveGdiObjects(), before + 2);
  ASSERT_NE(lx::iconImage(icon), nullptr);
  EXPECT_EQ(lx::iconImage(icon)->width, 2);
  EXPECT_EQ(lx::iconImage(icon)->height, 3);
  EXPECT_EQ(lx::bitmapImage(icon), nullptr);
  EXPECT_EQ(lx::iconImage(bitmap), nullptr);
  // Both handle names are the same pointer type, so this compiles and only the kind check at run
  // time refuses it.
  EXPECT_FALSE(lx::DeleteObject(icon));
  EXPECT_FALSE(lx::DestroyIcon(bitmap));
  EXPECT_TRUE(lx::DestroyIcon(icon));
  EXPECT_FALSE(lx::DestroyIcon(icon));
  EXPECT_EQ(lx::iconImage(icon), nullptr);
  EXPECT_TRUE(lx::DeleteObject(bitmap));
  EXPECT_EQ(lx::liveGdiObjects(), before);

  lx::RgbaImage wrong(2, 2);
  // Leaves 15 bytes where a 2 by 2 picture needs 16.
  wrong.pixels.pop_back();
  EXPECT_EQ(lx::createIcon(wrong), nullptr);
  EXPECT_EQ(lx::createBitmap(lx::RgbaImage()), nullptr);
}

TEST(GdiObjects, ScalingDownAveragesByAlpha) {
  // Left column opaque red, right column transparent (its colour must not
  // darken the result).
  lx::RgbaImage image(2, 2);
  for (int32_t y = 0; y < 2; ++y) {
    uint8_t* red = image.at(0, y);
    red[0] = 200, red[3] = 255;
    uint8_t* clear = image.at(1, y);
    // Green 250 with alpha still 0: a plain average would let it show.
    clear[1] = 250;
  }
  lx::RgbaImage one = lx::scaleImageDown(image, 1, 1);
  ASSERT_EQ(one.width, 1);
  const uint8_t* p = one.at(0, 0);
  EXPECT_EQ(p[0], 200);
  EXPECT_EQ(p[1], 0);
  // Two of four pixels are opaque: (510 + 2) / 4 = 128. Red is 2 x 200 x 255 / 510 = 200.
  EXPECT_EQ(p[3], 128);

  // Only the height shrinks, so each column is averaged by itself.
  lx::RgbaImage column = lx::scaleImageDown(image, 2, 1);
  EXPECT_EQ(column.at(0, 0)[3], 255);
  EXPECT_EQ(column.at(1, 0)[3], 0);

  // 48 to 16: each pixel of the result covers three by three.
  lx::RgbaImage big = filled(48, 48, 10, 20, 30, 255);
  // Only the last column differs, so it reaches only the last column of the result, which covers
  // source columns 45 to 47.
  for (int32_t y = 0; y < 48; ++y) big.at(47, y)[0] = 250;
  lx::RgbaImage small = lx::scaleImageDown(big, 16, 16);
  EXPECT_EQ(small.at(0, 0)[0], 10);
  EXPECT_EQ(small.at(15, 15)[0], (10 + 10 + 250 + 1) / 3);
}

}  // namespace
