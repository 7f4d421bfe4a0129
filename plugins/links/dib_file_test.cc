/*
 * Builds small DIBs and bitmap files, runs them through LoadDibFile, DibToBitmap and the header
 * helpers, and compares bytes, pixels and figures. Files go through a temporary folder owned by
 * the fixture. The conversion tests bind first and read the recorded host memory calls to see that
 * the palette's block is taken and given back. A block that DibToBitmap has freed is recognised by
 * its size of 0.
 */
#include "dib_file.h"

#include <gtest/gtest.h>

#include <string>

#include "link_services.h"
#include "link_test_fixture.h"
#include "platform/unicode_text.h"
#include "source/OBJECTS/le_coding.h"
#include "support/dib_builder.h"

namespace {

using lxtest::DibSpec;

const uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGrey = 0x808080;

// A 3 x 2 picture of colour indexes. The rows hold zero bytes, so their strings are made with an
// explicit length.
std::string eightBitDib(bool core) {
  DibSpec s{
      .width = 3, .height = 2, .bits = 8, .core = core, .usedColours = core ? 0u : 3u, .colours = {kRed, kBlue, kGrey}};
  // A 12-byte header has no used-colour count, so 8 bits call for a table of 256 entries.
  if (core) s.colours.resize(256, 0);
  return lxtest::makeDib(s, {std::string("\x00\x01\x02", 3), std::string("\x02\x02\x00", 3)});
}

// Packs a pixel as 0xRRGGBB, the form of the colour constants above.
uint32_t rgb(const lx::RgbaImage& image, int32_t x, int32_t y) {
  const uint8_t* p = image.at(x, y);
  return (uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
}

class DibFile : public LinkTest {
 protected:
  // The temporary UTF-16 text lives until LoadDibFile returns, so its c_str() holds for the call.
  lx::HGLOBAL load(const std::string& name, const std::string& bytes) {
    return LoadDibFile(lx::utf8ToUtf16(dir.write(name, bytes)).c_str());
  }
  lxtest::TempDir dir;
};

TEST_F(DibFile, AFileIsReadWhole) {
  DibSpec s{.width = 2, .height = 2, .bits = 24};
  std::string dib = lxtest::makeDib(s, {lxtest::bgr(1) + lxtest::bgr(2), lxtest::bgr(3) + lxtest::bgr(4)});
  lx::HGLOBAL block = load("good.bmp", lxtest::makeBitmapFile(s, dib));
  ASSERT_NE(block, nullptr);
  // The block must come back unlocked, and its size shows that the 14-byte file header is not part
  // of it.
  EXPECT_EQ(lx::globalLockCount(block), 0u);
  ASSERT_EQ(lx::GlobalSize(block), dib.size());
  auto* bytes = static_cast<const uint8_t*>(lx::GlobalLock(block));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), dib.size()), dib);
  lx::GlobalUnlock(block);
  lx::GlobalFree(block);

  // One pixel of 24 bits gives (24 + 31) / 32 * 4 = 4 bytes, so the smallest header is tried with
  // a padded row.
  DibSpec core{.width = 1, .height = 1, .bits = 24, .core = true};
  lx::HGLOBAL small = load("core.bmp", lxtest::makeBitmapFile(core, lxtest::makeDib(core, {lxtest::bgr(5)})));
  EXPECT_NE(small, nullptr);
  lx::GlobalFree(small);
}

TEST_F(DibFile, EveryHeaderSizeIsCheckedAgainstTheFile) {
  DibSpec s{.width = 4, .height = 4, .bits = 24};
  // A row of 4 pixels at 24 bits takes 12 bytes, so 48 bytes of rows follow the headers. Height 5
  // would need 60.
  std::string good = lxtest::makeBitmapFile(s, lxtest::makeDib(s, std::vector<std::string>(4, std::string(12, 'x'))));
  // Offsets count from the start of the file: 2 is the declared size, 10 the offset of the rows,
  // 14 the info header's size and 14 + 8 its height.
  auto with = [&](size_t at, uint32_t value) {
    std::string b = good;
    lx::putU32(reinterpret_cast<uint8_t*>(b.data()) + at, value);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not \"BM\"", "BA" + good.substr(2)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"declared size past the end", with(2, static_cast<uint32_t>(good.size() + 1))},
      {"rows before the headers", with(10, 13)},
      {"rows past the end", with(10, static_cast<uint32_t>(good.size() + 1))},
      {"info header of 13 bytes", with(14, 13)},
      {"info header past the end", with(14, 1000)},
      {"taller than the file", with(14 + 8, 5)},
      {"only a file header", good.substr(0, 14)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load("bad.bmp", c.bytes), nullptr);
  }
  EXPECT_EQ(LoadDibFile(lx::utf8ToUtf16(dir.file("missing.bmp")).c_str()), nullptr);
  // A folder can be opened for reading, so it is the regular-file test that refuses it.
  EXPECT_EQ(LoadDibFile(lx::utf8ToUtf16(dir.path()).c_str()), nullptr);
}

TEST_F(DibFile, ABitmapIsMadeWithThePaletteOfTheHostsMemory) {
  bind();
  for (bool core : {false, true}) {
    SCOPED_TRACE(core ? "12-byte header" : "40-byte header");
    std::string dib = eightBitDib(core);
    lx::HGLOBAL block = lx::GlobalAlloc(lx::GMEM_MOVEABLE, dib.size());
    dib.copy(static_cast<char*>(lx::GlobalLock(block)), dib.size());
    lx::GlobalUnlock(block);
    // The first pass leaves an allocation on record, so the count is taken afresh before each
    // conversion.
    size_t allocs = manager.calls(kHostMemAlloc).size();
    lx::HBITMAP bitmap = DibToBitmap(block);
    const lx::RgbaImage* image = lx::bitmapImage(bitmap);
    ASSERT_NE(image, nullptr);
    // The first stored row, 0 1 2, is the bottom one and shows at y = 1; the second, 2 2 0, shows
    // at y = 0.
    EXPECT_EQ(rgb(*image, 0, 1), kRed);
    EXPECT_EQ(rgb(*image, 1, 1), kBlue);
    EXPECT_EQ(rgb(*image, 2, 1), kGrey);
    EXPECT_EQ(rgb(*image, 0, 0), kGrey);
    EXPECT_EQ(rgb(*image, 2, 0), kRed);
    EXPECT_EQ(lx::GlobalSize(block), 0u) << "freed with no lock left";

    std::vector<FakeLinkCall> alloc = manager.calls(kHostMemAlloc);
    ASSERT_EQ(alloc.size(), allocs + 1);
    // The palette takes 4 + 4 * 3 = 16 bytes for the long header and 4 + 4 * 256 = 1028 for the
    // short one.
    uint32_t colours = core ? 256 : 3;
    EXPECT_EQ(alloc.back().args[0], 4 + 4 * colours);
    std::vector<FakeLinkCall> freed = manager.calls(kHostMemFree);
    ASSERT_FALSE(freed.empty());
    // The address given back must be the one the allocation answered.
    EXPECT_EQ(freed.back().args[0], alloc.back().answer);
    EXPECT_TRUE(lx::DeleteObject(bitmap));
  }
  EXPECT_EQ(manager.liveBlocks(), 0);
}

TEST_F(DibFile, ALockedDibStaysAndOneThatCannotBeReadGivesNoBitmap) {
  bind();
  std::string dib = eightBitDib(false);
  lx::HGLOBAL block = lx::GlobalAlloc(lx::GMEM_MOVEABLE, dib.size());
  // This lock is kept on purpose: the unlock inside DibToBitmap then leaves a count of 1, and the
  // block is not freed.
  dib.copy(static_cast<char*>(lx::GlobalLock(block)), dib.size());
  lx::HBITMAP bitmap = DibToBitmap(block);
  EXPECT_NE(bitmap, nullptr);
  EXPECT_EQ(lx::globalLockCount(block), 1u) << "the caller's lock remains";
  EXPECT_EQ(lx::GlobalSize(block), dib.size());
  lx::DeleteObject(bitmap);
  lx::GlobalUnlock(block);
  lx::GlobalFree(block);

  // The last row loses its padding byte and its third pixel. Conversion fails, yet the block is
  // freed just as after a success.
  std::string cut = dib.substr(0, dib.size() - 2);
  lx::HGLOBAL damaged = lx::GlobalAlloc(lx::GMEM_MOVEABLE, cut.size());
  cut.copy(static_cast<char*>(lx::GlobalLock(damaged)), cut.size());
  lx::GlobalUnlock(damaged);
  EXPECT_EQ(DibToBitmap(damaged), nullptr);
  EXPECT_EQ(lx::GlobalSize(damaged), 0u);
  EXPECT_EQ(DibToBitmap(damaged), nullptr) << "a freed handle";
}

TEST(DibHelpers, FiguresOfTheHeader) {
  // A used count of 7 replaces the 256 of 8 bits, so the table has 7 * 4 = 28 bytes; after a
  // 12-byte header it has 256 * 3 = 768.
  struct Case {
    DibSpec spec;
    uint32_t colours;
    size_t tableBytes, rowBytes;
  } cases[] = {
      {{.width = 3, .height = 1, .bits = 1}, 2, 8, 4},
      {{.width = 9, .height = 1, .bits = 4}, 16, 64, 8},
      {{.width = 5, .height = 1, .bits = 8}, 256, 1024, 8},
      {{.width = 5, .height = 1, .bits = 8, .usedColours = 7}, 7, 28, 8},
      {{.width = 3, .height = 1, .bits = 24}, 0, 0, 12},
      {{.width = 5, .height = 1, .bits = 32}, 0, 0, 20},
      {{.width = 3, .height = 1, .bits = 8, .core = true}, 256, 768, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec.bits);
    // No rows are needed, since the helpers read the header alone and DibBitsOf only works out an
    // address.
    std::string dib = lxtest::makeDib(c.spec, {});
    const auto* p = reinterpret_cast<const uint8_t*>(dib.data());
    EXPECT_EQ(DibHeaderSize(p), c.spec.core ? 12u : 40u);
    EXPECT_EQ(DibColorCount(p), c.colours);
    EXPECT_EQ(DibColorTableBytes(p), c.tableBytes);
    EXPECT_EQ(DibRowBytes(p), c.rowBytes);
    EXPECT_EQ(DibBitsOf(p), p + DibHeaderSize(p) + c.tableBytes);
  }
}

}  // namespace
