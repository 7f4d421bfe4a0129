/*
 * Tests the header check from both sides: files the codec's encoder made must pass, and copies
 * with one damaged field must be refused. The suite encodes its seed files once and keeps their
 * bytes in memory; the tests read them but do not change them. A test loads a seed into a
 * ContainerEditor, alters directory entries or header bits, and takes the finished file back with
 * bytes(). That result goes through check, which calls readHdPhotoHeader alone, and through
 * openAndLoad, which runs the filter's own open and decode, so the two must agree.
 */
#include "plugins/photocodec/hd_photo_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/photocodec/if_types.h"
#include "plugins/photocodec/jxr_glue.h"
#include "plugins/photocodec/photo_test_support.h"
#include "plugins/photocodec/wmp_file_stream.h"
#include "plugins/photocodec/wmphoto_api.h"
#include "support/temp_dir.h"

namespace {

using lxtest::ContainerEditor;
using lxtest::ContainerEntry;

// Field types of directory entries, numbered as in TIFF: a short takes 2 bytes and a long 4. Data
// of four bytes or fewer sits in the entry's value; longer data lies elsewhere and the value is
// its offset.
constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kUndefined = 7;

// A file of each kind the codec's encoder writes, with the size of its
// picture, made once for all tests.
struct SeedFile {
  // The whole encoded file. Tests build an editor from it, so damage stays in the editor's copy.
  std::string bytes;
  int32_t width = 0;
  int32_t height = 0;
};

// The seeds are static because encoding them is the slow part, while gtest builds a new fixture
// object, and with it a new dir, for each test.
class HdPhotoHeaderTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. It writes the source pictures, then has the
  // encoder tool turn them into one file per kind.
  static void SetUpTestSuite() {
    s_dir = new lxtest::TempDir;
    s_files = new std::map<std::string, SeedFile>;
    // 64 x 48 is a whole number of 16 x 16 macroblocks, 4 by 3. The 70 x 40 picture is not: it
    // leaves 6 columns and 8 rows over, so its headers must describe a picture smaller than its
    // coded blocks.
    lxtest::Picture rgb = lxtest::gradientPicture(64, 48);
    lxtest::Picture odd = lxtest::gradientPicture(70, 40);
    lxtest::writePpm(s_dir->file("rgb.ppm"), rgb);
    lxtest::writeBmp(s_dir->file("odd.bmp"), odd, 3780);
    lxtest::writePgm(s_dir->file("grey.pgm"), rgb);
    // The largest sample, at x 39 and y 23, is 39000 + 6900 = 45900, so the ramp fits 16 bits
    // without wrapping.
    lxtest::writePnm16(s_dir->file("grey16.pgm"), 40, 24, false,
                       [](int32_t x, int32_t y, int32_t) { return static_cast<uint16_t>(x * 1000 + y * 300); });
    // Still within 16 bits at the far corner of the third channel: 39000 + 11500 + 14000 = 64500.
    lxtest::writePnm16(s_dir->file("rgb48.ppm"), 40, 24, true, [](int32_t x, int32_t y, int32_t c) {
      return static_cast<uint16_t>(x * 1000 + y * 500 + c * 7000);
    });
    // The alpha ramp passes 255 near the bottom right corner and wraps there: x 39, y 35 gives
    // 269, stored as 13.
    lxtest::writeBmp(s_dir->file("alpha.bmp"), lxtest::gradientPicture(40, 36), 3780,
                     [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 6 + y); });
    // Width and height are given by hand from the source pictures, so that the tests compare the
    // headers with numbers that were not read from the encoded file.
    struct Made {
      const char* kind;
      const char* source;
      const char* quality;
      std::vector<std::string> options;
      int32_t width, height;
    } made[] = {
        {"rgb", "rgb.ppm", "", {}, 64, 48},
        {"bgr", "odd.bmp", "0.9", {}, 70, 40},
        {"spatial", "rgb.ppm", "0.6", {"-f"}, 64, 48},
        {"tiled", "odd.bmp", "0.8", {"-U", "2", "2"}, 70, 40},
        {"tiles-given", "rgb.ppm", "", {"-V", "2", "2", "-H", "1", "2"}, 64, 48},
        {"yuv420", "odd.bmp", "0.3", {"-d", "1", "-l", "2"}, 70, 40},
        {"grey", "grey.pgm", "", {}, 64, 48},
        {"grey16", "grey16.pgm", "", {}, 40, 24},
        {"rgb48", "rgb48.ppm", "", {}, 40, 24},
        {"rgb555", "rgb.ppm", "", {"-c", "29"}, 64, 48},
        {"rgb565", "rgb.ppm", "", {"-c", "30"}, 64, 48},
        {"bgr32", "rgb.ppm", "", {"-c", "34"}, 64, 48},
        {"alpha-planar", "alpha.bmp", "", {"-c", "22", "-a", "2"}, 40, 36},
        {"alpha-interleaved", "alpha.bmp", "", {"-c", "22", "-a", "3"}, 40, 36},
    };
    for (const Made& m : made) {
      std::string out = s_dir->file(std::string(m.kind) + ".wdp");
      // A failed ASSERT leaves only this function: the kinds after the failed one are not added to
      // the map, and seed() would throw for them.
      ASSERT_TRUE(lxtest::encodeWithTool(s_dir->file(m.source), out, m.quality, m.options)) << m.kind;
      (*s_files)[m.kind] = {lxtest::readFile(out), m.width, m.height};
    }
  }
  static void TearDownTestSuite() {
    delete s_files;
    delete s_dir;
  }

  // at() throws on a kind that was not made, where operator[] would add an empty file and let a
  // test run on it.
  static const SeedFile& seed(const std::string& kind) { return s_files->at(kind); }

  // readHdPhotoHeader over bytes written to a file.
  int32_t check(const std::string& bytes, lx::HdPhotoHeader* header = nullptr) {
    // Each call writes over the same name in the test's own folder, so only the bytes of the
    // latest call are on disk.
    std::string path = dir.write("check.wdp", bytes);
    WMPStream* stream = nullptr;
    // -99 is neither of the reader's answers, 0 and -1, so a stream that fails to open cannot pass
    // for a refused file.
    if (lx::openFileStream(path.c_str(), "rb", &stream) != IF_OK) return -99;
    int32_t rc = lx::readHdPhotoHeader(stream, header);
    // Starts at a wrong position, so a GetPos that stored nothing would fail the comparison with
    // 0.
    size_t at = 99;
    EXPECT_EQ(stream->GetPos(stream, &at), IF_OK);
    EXPECT_EQ(at, 0u);  // left at the start for the codec
    lx::closeFileStream(&stream);
    return rc;
  }

  // The filter's open and decode of bytes written to a file.
  int32_t openAndLoad(const std::string& bytes, std::vector<uint8_t>* pixels = nullptr) {
    // Answers the first code that is not IF_OK, from SetFile or from LoadPage, so a caller sees
    // that the file was refused but not at which step.
    std::string path = dir.write("open.wdp", bytes);
    CWMPhotoAPI api;
    int32_t rc = api.SetFile(path.c_str());
    if (rc != IF_OK) return rc;
    IF_PageInfo info{};
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    rc = api.LoadPage(0, &info, &buffer, &size);
    // The page buffer belongs to api, which is destroyed on return, so the pixels are copied out
    // here. On failure the caller's vector is left as it was.
    if (rc == IF_OK && pixels) pixels->assign(buffer, buffer + size);
    return rc;
  }

  lxtest::TempDir dir;
  static lxtest::TempDir* s_dir;
  static std::map<std::string, SeedFile>* s_files;
};

lxtest::TempDir* HdPhotoHeaderTest::s_dir = nullptr;
std::map<std::string, SeedFile>* HdPhotoHeaderTest::s_files = nullptr;

// Where the fields of an image header lie: the bits after its signature.
size_t imageBits(ContainerEditor& e) { return e.value(WMP_tagImageOffset) + 8; }

// Bytes of a directory of one entry.
constexpr uint32_t kExifLinkBytes = 2 + 12 + 4;

// Appends n directories of one EXIF link each, every one linking to the one
// appended before it; the first appended links to `last`, or to itself when
// last is 0. Answers the offset of the one appended last.
uint32_t exifChain(ContainerEditor& e, int n, uint32_t last = 0) {
  // next is the directory the coming one will link to, and moves on to each one as it is made.
  // With n = 2, last = 0 and the file ending at A, the first goes to A and links to itself, the
  // second goes to A + 18 and links to A, and the answer is A + 18.
  uint32_t next = last;
  for (int i = 0; i < n; ++i) {
    // Read before the append, since a directory that links to itself has to hold its own offset.
    uint32_t at = static_cast<uint32_t>(e.raw().size());
    std::string d(kExifLinkBytes, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(d.data());
    // The layout is an entry count of 2 bytes, then the entry: tag 2, type 2, count 4, value 4.
    // The last 4 bytes stay zero, which means that no further directory follows.
    lx::putU16(p, 1);
    lx::putU16(p + 2, WMP_tagEXIFMetadata);
    lx::putU16(p + 4, kLong);
    lx::putU32(p + 6, 1);
    lx::putU32(p + 10, next == 0 ? at : next);
    e.append(d);
    next = at;
  }
  return next;
}

// Packs four characters as an entry's value, so that they stand in the file in reading order:
// "abcd" is 0x64636261 in little-endian form. It copies exactly four bytes, NULs among them, so
// the argument must have at least four.
uint32_t inlineText(const char* four) {
  uint8_t b[4];
  std::memcpy(b, four, 4);
  return lx::getU32(b);
}

// Compares each header with the editor's own reading of the container and with the known picture
// size, so an error in the reader is not measured against itself.
TEST_F(HdPhotoHeaderTest, FilesOfEveryKindTheEncoderWritesAreSound) {
  for (const char* kind : {"rgb", "bgr", "spatial", "tiled", "tiles-given", "yuv420", "grey", "grey16", "rgb48",
                           "rgb555", "rgb565", "bgr32", "alpha-planar", "alpha-interleaved"}) {
    const SeedFile& f = seed(kind);
    lx::HdPhotoHeader header;
    ASSERT_EQ(check(f.bytes, &header), IF_OK) << kind;
    EXPECT_EQ(header.width, static_cast<uint32_t>(f.width)) << kind;
    EXPECT_EQ(header.height, static_cast<uint32_t>(f.height)) << kind;
    ContainerEditor e(f.bytes);
    EXPECT_EQ(header.imageOffset, e.value(WMP_tagImageOffset)) << kind;
    EXPECT_EQ(header.imageBytes, e.value(WMP_tagImageByteCount)) << kind;
    // For a kind without a separate alpha plane both sides must be 0, the header's default.
    EXPECT_EQ(header.alphaOffset, e.value(WMP_tagAlphaOffset)) << kind;
    // The planar kind must answer false here: it has alpha too, but as a plane of its own, found
    // through alphaOffset.
    EXPECT_EQ(header.interleavedAlpha, std::string(kind) == "alpha-interleaved") << kind;
    // Sixteen bytes do not fit in an entry, so the tag's value is the offset of the format and the
    // bytes are compared there.
    EXPECT_EQ(std::memcmp(header.pixelFormat, f.bytes.data() + e.value(WMP_tagPixelFormat), 16), 0) << kind;
    EXPECT_EQ(openAndLoad(f.bytes), IF_OK) << kind;
  }
}

// Every case damages one field of a sound file; the codec reads each of
// them (many would make it assert, recurse or read out of bounds), so the
// filter must refuse the file before the codec opens it.
TEST_F(HdPhotoHeaderTest, EveryDamagedHeaderFieldIsRefused) {
  using Edit = std::function<std::string(ContainerEditor&)>;
  // Builds an edit that gives a tag a whole new entry, replacing the one it had. The count is free
  // to be false: 0xFFFFFFFF characters and one more byte come to 0 in 32-bit arithmetic.
  auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return [=](ContainerEditor& e) {
      e.set({tag, type, count, value});
      return e.bytes();
    };
  };
  // Builds an edit that alters one member of an entry and keeps the rest. The result of find is
  // followed unchecked, so the seed must already have the tag.
  auto field = [](uint16_t tag, std::function<void(ContainerEntry&)> change) {
    return [=](ContainerEditor& e) {
      change(*e.find(tag));
      return e.bytes();
    };
  };
  // Builds an edit of the coded image's own header. Bits count from the end of its 8-byte
  // signature, so bit 24 starts byte 8 + 3 = 11 of the image. Tile sizes are in macroblocks: a
  // first column of 4 is 4 x 16 = 64 pixels, the full width of the picture, which leaves nothing
  // for the second column.
  auto imageField = [](size_t bit, int width, uint32_t value) {
    return [=](ContainerEditor& e) {
      lxtest::setBits(e.raw(), imageBits(e), bit, width, value);
      return e.bytes();
    };
  };
  // kind picks the seed, edit turns it into the complete damaged file, and what names the case in
  // a failure message. A case should break one rule only, or it no longer shows which check
  // refused it.
  struct Case {
    const char* what;
    const char* kind;
    Edit edit;
  } cases[] = {
      // The head and the directory.
      {"big-endian head", "rgb",
       [](ContainerEditor& e) {
         std::string b = e.bytes();
         b[0] = b[1] = 'M';
         return b;
       }},
      {"mark of a plain TIFF file", "rgb",
       [](ContainerEditor& e) {
         std::string b = e.bytes();
         // 0x2A is 42, the number that follows the byte order mark in an ordinary little-endian
         // TIFF file.
         b[2] = 0x2A;
         return b;
       }},
      {"version 2", "rgb",
       [](ContainerEditor& e) {
         std::string b = e.bytes();
         // The high byte of the mark is the format version. IsHdPhotoFile lets any version
         // through, so the refusal has to come from the header check.
         b[3] = 2;
         return b;
       }},
      {"directory inside the head", "rgb",
       [](ContainerEditor& e) {
         std::string b = e.bytes();
         // Bytes 4 to 7 hold the offset of the first directory. An offset of 4 would have the
         // directory start on this very field, inside the 8-byte head.
         b[4] = 4;
         b[5] = b[6] = b[7] = 0;
         return b;
       }},
      {"directory past the end", "rgb",
       [](ContainerEditor& e) {
         std::string b = e.bytes();
         // The offset itself is still in the file, with 8 bytes after it: room for the 2-byte
         // count but not for a single 12-byte entry. Should the count there happen to read 0, the
         // directory is empty, which is refused as well.
         lx::putU32(reinterpret_cast<uint8_t*>(&b[4]), static_cast<uint32_t>(b.size() - 8));
         return b;
       }},
      {"empty directory", "rgb",
       [](ContainerEditor& e) {
         e.entries().clear();
         return e.bytes();
       }},
      {"entry of type 0", "rgb", field(WMP_tagImageWidth, [](ContainerEntry& x) { x.type = 0; })},
      {"entry of type 13", "rgb", field(WMP_tagImageWidth, [](ContainerEntry& x) { x.type = 13; })},
      {"entry data past the end", "rgb",
       [](ContainerEditor& e) {
         // The extra 4096 keeps the data out of the file whatever length the directory written by
         // bytes() has.
         e.set({WMP_tagIccProfile, kUndefined, 100, static_cast<uint32_t>(e.raw().size() + 4096)});
         return e.bytes();
       }},
      {"text whose allocation wraps", "rgb", entry(WMP_tagDocumentName, kAscii, 0xFFFFFFFF, 8)},
      {"a tag twice", "rgb",
       [](ContainerEditor& e) {
         // Copied before the push_back, which may move the entries that find points into.
         ContainerEntry again = *e.find(WMP_tagImageWidth);
         e.entries().push_back(again);
         return e.bytes();
       }},
      // The tags the codec reads.
      {"no pixel format", "rgb",
       [](ContainerEditor& e) {
         e.remove(WMP_tagPixelFormat);
         return e.bytes();
       }},
      {"pixel format of 8 bytes", "rgb", field(WMP_tagPixelFormat, [](ContainerEntry& x) { x.count = 8; })},
      {"pixel format unknown to the codec", "rgb",
       [](ContainerEditor& e) {
         // The entry keeps its type and its count of 16 and points at bytes that do exist, so only
         // the unknown format can cause the refusal.
         e.find(WMP_tagPixelFormat)->value = e.append("0123456789abcdef");
         return e.bytes();
       }},
      {"orientation 8", "rgb", field(WMP_tagTransformation, [](ContainerEntry& x) { x.value = 8; })},
      {"orientation of two numbers", "rgb", field(WMP_tagTransformation, [](ContainerEntry& x) { x.count = 2; })},
      {"width 0", "rgb", field(WMP_tagImageWidth, [](ContainerEntry& x) { x.value = 0; })},
      {"resolution as an integer", "rgb", field(WMP_tagWidthResolution, [](ContainerEntry& x) { x.type = kLong; })},
      {"no image offset", "rgb",
       [](ContainerEditor& e) {
         e.remove(WMP_tagImageOffset);
         return e.bytes();
       }},
      {"image offset inside the head", "rgb", field(WMP_tagImageOffset, [](ContainerEntry& x) { x.value = 4; })},
      {"image of no bytes", "rgb", field(WMP_tagImageByteCount, [](ContainerEntry& x) { x.value = 0; })},
      {"image past the end", "rgb", field(WMP_tagImageByteCount, [](ContainerEntry& x) { x.value += 1000000; })},
      {"image too short for its header", "rgb", field(WMP_tagImageByteCount, [](ContainerEntry& x) { x.value = 12; })},
      {"alpha offset without its bytes", "rgb", entry(WMP_tagAlphaOffset, kLong, 1, 100)},
      {"EXIF as a short", "rgb", entry(WMP_tagEXIFMetadata, kShort, 1, 8)},
      {"EXIF past the end", "rgb", entry(WMP_tagEXIFMetadata, kLong, 1, 0x7FFFFFF0)},
      {"EXIF directory linking to itself", "rgb",
       [](ContainerEditor& e) {
         // With last left at 0, the single directory links to its own offset.
         e.set({WMP_tagEXIFMetadata, kLong, 1, exifChain(e, 1)});
         return e.bytes();
       }},
      {"EXIF directories in a ring", "rgb",
       [](ContainerEditor& e) {
         // The first of the three links to the last, made two after it.
         uint32_t last = static_cast<uint32_t>(e.raw().size()) + 2 * kExifLinkBytes;
         // If the file ends at S, the directories lie at S, S + 18 and S + 36. The first links to
         // S + 36, the second to S, the third to S + 18, so following the links never comes to an
         // end. No directory links to itself, so a test for that alone would miss the ring.
         e.set({WMP_tagEXIFMetadata, kLong, 1, exifChain(e, 3, last)});
         return e.bytes();
       }},
      {"EXIF directories five deep", "rgb",
       [](ContainerEditor& e) {
         // A last other than 0 keeps the innermost directory from linking to itself. The five are
         // all different, so it takes a limit on depth, not just a watch for repeats, to stop at
         // them.
         e.set({WMP_tagEXIFMetadata, kLong, 1, exifChain(e, 5, 16)});
         return e.bytes();
       }},
      {"text as bytes", "rgb", entry(WMP_tagDocumentName, kByte, 4, inlineText("abc\0"))},
      {"text without its NUL", "rgb", entry(WMP_tagArtist, kAscii, 4, inlineText("abcd"))},
      {"empty text", "rgb", entry(WMP_tagCopyright, kAscii, 0, 0)},
      {"caption of odd length", "rgb", entry(WMP_tagCaption, kByte, 3, inlineText("a\0\0\0"))},
      {"caption without its NUL", "rgb", entry(WMP_tagCaption, kUndefined, 4, inlineText("a\0b\0"))},
      {"rating of two numbers", "rgb", entry(WMP_tagRatingStars, kShort, 2, 3)},
      {"rating as a long", "rgb", entry(WMP_tagRatingValue, kLong, 1, 3)},
      {"page number of one number", "rgb", entry(WMP_tagPageNumber, kShort, 1, 1)},
      // The image header.
      {"signature not ended", "rgb",
       [](ContainerEditor& e) {
         // Byte 7 is the last of the 8-byte signature, directly before the header bits.
         e.raw()[e.value(WMP_tagImageOffset) + 7] = 'X';
         return e.bytes();
       }},
      {"codec version 2", "rgb", imageField(0, 4, 2)},
      {"sub-version 2", "rgb", imageField(4, 4, 2)},
      {"overlap 3", "rgb", imageField(14, 2, 3)},
      {"frequency order without an index table", "rgb", imageField(13, 1, 0)},
      {"output colour 9", "rgb", imageField(24, 4, 9)},
      {"output depth 5", "rgb", imageField(28, 4, 5)},
      {"output depth 12", "rgb", imageField(28, 4, 12)},
      {"colour unlike the pixel format", "rgb", imageField(24, 4, Y_ONLY)},
      {"depth unlike the pixel format", "rgb", imageField(28, 4, BD_16)},
      {"alpha plane in a format without alpha", "rgb", imageField(23, 1, 1)},
      {"window margins the codec cannot place", "rgb", imageField(18, 1, 1)},
      {"internal colour 5", "rgb", imageField(64, 3, 5)},
      {"internal colour 7", "rgb", imageField(64, 3, 7)},
      {"bands 4", "rgb", imageField(68, 4, 4)},
      // Tiles: the header of the 64 x 48 file of 2 x 2 tiles gives the
      // width of its first column at bit 88, the height of its first row at 96.
      {"a column of no width", "tiles-given", imageField(88, 8, 0)},
      {"columns wider than the image", "tiles-given", imageField(88, 8, 4)},
      {"a row of no height", "tiles-given", imageField(96, 8, 0)},
      // Alpha.
      {"alpha format without an alpha plane", "alpha-planar",
       [](ContainerEditor& e) {
         // Both entries go, so the container is consistent in itself and only the pixel format
         // still promises alpha.
         e.remove(WMP_tagAlphaOffset);
         e.remove(WMP_tagAlphaByteCount);
         return e.bytes();
       }},
      {"alpha plane inside the head", "alpha-planar",
       field(WMP_tagAlphaOffset, [](ContainerEntry& x) { x.value = 4; })},
      {"alpha plane past the end", "alpha-planar",
       field(WMP_tagAlphaOffset, [](ContainerEntry& x) { x.value = 0x7FFFFFF0; })},
      {"alpha plane both separate and interleaved", "alpha-planar", imageField(23, 1, 1)},
      {"alpha plane of another width", "alpha-planar",
       [](ContainerEditor& e) {
         // The alpha plane is a coded image with a signature and header of its own, laid out like
         // the main one. Its 16-bit width field starts at bit 32, and 30 does not match the 40
         // columns of the picture.
         lxtest::setBits(e.raw(), e.value(WMP_tagAlphaOffset) + 8, 32, 16, 30);
         return e.bytes();
       }},
      {"alpha plane in colour", "alpha-planar",
       [](ContainerEditor& e) {
         // This is the output colour at bit 24; the next case changes the internal colour at bit
         // 64. An alpha plane has a single channel, so each field has to be checked by itself.
         lxtest::setBits(e.raw(), e.value(WMP_tagAlphaOffset) + 8, 24, 4, CF_RGB);
         return e.bytes();
       }},
      {"alpha plane coded in colour", "alpha-planar",
       [](ContainerEditor& e) {
         lxtest::setBits(e.raw(), e.value(WMP_tagAlphaOffset) + 8, 64, 3, YUV_444);
         return e.bytes();
       }},
  };
  for (const Case& c : cases) {
    // A new editor for each case, so that no damage carries over to the next one.
    ContainerEditor e(seed(c.kind).bytes);
    std::string damaged = c.edit(e);
    // Asks for IF_ERROR itself, not just any failure, so neither the -99 of check nor a file that
    // could not be opened counts as a refusal.
    EXPECT_EQ(check(damaged), IF_ERROR) << c.what;
    EXPECT_EQ(openAndLoad(damaged), IF_ERROR) << c.what;
  }
}

// What a sound file may carry besides its picture: every descriptive tag
// in the form the codec reads, EXIF and GPS directories, a colour profile,
// tags nobody reads, and the alpha plane's byte count the encoder writes.
TEST_F(HdPhotoHeaderTest, SoundExtrasAreTaken) {
  // The pixels of the untouched file, to show later that the extras do not alter the decoded
  // picture.
  std::vector<uint8_t> plain;
  ASSERT_EQ(openAndLoad(seed("rgb").bytes, &plain), IF_OK);
  ContainerEditor e(seed("rgb").bytes);
  const uint16_t texts[] = {WMP_tagDocumentName, WMP_tagImageDescription, WMP_tagCameraMake, WMP_tagCameraModel,
                            WMP_tagPageName,     WMP_tagSoftware,         WMP_tagDateTime,   WMP_tagArtist,
                            WMP_tagHostComputer, WMP_tagCopyright};
  // Seven letters and two NULs make 9 bytes. The explicit length keeps the NULs in the string, and
  // at more than 4 bytes the text must be stored apart and reached by its offset.
  for (uint16_t tag : texts) e.set({tag, kAscii, 9, e.append(std::string("lexcore\0\0", 9))});
  // Takes the place of the entry the loop made for this tag; a second entry beside it would make
  // the file unsound.
  e.set({WMP_tagSoftware, kAscii, 3, inlineText("ok\0\0")});  // short enough to sit in the entry
  // The caption is text of 2-byte characters: h, i and a closing NUL make 6 bytes. The length must
  // be even and the last character zero.
  e.set({WMP_tagCaption, kByte, 6, e.append(std::string("h\0i\0\0\0", 6))});
  e.set({WMP_tagRatingStars, kShort, 1, 4});
  e.set({WMP_tagRatingValue, kShort, 1, 75});
  // Two shorts share the value, the low half first: 1, then 2.
  e.set({WMP_tagPageNumber, kShort, 2, 0x00020001});
  // EXIF leads to a GPS directory of one ordinary entry.
  std::string gps(2 + 12 + 4, '\0');
  lx::putU16(reinterpret_cast<uint8_t*>(&gps[0]), 1);
  lx::putU16(reinterpret_cast<uint8_t*>(&gps[2]), 0x0001);
  lx::putU16(reinterpret_cast<uint8_t*>(&gps[4]), kAscii);
  // Two characters, N and its NUL, which fit in the entry itself.
  lx::putU32(reinterpret_cast<uint8_t*>(&gps[6]), 2);
  lx::putU32(reinterpret_cast<uint8_t*>(&gps[10]), inlineText("N\0\0\0"));
  // The GPS directory goes in first, because the EXIF entry built next has to hold its offset.
  uint32_t gpsAt = e.append(gps);
  std::string exif(2 + 12 + 4, '\0');
  lx::putU16(reinterpret_cast<uint8_t*>(&exif[0]), 1);
  lx::putU16(reinterpret_cast<uint8_t*>(&exif[2]), WMP_tagGPSInfoMetadata);
  lx::putU16(reinterpret_cast<uint8_t*>(&exif[4]), kLong);
  lx::putU32(reinterpret_cast<uint8_t*>(&exif[6]), 1);
  lx::putU32(reinterpret_cast<uint8_t*>(&exif[10]), gpsAt);
  e.set({WMP_tagEXIFMetadata, kLong, 1, e.append(exif)});
  // Sixty-four letters are no real colour profile: the file must pass on the entry's form and
  // extent, not on what the profile says.
  e.set({WMP_tagIccProfile, kUndefined, 64, e.append(std::string(64, 'p'))});
  // Type 9 is TIFF's signed 32-bit integer, so a count of 3 needs the 12 bytes appended here.
  e.set({0xC000, 9, 3, e.append(std::string(12, 'u'))});  // a tag of no one's
  std::string extended = e.bytes();

  EXPECT_EQ(check(extended), IF_OK);
  std::vector<uint8_t> pixels;
  ASSERT_EQ(openAndLoad(extended, &pixels), IF_OK);
  EXPECT_EQ(pixels, plain);

  // The encoder stores the file's length as the bytes of a separate alpha
  // plane; the plane runs to the end of the file.
  ContainerEditor alpha(seed("alpha-planar").bytes);
  // Added in 64 bits, so that the sum cannot wrap. It shows that the seed really has a byte count
  // running past the end, which is refused for the main image but must be accepted for the alpha
  // plane, or the encoder's own files would be turned away.
  EXPECT_GT(uint64_t{alpha.value(WMP_tagAlphaOffset)} + alpha.value(WMP_tagAlphaByteCount),
            seed("alpha-planar").bytes.size());
  EXPECT_EQ(check(seed("alpha-planar").bytes), IF_OK);
}

}  // namespace
