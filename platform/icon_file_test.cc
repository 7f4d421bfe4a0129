/*
 * Writes small icon files to a temporary folder and checks which picture is loaded, by its width
 * and its first red byte.
 */
#include "platform/icon_file.h"

#include <gtest/gtest.h>

#include "support/dib_builder.h"
#include "support/temp_dir.h"

namespace {

using lxtest::iconPicture;
using lxtest::makeIconFile;

int32_t widthLoaded(const std::string& path, int32_t size, uint8_t* red = nullptr) {
  lx::HICON icon = lx::loadIconFile(path, size);
  // A failed load gives a null icon, which has no picture, so the answer is 0.
  const lx::RgbaImage* image = lx::iconImage(icon);
  if (!image) return 0;
  int32_t w = image->width;
  if (red) *red = image->pixels[0];
  lx::DestroyIcon(icon);
  return w;
}

TEST(IconFile, TheEntryThatSuitsTheSizeIsRead) {
  lxtest::TempDir dir;
  std::string path =
      dir.write("two.ico", makeIconFile({{16, iconPicture(16, 0x100000)}, {32, iconPicture(32, 0x200000)}}));
  uint8_t red = 0;
  EXPECT_EQ(widthLoaded(path, 16, &red), 16);
  // The picture's colour was 0x100000, whose top byte is red.
  EXPECT_EQ(red, 0x10);
  EXPECT_EQ(widthLoaded(path, 32, &red), 32);
  EXPECT_EQ(red, 0x20);
  // With no 24 in the file the smallest larger picture wins; for 48 nothing is large enough, so
  // the largest does.
  EXPECT_EQ(widthLoaded(path, 24), 32);
  EXPECT_EQ(widthLoaded(path, 48), 32);
}

TEST(IconFile, DamagedEntriesAreSkippedAndOtherFilesRefused) {
  lxtest::TempDir dir;
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(40, '\0');
  std::string skipped =
      dir.write("skipped.ico", makeIconFile({{16, iconPicture(16, 1), 100000}, {48, png}, {32, iconPicture(32, 2)}}));
  EXPECT_EQ(widthLoaded(skipped, 16), 32) << "only the readable entry";
  std::string none = dir.write("none.ico", makeIconFile({{16, iconPicture(16, 1).substr(0, 50)}}));
  EXPECT_EQ(widthLoaded(none, 16), 0);
  // "BM" makes the first u16 nonzero, which the header check refuses.
  std::string notIcon = dir.write("bitmap.ico", "BM" + std::string(60, '\0'));
  EXPECT_EQ(widthLoaded(notIcon, 16), 0);
  // Twelve bytes hold the 6-byte header but not the 16-byte entry it announces.
  std::string shortList = makeIconFile({{16, iconPicture(16, 1)}}).substr(0, 12);
  EXPECT_EQ(widthLoaded(dir.write("short.ico", shortList), 16), 0);
  EXPECT_EQ(widthLoaded(dir.file("missing.ico"), 16), 0);
}

}  // namespace
