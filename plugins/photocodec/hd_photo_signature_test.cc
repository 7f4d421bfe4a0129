/*
 * Checks IsHdPhotoFile on a real encoded file, on short hand-made heads and on paths that cannot
 * be opened or read. Both the answer and the flag are compared each time.
 */
#include "plugins/photocodec/hd_photo_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "plugins/photocodec/if_types.h"
#include "plugins/photocodec/photo_test_support.h"
#include "support/temp_dir.h"

namespace {

TEST(HdPhotoSignature, RecognisesTheFirstFourBytes) {
  lxtest::TempDir dir;
  std::string ppm = dir.file("pic.ppm");
  lxtest::writePpm(ppm, lxtest::gradientPicture(16, 16));
  ASSERT_TRUE(lxtest::encodeWithTool(ppm, dir.file("real.wdp")));
  struct Case {
    std::string name;
    std::string bytes;  // empty name: use the real file
    int32_t expected;
    uint8_t flag;
  } cases[] = {
      {"real.wdp", "", IF_OK, 1},
      {"bare.wdp", std::string("II\xBC\x01", 4), IF_OK, 1},
      {"version.jxr", std::string("II\xBC\x7F", 4), IF_OK, 1},  // any version byte
      {"tiff.wdp", std::string("II*\0\x08\0\0\0", 8), IF_ERROR, 0},
      {"bigendian.wdp", std::string("MM\0\xBC", 4), IF_ERROR, 0},
      {"high.wdp", std::string("II\x01\xBC", 4), IF_ERROR, 0},  // 0xBC must be the low byte
      {"short.wdp", "II\xBC", IF_ERROR, 0},
      {"one.wdp", "I", IF_ERROR, 0},
      {"empty.wdp", "", IF_ERROR, 0},
      {"text.txt", "Just some text, not a picture", IF_ERROR, 0},
  };
  for (const Case& c : cases) {
    // The name real.wdp selects the encoded file; for the other rows, bytes is written out, even
    // when empty.
    std::string path = c.name == "real.wdp" ? dir.file(c.name) : dir.write(c.name, c.bytes);
    // 7 is neither answer, so the check also proves that the flag was written.
    uint8_t flag = 7;
    EXPECT_EQ(IsHdPhotoFile(path.c_str(), &flag), c.expected) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
  }
}

TEST(HdPhotoSignature, MissingFileCannotBeOpened) {
  lxtest::TempDir dir;
  uint8_t flag = 7;
  EXPECT_EQ(IsHdPhotoFile(dir.file("missing.wdp").c_str(), &flag), IF_CANNOT_OPEN);
  EXPECT_EQ(flag, 0);
  // A null path answers like a missing file.
  EXPECT_EQ(IsHdPhotoFile(nullptr, &flag), IF_CANNOT_OPEN);
  // The folder opens but its first read fails, hence IF_ERROR and not IF_CANNOT_OPEN. The null
  // flag must be tolerated.
  EXPECT_EQ(IsHdPhotoFile(dir.path().c_str(), nullptr), IF_ERROR);  // a folder reads nothing
}

}  // namespace
