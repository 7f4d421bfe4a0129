#include "platform/icon_file.h"

#include <gtest/gtest.h>

#include "support/dib_builder.h"
#include "support/temp_dir.h"

namespace {

using lxtest::DibSpec;
using lxtest::putLe;

// A 32-bit icon picture of one colour.
std::string picture(int32_t side, uint32_t rgb) {
  DibSpec s{.width = side, .height = side, .bits = 32, .iconMask = true};
  std::vector<std::string> rows(static_cast<size_t>(side));
  for (std::string& row : rows)
    for (int32_t x = 0; x < side; ++x) row += lxtest::bgr(rgb) + "\xFF";
  return lxtest::makeDib(s, rows, std::vector<std::string>(static_cast<size_t>(side)));
}

struct Entry {
  int32_t side;
  std::string bytes;
  uint32_t offsetShift = 0;  // moves the stated offset (a damaged entry)
};

std::string iconFile(const std::vector<Entry>& entries) {
  std::string out;
  putLe(out, 0, 2);
  putLe(out, 1, 2);
  putLe(out, entries.size(), 2);
  size_t offset = 6 + 16 * entries.size();
  for (const Entry& e : entries) {
    putLe(out, static_cast<uint8_t>(e.side), 1);
    putLe(out, static_cast<uint8_t>(e.side), 1);
    putLe(out, 0, 2);
    putLe(out, 1, 2);
    putLe(out, 32, 2);
    putLe(out, e.bytes.size(), 4);
    putLe(out, offset + e.offsetShift, 4);
    offset += e.bytes.size();
  }
  for (const Entry& e : entries) out += e.bytes;
  return out;
}

int32_t widthLoaded(const std::string& path, int32_t size, uint8_t* red = nullptr) {
  lx::HICON icon = lx::loadIconFile(path, size);
  const lx::RgbaImage* image = lx::iconImage(icon);
  if (!image) return 0;
  int32_t w = image->width;
  if (red) *red = image->pixels[0];
  lx::DestroyIcon(icon);
  return w;
}

TEST(IconFile, TheEntryThatSuitsTheSizeIsRead) {
  lxtest::TempDir dir;
  std::string path = dir.write("two.ico", iconFile({{16, picture(16, 0x100000)}, {32, picture(32, 0x200000)}}));
  uint8_t red = 0;
  EXPECT_EQ(widthLoaded(path, 16, &red), 16);
  EXPECT_EQ(red, 0x10);
  EXPECT_EQ(widthLoaded(path, 32, &red), 32);
  EXPECT_EQ(red, 0x20);
  EXPECT_EQ(widthLoaded(path, 24), 32);
  EXPECT_EQ(widthLoaded(path, 48), 32);
}

TEST(IconFile, DamagedEntriesAreSkippedAndOtherFilesRefused) {
  lxtest::TempDir dir;
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(40, '\0');
  std::string skipped = dir.write("skipped.ico", iconFile({{16, picture(16, 1), 100000}, {48, png}, {32, picture(32, 2)}}));
  EXPECT_EQ(widthLoaded(skipped, 16), 32) << "only the readable entry";
  std::string none = dir.write("none.ico", iconFile({{16, picture(16, 1).substr(0, 50)}}));
  EXPECT_EQ(widthLoaded(none, 16), 0);
  std::string notIcon = dir.write("bitmap.ico", "BM" + std::string(60, '\0'));
  EXPECT_EQ(widthLoaded(notIcon, 16), 0);
  std::string shortList = iconFile({{16, picture(16, 1)}}).substr(0, 12);
  EXPECT_EQ(widthLoaded(dir.write("short.ico", shortList), 16), 0);
  EXPECT_EQ(widthLoaded(dir.file("missing.ico"), 16), 0);
}

}  // namespace
