/*
 * Tests the HD Photo filter object through its public calls, with real files in a temporary
 * directory. Reading tests have the codec's own tool encode a known picture, then open it with
 * SetFile and compare what GetPageInfo, LoadPage and LoadLine deliver with the source. Saving
 * tests go through StartSave, then SaveHeader and SaveLine or a single Save, and read the result
 * back with a second object or with the tool. Lossless files must match byte for byte, lossy ones
 * within kLossyTolerance.
 */
#include "plugins/photocodec/wmphoto_api.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "plugins/photocodec/photo_test_support.h"
#include "support/temp_dir.h"

namespace {

using lxtest::Picture;

// Reads every line of page 0 through the line interface.
std::vector<uint8_t> readAllLines(CWMPhotoAPI& api, const IF_PageInfo& info) {
  // Widened to size_t before the multiplication, so the product is not computed in 32 bits. Lines
  // come from wherever the object's line position stands, so callers use this before any LoadLine
  // of their own.
  std::vector<uint8_t> out(static_cast<size_t>(info.bytesPerLine) * info.height);
  for (int32_t y = 0; y < info.height; ++y) {
    if (api.LoadLine(out.data() + static_cast<size_t>(y) * info.bytesPerLine) != IF_OK) return {};
  }
  return out;
}

class PhotoFile : public ::testing::Test {
 protected:
  // An HD Photo file of a gradient, made by the codec's own encoder.
  std::string encoded(const Picture& p, const std::string& name, bool viaBmp, const std::string& quality = "") {
    std::string source = dir.file(name + (viaBmp ? ".bmp" : ".ppm"));
    if (viaBmp)
      lxtest::writeBmp(source, p, 3780);  // 96.01 dots per inch
    else
      lxtest::writePpm(source, p);
    std::string out = dir.file(name + ".wdp");
    EXPECT_TRUE(lxtest::encodeWithTool(source, out, quality)) << source;
    return out;
  }

  lxtest::TempDir dir;
};

TEST(LineGeometry, BytesPerLineFollowsTheDepth) {
  struct Case {
    int32_t width;
    uint32_t bits;
    bool halved;
    uint32_t realBits;
    int32_t expected;
  } cases[] = {
      {100, 1, false, 0, 13},  // bits packed
      {8, 1, false, 0, 1},
      {10, 24, false, 0, 30},
      {10, 12, false, 0, 20},   // whole bytes a pixel
      {10, 48, true, 12, 30},   // half of 6 bytes a pixel
      {10, 80, true, 80, 100},  // never below the real bits
      {0, 24, false, 0, 0},
      {-5, 24, false, 0, 0},
      {10, 0, false, 0, 0},
      {INT32_MAX, 24, false, 0, 0},  // does not fit an int32
      {715827882, 24, false, 0, 2147483646},
  };
  // Traced: 100 pixels of 1 bit give (100 + 7) / 8 = 13. At 80 bits halved, 10 pixels would take
  // 50 bytes, but 80 real bits a pixel keep them at 100; at 48 bits halved the 12 real bits need
  // only 15, so the half, 30, stands. 715827882 x 3 is 2147483646, one below INT32_MAX, so no
  // wider 24-bit line fits.
  for (const Case& c : cases) {
    EXPECT_EQ(lx::lineBytes(c.width, c.bits, c.halved, c.realBits), c.expected) << c.width << " x " << c.bits;
  }
}

TEST(LineGeometry, ImageSizeIsComputedWithoutOverflow) {
  EXPECT_EQ(lx::imageBytes(300, 100), 30000);
  EXPECT_EQ(lx::imageBytes(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(lx::imageBytes(65536, 32768), -1);    // 2^31: wraps in 32 bits
  EXPECT_EQ(lx::imageBytes(300000, 100000), -1);  // absurd
  EXPECT_EQ(lx::imageBytes(0, 10), -1);
  EXPECT_EQ(lx::imageBytes(10, -1), -1);
}

TEST(WMPhotoObject, IdsGrowByOne) {
  // Constructed left to right, so b takes the id after a's. The first id is only bounded below,
  // because earlier tests in the same process may have used some.
  CWMPhotoAPI a, b;
  EXPECT_GE(a.id(), 1);
  EXPECT_EQ(b.id(), a.id() + 1);
  char desc[32];
  // The filling makes an overrun visible: the 19 characters and the terminating zero take bytes 0
  // to 19, so byte 20 must still hold its 'x'.
  std::memset(desc, 'x', sizeof desc);
  EXPECT_EQ(a.GetFileTypeDesc(desc), IF_OK);
  EXPECT_STREQ(desc, "Windows Media Photo");
  EXPECT_EQ(desc[20], 'x');  // exactly 20 bytes copied
  EXPECT_EQ(a.GetPalette(nullptr), IF_NO_PALETTE);
}

TEST_F(PhotoFile, OpensAndReadsEveryLineOfARealFile) {
  // Neither side is a multiple of 16, the side of an HD Photo macroblock, so the last blocks are
  // only partly filled. A line of 111 bytes also shows that lines are not padded.
  Picture src = lxtest::gradientPicture(37, 23);
  std::string path = encoded(src, "rgb", false);
  CWMPhotoAPI api;
  ASSERT_EQ(api.SetFile(path.c_str()), IF_OK);
  int32_t pages = 0;
  ASSERT_EQ(api.GetPageCount(&pages), IF_OK);
  EXPECT_EQ(pages, 1);
  IF_PageInfo info{};
  // Set to a wrong value first, to show that GetPageInfo writes the field instead of leaving it as
  // found.
  info.reserved = 77;
  ASSERT_EQ(api.GetPageInfo(0, &info), IF_OK);
  EXPECT_EQ(info.width, 37);
  EXPECT_EQ(info.height, 23);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.bytesPerLine, 37 * 3);
  EXPECT_EQ(info.reserved, 0);
  std::vector<uint8_t> lines = readAllLines(api, info);
  ASSERT_EQ(lines.size(), src.rgb.size());
  EXPECT_EQ(lxtest::maxDifference(lines.data(), src.rgb.data(), lines.size()), 0);  // lossless
  std::vector<uint8_t> more(info.bytesPerLine);
  EXPECT_EQ(api.LoadLine(more.data()), IF_LINE_PAST_END);
}

TEST_F(PhotoFile, BgrFileIsHandedOutAsRgbWithItsResolution) {
  Picture src = lxtest::gradientPicture(40, 18);
  std::string path = encoded(src, "bgr", true, "0.9");
  CWMPhotoAPI api;
  ASSERT_EQ(api.SetFile(path.c_str()), IF_OK);
  IF_PageInfo info{};
  uint8_t* pixels = nullptr;
  int32_t size = 0;
  ASSERT_EQ(api.LoadPage(0, &info, &pixels, &size), IF_OK);
  EXPECT_EQ(info.bytesPerLine, 3 * 40);
  EXPECT_EQ(info.bitsPerPixel, 24);
  // 3780 dots per metre x 0.0254 = 96.012, reported as the whole number 96.
  EXPECT_EQ(info.xResolution, 96);
  EXPECT_EQ(info.yResolution, 96);
  ASSERT_EQ(size, 3 * 40 * 18);
  ASSERT_NE(pixels, nullptr);
  EXPECT_LE(lxtest::maxDifference(pixels, src.rgb.data(), src.rgb.size()), lxtest::kLossyTolerance);
  // LoadPage leaves the line interface at the top line. The comparison is exact although the file
  // is lossy, because both ways must deliver the same decoded pixels.
  std::vector<uint8_t> lines = readAllLines(api, info);
  ASSERT_EQ(lines.size(), src.rgb.size());
  EXPECT_EQ(std::memcmp(lines.data(), pixels, lines.size()), 0);
}

// Writes a picture through SaveLine in the host's order: the bottom row first.
int32_t saveByLines(CWMPhotoAPI& api, const IF_PageInfo& info, const std::vector<uint8_t>& topDown) {
  // SaveHeader has to succeed first: it fixes the page's size and with it how many lines are due.
  int32_t rc = api.SaveHeader(&info);
  if (rc != IF_OK) return rc;
  for (int32_t n = 0; n < info.height; ++n) {
    // With a height of 29, n = 0 hands over row 28 and n = 28 hands over row 0. That last call
    // also encodes the page, so its result covers the writing.
    rc = api.SaveLine(topDown.data() + static_cast<size_t>(info.height - 1 - n) * info.bytesPerLine);
    if (rc != IF_OK) return rc;
  }
  return IF_OK;
}

// The two resolutions differ so that swapping them would show. Nothing is checked here, which lets
// the refusal test build impossible pages.
IF_PageInfo rgbPage(int32_t width, int32_t height) {
  IF_PageInfo info{};
  info.width = width;
  info.height = height;
  info.xResolution = 150;
  info.yResolution = 300;
  info.bytesPerLine = width * 3;
  info.bitsPerPixel = 24;
  return info;
}

TEST_F(PhotoFile, LoadPageTwiceGivesThePageAgain) {
  Picture src = lxtest::gradientPicture(33, 40);
  std::string path = encoded(src, "twice", true);
  CWMPhotoAPI api;
  ASSERT_EQ(api.SetFile(path.c_str()), IF_OK);
  IF_PageInfo info{};
  uint8_t* pixels = nullptr;
  ASSERT_EQ(api.LoadPage(0, &info, &pixels, nullptr), IF_OK);
  // Copied, because the second LoadPage may replace the memory that pixels points to.
  std::vector<uint8_t> first(pixels, pixels + src.rgb.size());
  EXPECT_EQ(lxtest::maxDifference(first.data(), src.rgb.data(), first.size()), 0);
  ASSERT_EQ(api.LoadPage(0, &info, &pixels, nullptr), IF_OK);
  EXPECT_EQ(std::memcmp(first.data(), pixels, first.size()), 0);
  EXPECT_EQ(api.GetPageInfo(1, &info), IF_ERROR);  // one page only
  EXPECT_EQ(api.GetPageInfo(-1, &info), IF_ERROR);
  EXPECT_EQ(api.LoadPage(1, &info, &pixels, nullptr), IF_ERROR);
}

TEST_F(PhotoFile, RefusesFilesItCannotRead) {
  std::string text = dir.write("text.wdp", std::string(4000, 'x'));
  // Built with an explicit length of 8, since the literal contains zero bytes and would otherwise
  // end after the star. It is the start of a little-endian TIFF file, whose first two letters an
  // HD Photo file shares.
  std::string tiffLike = dir.write("tiff.wdp", std::string("II*\0\x08\0\0\0", 8) + std::string(200, '\0'));
  std::string rightName = encoded(lxtest::gradientPicture(16, 16), "good", false);
  std::string wrongName = dir.file("good.png");
  std::filesystem::copy_file(rightName, wrongName);
  struct Case {
    std::string path;
    int32_t expected;
  } cases[] = {
      {text, IF_ERROR},
      {tiffLike, IF_ERROR},
      {wrongName, IF_ERROR},  // the codec is chosen by the extension
      {dir.file("missing.wdp"), IF_CANNOT_OPEN},
      {dir.file("noextension"), IF_ERROR},
  };
  // The path without an extension names no file either, yet expects IF_ERROR and not
  // IF_CANNOT_OPEN: the name is judged before the file is opened.
  for (const Case& c : cases) {
    CWMPhotoAPI api;
    EXPECT_EQ(api.SetFile(c.path.c_str()), c.expected) << c.path;
    int32_t pages = -5;
    EXPECT_EQ(api.GetPageCount(&pages), IF_ERROR) << c.path;
    IF_PageInfo info{};
    EXPECT_EQ(api.GetPageInfo(0, &info), IF_ERROR) << c.path;
    uint8_t line[64];
    EXPECT_NE(api.LoadLine(line), IF_OK) << c.path;
  }
}

// Lines of a format with alpha carry the alpha the file holds, kept in its
// own coded plane or with the picture. The encoder writes a separate plane
// with the file's length as its byte count; such files are read too.
TEST_F(PhotoFile, AlphaIsReadWithThePicture) {
  Picture src = lxtest::gradientPicture(40, 36);
  // Wraps at 8 bits: the corner x = 39, y = 35 gives 269, stored as 13. The check below uses the
  // same function, so the wrapped values agree.
  auto alpha = [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 6 + y); };
  std::string bmp = dir.file("alpha.bmp");
  lxtest::writeBmp(bmp, src, 3780, alpha);
  for (const char* mode : {"2", "3"}) {  // separate, interleaved
    std::string path = dir.file(std::string("alpha") + mode + ".wdp");
    ASSERT_TRUE(lxtest::encodeWithTool(bmp, path, "", {"-c", "22", "-a", mode}));
    CWMPhotoAPI api;
    ASSERT_EQ(api.SetFile(path.c_str()), IF_OK) << mode;
    IF_PageInfo info{};
    uint8_t* pixels = nullptr;
    ASSERT_EQ(api.LoadPage(0, &info, &pixels, nullptr), IF_OK) << mode;
    EXPECT_EQ(info.bitsPerPixel, 32);
    ASSERT_EQ(info.bytesPerLine, 40 * 4);
    int wrong = 0;
    for (int32_t y = 0; y < 36; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint8_t* px = pixels + y * info.bytesPerLine + 4 * x;  // blue, green, red, alpha
        // The source keeps red first, hence the crossed indices: px[0] is compared with rgb[2].
        const uint8_t* rgb = src.row(y) + 3 * x;
        wrong += px[0] != rgb[2] || px[1] != rgb[1] || px[2] != rgb[0] || px[3] != alpha(x, y);
      }
    EXPECT_EQ(wrong, 0) << mode;  // lossless
  }
}

// A file shorter than the picture it announces is refused when opened, even
// when only the last bytes are missing.
TEST_F(PhotoFile, TruncatedFileFailsCleanly) {
  std::string whole = lxtest::readFile(encoded(lxtest::gradientPicture(64, 64), "whole", false, "0.9"));
  // Over 200 bytes, half the file is at least 100, so the five lengths differ and each one really
  // cuts the file.
  ASSERT_GT(whole.size(), 200u);
  for (size_t keep : {whole.size() - 1, whole.size() - 10, whole.size() / 2, size_t{60}, size_t{8}}) {
    std::string path = dir.write("cut" + std::to_string(keep) + ".wdp", whole.substr(0, keep));
    CWMPhotoAPI api;
    EXPECT_EQ(api.SetFile(path.c_str()), IF_ERROR) << keep;
    IF_PageInfo info{};
    uint8_t* pixels = nullptr;
    EXPECT_EQ(api.LoadPage(0, &info, &pixels, nullptr), IF_ERROR) << keep;
    EXPECT_EQ(pixels, nullptr);
    std::vector<uint8_t> line(64 * 3);
    EXPECT_EQ(api.LoadLine(line.data()), IF_ERROR) << keep;
  }
  // The uncut bytes written the same way must open, which proves that the refusals above come from
  // the missing bytes.
  std::string intact = dir.write("intact.wdp", whole);
  CWMPhotoAPI api;
  EXPECT_EQ(api.SetFile(intact.c_str()), IF_OK);
}

TEST_F(PhotoFile, NullArgumentsAreRefused) {
  std::string path = encoded(lxtest::gradientPicture(16, 16), "nulls", false);
  CWMPhotoAPI api;
  EXPECT_EQ(api.SetFile(nullptr), IF_ERROR);
  // The refused null path must leave the object usable: the same one opens a real file here.
  ASSERT_EQ(api.SetFile(path.c_str()), IF_OK);
  EXPECT_EQ(api.GetPageCount(nullptr), IF_ERROR);
  EXPECT_EQ(api.GetPageInfo(0, nullptr), IF_ERROR);
  EXPECT_EQ(api.GetFileTypeDesc(nullptr), IF_ERROR);
  EXPECT_EQ(api.LoadLine(nullptr), IF_ERROR);
  // LoadPage needs neither the record nor the outputs.
  EXPECT_EQ(api.LoadPage(0, nullptr, nullptr, nullptr), IF_OK);
  std::vector<uint8_t> line(48);
  EXPECT_EQ(api.LoadLine(line.data()), IF_OK);
  CWMPhotoAPI writer;
  EXPECT_EQ(writer.StartSave(nullptr), IF_ERROR);
  ASSERT_EQ(writer.StartSave(dir.file("n.wdp").c_str()), IF_OK);
  EXPECT_EQ(writer.SaveHeader(nullptr), IF_ERROR);
  IF_PageInfo info = rgbPage(16, 16);
  EXPECT_EQ(writer.Save(&info, nullptr), IF_ERROR);
  EXPECT_EQ(writer.SaveLine(nullptr), IF_ERROR);
}

TEST_F(PhotoFile, WritesLineByLineAndReadsBack) {
  Picture src = lxtest::gradientPicture(45, 29);
  std::string path = dir.file("lines.wdp");
  IF_PageInfo info = rgbPage(45, 29);
  {
    CWMPhotoAPI api;
    ASSERT_EQ(api.StartSave(path.c_str()), IF_OK);
    ASSERT_EQ(saveByLines(api, info, src.rgb), IF_OK);
    // The 29th line has already set off the encoding, so another has no place to go. Refusing it
    // must not spoil the finished file: CloseSave still answers IF_OK.
    std::vector<uint8_t> extra(info.bytesPerLine);
    EXPECT_EQ(api.SaveLine(extra.data()), IF_LINE_PAST_END);
    EXPECT_EQ(api.CloseSave(), IF_OK);
  }
  CWMPhotoAPI reader;
  ASSERT_EQ(reader.SetFile(path.c_str()), IF_OK);
  IF_PageInfo got{};
  ASSERT_EQ(reader.GetPageInfo(0, &got), IF_OK);
  EXPECT_EQ(got.width, 45);
  EXPECT_EQ(got.height, 29);
  EXPECT_EQ(got.xResolution, 150);
  EXPECT_EQ(got.yResolution, 300);
  EXPECT_EQ(got.bytesPerLine, 45 * 3);
  std::vector<uint8_t> lines = readAllLines(reader, got);
  ASSERT_EQ(lines.size(), src.rgb.size());
  EXPECT_LE(lxtest::maxDifference(lines.data(), src.rgb.data(), lines.size()), lxtest::kLossyTolerance);
  // The codec's own decoder sees the same picture, top row on top.
  Picture decoded = lxtest::decodeWithTool(path, dir.file("lines.ppm"));
  ASSERT_EQ(decoded.rgb.size(), src.rgb.size());
  EXPECT_LE(lxtest::maxDifference(decoded.rgb.data(), src.rgb.data(), src.rgb.size()), lxtest::kLossyTolerance);
}

TEST_F(PhotoFile, SavesAWholePageGivenBottomRowFirst) {
  Picture src = lxtest::gradientPicture(32, 48);
  std::vector<uint8_t> bottomUp(src.rgb.size());
  for (int32_t y = 0; y < src.height; ++y)
    std::memcpy(bottomUp.data() + static_cast<size_t>(src.height - 1 - y) * 96, src.row(y), 96);
  std::string path = dir.file("whole.wdp");
  {
    // No CloseSave here: the end of the block destroys the object, and its destructor has to
    // release the file before the tool reads it.
    CWMPhotoAPI api;
    ASSERT_EQ(api.StartSave(path.c_str()), IF_OK);
    IF_PageInfo info = rgbPage(32, 48);
    ASSERT_EQ(api.Save(&info, bottomUp.data()), IF_OK);
  }
  Picture decoded = lxtest::decodeWithTool(path, dir.file("whole.ppm"));
  ASSERT_EQ(decoded.rgb.size(), src.rgb.size());
  EXPECT_LE(lxtest::maxDifference(decoded.rgb.data(), src.rgb.data(), src.rgb.size()), lxtest::kLossyTolerance);
}

// The host reads lines top first and hands them back bottom first: a page
// read and saved that way is the same picture.
TEST_F(PhotoFile, LinesReadAndSavedInTheHostsOrderKeepThePicture) {
  Picture src = lxtest::gradientPicture(50, 34);
  std::string original = encoded(src, "original", true);
  CWMPhotoAPI reader;
  ASSERT_EQ(reader.SetFile(original.c_str()), IF_OK);
  IF_PageInfo info{};
  ASSERT_EQ(reader.GetPageInfo(0, &info), IF_OK);
  std::vector<uint8_t> lines = readAllLines(reader, info);
  ASSERT_EQ(lines.size(), src.rgb.size());
  // What the host keeps: its rows bottom first, as it hands them over.
  std::vector<std::vector<uint8_t>> hostRows;
  for (int32_t y = info.height - 1; y >= 0; --y)
    hostRows.emplace_back(lines.begin() + y * info.bytesPerLine, lines.begin() + (y + 1) * info.bytesPerLine);

  std::string copy = dir.file("copy.wdp");
  {
    CWMPhotoAPI writer;
    ASSERT_EQ(writer.StartSave(copy.c_str()), IF_OK);
    // The record from GetPageInfo goes in unchanged, so what reading reports must be what saving
    // accepts, with reserved at 0 and a long enough line.
    ASSERT_EQ(writer.SaveHeader(&info), IF_OK);
    for (const std::vector<uint8_t>& row : hostRows) ASSERT_EQ(writer.SaveLine(row.data()), IF_OK);
  }
  CWMPhotoAPI again;
  ASSERT_EQ(again.SetFile(copy.c_str()), IF_OK);
  IF_PageInfo info2{};
  ASSERT_EQ(again.GetPageInfo(0, &info2), IF_OK);
  std::vector<uint8_t> lines2 = readAllLines(again, info2);
  ASSERT_EQ(lines2.size(), lines.size());
  // The first set of lines came from a lossless file, so just one lossy step lies between the two
  // and one tolerance is enough.
  EXPECT_LE(lxtest::maxDifference(lines2.data(), lines.data(), lines.size()), lxtest::kLossyTolerance);
  // Top row stays on top: the first line read again is near the source's
  // first row and far from its last.
  EXPECT_LE(lxtest::maxDifference(lines2.data(), src.row(0), 150), lxtest::kLossyTolerance);
  // Without this the check above would prove little: if the first and last rows were alike, an
  // upside-down picture would pass it too.
  EXPECT_GT(lxtest::maxDifference(lines2.data(), src.row(33), 150), 100);
}

TEST_F(PhotoFile, OneBitPagesPackEightPixelsToAByte) {
  const int32_t w = 100, h = 20;
  IF_PageInfo info{};
  info.width = w;
  info.height = h;
  // 100 pixels need 12.5 bytes, hence 13; the last 4 bits of each line belong to no pixel.
  info.bytesPerLine = 13;
  info.bitsPerPixel = 1;
  std::vector<uint8_t> bits(static_cast<size_t>(13) * h);
  // Sets the top right and bottom left blocks. For x = 50, y = 3 the two conditions differ, so
  // byte 50 / 8 = 6 gets 0x80 >> 2 = 0x20: the leftmost pixel is the highest bit.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if ((x < 48) != (y < 10)) bits[y * 13 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  std::string path = dir.file("bw.wdp");
  {
    CWMPhotoAPI writer;
    ASSERT_EQ(writer.StartSave(path.c_str()), IF_OK);
    ASSERT_EQ(saveByLines(writer, info, bits), IF_OK);
  }
  CWMPhotoAPI reader;
  ASSERT_EQ(reader.SetFile(path.c_str()), IF_OK);
  IF_PageInfo got{};
  ASSERT_EQ(reader.GetPageInfo(0, &got), IF_OK);
  EXPECT_EQ(got.bitsPerPixel, 1);
  EXPECT_EQ(got.bytesPerLine, 13);
  std::vector<uint8_t> lines = readAllLines(reader, got);
  ASSERT_EQ(lines.size(), bits.size());
  int wrong = 0;
  // Only real pixels are compared, not the spare bits. Up to 2000 / 20 = 100 of them may differ.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
      wrong += (lines[y * 13 + x / 8] & m) != (bits[y * 13 + x / 8] & m);
    }
  EXPECT_LE(wrong, w * h / 20);  // the default quality blurs the edges
}

TEST_F(PhotoFile, SaveHeaderRefusesPagesItCannotWrite) {
  struct Case {
    const char* what;
    IF_PageInfo info;
  } cases[] = {
      {"reserved set",
       [] {
         IF_PageInfo i = rgbPage(32, 32);
         i.reserved = 1;
         return i;
       }()},
      {"line too short",
       [] {
         IF_PageInfo i = rgbPage(32, 32);
         i.bytesPerLine = 95;
         return i;
       }()},
      {"no width", rgbPage(0, 32)},
      {"negative height", rgbPage(32, -2)},
      {"absurd size", rgbPage(100000, 100000)},
      {"size past 2^31",
       [] {
         // 16384 x 3 x 65536 = 3221225472, which would turn negative in a signed 32-bit product.
         IF_PageInfo i = rgbPage(16384, 65536);
         return i;
       }()},
      {"16 bits",
       [] {
         IF_PageInfo i = rgbPage(32, 32);
         // The line length below fits this depth, 32 x 2 = 64, so the depth itself is what is
         // refused.
         i.bitsPerPixel = 16;
         i.bytesPerLine = 64;
         return i;
       }()},
      {"1 bit, line too short",
       [] {
         IF_PageInfo i = rgbPage(100, 8);
         i.bitsPerPixel = 1;
         i.bytesPerLine = 12;
         return i;
       }()},
  };
  for (const Case& c : cases) {
    CWMPhotoAPI api;
    ASSERT_EQ(api.StartSave(dir.file("refused.wdp").c_str()), IF_OK);
    EXPECT_EQ(api.SaveHeader(&c.info), IF_ERROR) << c.what;
    std::vector<uint8_t> line(400000);
    EXPECT_EQ(api.SaveLine(line.data()), IF_ERROR) << c.what;
    EXPECT_EQ(api.Save(&c.info, line.data()), IF_ERROR) << c.what;
  }
  CWMPhotoAPI api;
  EXPECT_EQ(api.StartSave(dir.file("bad.png").c_str()), IF_ERROR);
  EXPECT_EQ(api.StartSave(dir.file("no/such/folder.wdp").c_str()), IF_CANNOT_OPEN);
  IF_PageInfo ok = rgbPage(16, 16);
  EXPECT_EQ(api.SaveHeader(&ok), IF_ERROR);  // nothing open
}

// A device that takes no bytes makes the encoder's write fail at the last line.
TEST_F(PhotoFile, SaveAfterAFailedWriteFailsCleanly) {
  std::string full = dir.file("full.wdp");
  // The link gives /dev/full a name with the extension StartSave asks for. Opening that Linux
  // device succeeds, and each write to it fails with no space left.
  std::filesystem::create_symlink("/dev/full", full);
  Picture src = lxtest::gradientPicture(96, 96);
  IF_PageInfo info = rgbPage(96, 96);
  CWMPhotoAPI api;
  ASSERT_EQ(api.StartSave(full.c_str()), IF_OK);
  ASSERT_EQ(api.SaveHeader(&info), IF_OK);
  // Rows 95 down to 1 are only gathered, so they succeed; row 0 completes the page and sets off
  // the encoding that fails.
  for (int32_t n = 0; n < 95; ++n) ASSERT_EQ(api.SaveLine(src.row(95 - n)), IF_OK);
  EXPECT_EQ(api.SaveLine(src.row(0)), IF_ERROR);
  // The save is closed: every further save answers an error, touching nothing freed.
  EXPECT_EQ(api.SaveLine(src.row(0)), IF_ERROR);
  EXPECT_EQ(api.SaveHeader(&info), IF_ERROR);
  EXPECT_EQ(api.Save(&info, src.rgb.data()), IF_ERROR);
  // The error was already reported by SaveLine, which closed the save, so nothing is left for
  // CloseSave to report.
  EXPECT_EQ(api.CloseSave(), IF_OK);
}

// A page small enough to sit in the stream's buffer is not reported as
// saved when the device refuses it.
TEST_F(PhotoFile, LostPageIsNeverReportedAsSaved) {
  std::string full = dir.file("small.wdp");
  std::filesystem::create_symlink("/dev/full", full);
  Picture src = lxtest::gradientPicture(16, 16);
  IF_PageInfo info = rgbPage(16, 16);
  CWMPhotoAPI api;
  ASSERT_EQ(api.StartSave(full.c_str()), IF_OK);
  // Buffered bytes may reach the device only when the stream is closed, so the failure can show in
  // Save or in CloseSave. Both are called before judging, and either may carry it.
  int32_t saved = api.Save(&info, src.rgb.data());
  int32_t closed = api.CloseSave();
  EXPECT_TRUE(saved != IF_OK || closed != IF_OK) << saved << " " << closed;
  EXPECT_EQ(api.Save(&info, src.rgb.data()), IF_ERROR);  // closed
}

// Depths other than 1 and 24 bits go to the codec's default format, whose
// pixels are single 8-bit grey values.
TEST_F(PhotoFile, EightBitPagesAreSavedAsGrey) {
  const int32_t w = 40, h = 24;
  IF_PageInfo info{};
  info.width = w;
  info.height = h;
  info.bytesPerLine = w;
  info.bitsPerPixel = 8;
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
  // The brightest pixel is 20 + 4 x 39 + 3 x 23 = 245, so no value wraps, and the smooth ramp
  // keeps lossy differences small.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) grey[y * w + x] = static_cast<uint8_t>(20 + 4 * x + 3 * y);
  std::string path = dir.file("grey.wdp");
  {
    CWMPhotoAPI writer;
    ASSERT_EQ(writer.StartSave(path.c_str()), IF_OK);
    ASSERT_EQ(saveByLines(writer, info, grey), IF_OK);
  }
  CWMPhotoAPI reader;
  ASSERT_EQ(reader.SetFile(path.c_str()), IF_OK);
  IF_PageInfo got{};
  ASSERT_EQ(reader.GetPageInfo(0, &got), IF_OK);
  EXPECT_EQ(got.bitsPerPixel, 8);
  EXPECT_EQ(got.bytesPerLine, w);
  std::vector<uint8_t> lines = readAllLines(reader, got);
  ASSERT_EQ(lines.size(), grey.size());
  EXPECT_LE(lxtest::maxDifference(lines.data(), grey.data(), grey.size()), lxtest::kLossyTolerance);
}

}  // namespace
