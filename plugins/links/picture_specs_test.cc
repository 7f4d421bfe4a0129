/*
 * Checks picture texts against real files in a temporary utilities folder, a test registry and a
 * fake link manager. SetUp stores the folder's path where the host's folder is looked up and makes
 * one bitmap and one icon. The tests then cover the joining of names, the answer codes, the reads
 * from the INI file and the host, and the loading, with the sizes, the colours and the release of
 * what was loaded.
 */
#include "picture_specs.h"

#include <gtest/gtest.h>

#include <string>

#include "link_resource_kit.h"
#include "link_services.h"
#include "link_test_fixture.h"
#include "platform/profile_ini.h"
#include "platform/unicode_text.h"
#include "support/dib_builder.h"

namespace {

using lx::RegistryRoot;

// Resources of testdata/kit_test_resources.txt.
const char16_t* kBitmapId = u"310";   // 4 x 2
const uint32_t kDefaultBitmap = 311;  // 1 x 1
const char16_t* kIconId = u"301";     // 16 and 32 pixels

// Bound to the fake manager, with pictures in a utilities folder of the
// test's own.
class PictureSpecs : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    bind();
    setUtilities(utilities.path());
    SetResourceInstance(LinkModuleInstance());
    // Two pixels of different colours, so that a read of the top left one can tell 0x123456 from
    // its neighbour.
    lxtest::DibSpec spec{.width = 2, .height = 1, .bits = 24};
    utilities.write("pic.bmp", lxtest::makeBitmapFile(
                                   spec, lxtest::makeDib(spec, {lxtest::bgr(0x123456) + lxtest::bgr(0xABCDEF)})));
    // It holds no 16 pixel picture, which makes a small icon query scale the 32 pixel one down.
    utilities.write("only32.ico", lxtest::makeIconFile({{32, lxtest::iconPicture(32, 0x00FF00)}}));
  }
  void TearDown() override {
    SetResourceInstance(nullptr);
    LinkTest::TearDown();
  }
  void setUtilities(const std::string& folder) {
    // On failure ASSERT_EQ leaves just this helper; the calling test goes on.
    ASSERT_EQ(registry.seedText(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Directories", "VexUtilities",
                                folder),
              0);
  }
  std::u16string inUtilities(const std::string& name) { return lx::utf8ToUtf16(utilities.file(name)); }

  lxtest::TempDir utilities;
};

TEST_F(PictureSpecs, ABareNameGetsTheUtilitiesFolderWhenItFits) {
  char16_t name[64] = u"pic.bmp";
  ASSERT_TRUE(PrependHostUtilitiesDir(name, 64 + utilities.path().size()));
  EXPECT_EQ(std::u16string(name), inUtilities("pic.bmp"));

  setUtilities(utilities.path() + "/");
  char16_t again[256] = u"x.ico";
  ASSERT_TRUE(PrependHostUtilitiesDir(again, 256));
  EXPECT_EQ(std::u16string(again), inUtilities("x.ico")) << "no second '/'";

  // Folder, '/', the 5 characters of "x.ico" and the closing zero: the smallest size that is
  // accepted.
  size_t exact = utilities.path().size() + 1 + 5 + 1;
  std::u16string tight(exact, u'\0');
  std::u16string(u"x.ico").copy(tight.data(), 5);
  EXPECT_TRUE(PrependHostUtilitiesDir(tight.data(), exact));
  // One unit less is refused, and the name must come out unchanged.
  std::u16string small(exact - 1, u'\0');
  std::u16string(u"x.ico").copy(small.data(), 5);
  EXPECT_FALSE(PrependHostUtilitiesDir(small.data(), exact - 1));
  EXPECT_EQ(std::u16string(small.c_str()), u"x.ico");

  // A fresh registry hides the seeded folder, so there is nothing to put before the name.
  lxtest::ScopedRegistry empty;
  char16_t none[64] = u"x.ico";
  EXPECT_FALSE(PrependHostUtilitiesDir(none, 64));
  EXPECT_EQ(std::u16string(none), u"x.ico");
}

TEST_F(PictureSpecs, BitmapAndIconTextsAreRecognised) {
  utilities.write("face.ico", lxtest::makeIconFile({{16, lxtest::iconPicture(16, 1)}}));
  // Two bytes are no bitmap, yet the check answers 2, since it asks just for the ending and the
  // file. The capitals show that the ending is matched in either case, while FACE.ico below finds
  // no file because the one on disk is face.ico.
  utilities.write("CAPS.BMP", "BM");
  struct Case {
    std::u16string text;
    int32_t bitmap, icon;
  } cases[] = {
      {kBitmapId, 1, 0},
      {kIconId, 0, 3},
      {u"999", 0, 0},
      {u"pic.bmp", 2, 0},
      {inUtilities("pic.bmp"), 2, 0},
      {u"CAPS.BMP", 2, 0},
      {u"missing.bmp", 0, 0},
      {u".bmp", 0, 0},
      {u"face.ico", 0, 6},
      {u"FACE.ico", 0, 0},
      {inUtilities("face.ico"), 0, 6},
      {u"gone.ico", 0, 0},
      {u"APP#104", 0, 0},
      {u"APP#Mail", 0, 0},
      {u"other.dll#2", 0, 0},
      {u"a.ic", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lx::utf16ToUtf8(c.text));
    EXPECT_EQ(CheckBitmapSpec(c.text.c_str()), c.bitmap);
    EXPECT_EQ(CheckIconSpec(u"/opt/host/program", c.text.c_str()), c.icon);
  }
  EXPECT_EQ(CheckBitmapSpec(nullptr), 0);
  EXPECT_EQ(CheckIconSpec(nullptr, nullptr), 0);
}

TEST_F(PictureSpecs, PictureTextsAreReadFromTheIniFileAndThroughTheHost) {
  std::string ini = utilities.file("VEXLINK.INI");
  ASSERT_TRUE(lx::writeProfileString(ini, "Mail", "Picture", "310"));
  ASSERT_TRUE(lx::writeProfileString(ini, "Mail", "Icon", "301"));
  char16_t buffer[64];
  EXPECT_EQ(ReadBitmapSpecFromIni(u"Mail", u"Picture", buffer, 64), 1);
  EXPECT_EQ(std::u16string(buffer), u"310");
  EXPECT_EQ(ReadIconSpecFromIni(u"Mail", u"Icon", u"", buffer, 64), 3);
  EXPECT_EQ(ReadBitmapSpecFromIni(u"Mail", u"Missing", buffer, 64), 0);
  EXPECT_EQ(buffer[0], 0);
  // Three units hold two digits and the end. No bitmap resource 31 loads, so the answer is 0
  // although the text was read and stays in the buffer.
  EXPECT_EQ(ReadBitmapSpecFromIni(u"Mail", u"Picture", buffer, 3), 0) << "cut to \"31\"";
  EXPECT_EQ(std::u16string(buffer), u"31");

  manager.setRegText(u"pic.bmp");
  EXPECT_EQ(ReadBitmapSpecFromMachine(u"Software\\Pictures", u"Mail", buffer, 64), 2);
  manager.setRegText(u"only32.ico");
  EXPECT_EQ(ReadIconSpecFromUser(u"Software\\Pictures", u"MailIcon", u"", buffer, 64), 6);
  EXPECT_EQ(ReadIconSpecFromMachine(u"Software\\Pictures", u"MailIcon", u"", buffer, 64), 6);
  manager.setRegText(nullptr);
  EXPECT_EQ(ReadBitmapSpecFromUser(u"Software\\Pictures", u"Mail", buffer, 64), 0);

  std::vector<FakeLinkCall> reads = manager.calls(kHostReadRegString);
  // One call for each registry read above, the failed one included; the INI reads do not reach the
  // host.
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].args[0], reinterpret_cast<intptr_t>(lx::HKEY_LOCAL_MACHINE));
  EXPECT_EQ(reads[1].args[0], reinterpret_cast<intptr_t>(lx::HKEY_CURRENT_USER));
  // Arguments 2 and 4 are the value name and the buffer size, in the order HostReadRegString takes
  // them. The pointer still holds after the call because it points to a string literal.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reads[1].args[2])), u"MailIcon");
  EXPECT_EQ(reads[1].args[4], 64);
}

TEST_F(PictureSpecs, IconsLoadByTheirTextAtTheQuerysSize) {
  // Compared again at the end: an icon left over from scaling 32 pixels to 16 would raise the
  // count.
  size_t live = lx::liveGdiObjects();
  // No icon is expected when the file is missing, when the code is neither 3 nor 6, and for
  // kQueryDialogId, which has no icon size.
  struct Case {
    int32_t query, code;
    const char16_t* text;
    int32_t width;  // 0: none
  } cases[] = {
      {kQuerySmallIcon, 3, kIconId, 16},       {kQueryLargeIcon, 3, kIconId, 32},
      {kQuerySmallIcon, 6, u"only32.ico", 16}, {kQueryLargeIcon, 6, u"only32.ico", 32},
      {kQuerySmallIcon, 6, u"gone.ico", 0},    {kQuerySmallIcon, 4, u"APP#104", 0},
      {kQuerySmallIcon, 7, u"other.dll#2", 0}, {kQueryDialogId, 3, kIconId, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    lx::HICON icon = LoadIconBySpec(c.query, c.code, c.text, u"");
    const lx::RgbaImage* image = lx::iconImage(icon);
    EXPECT_EQ(image ? image->width : 0, c.width);
    if (icon) {
      EXPECT_TRUE(lx::DestroyIcon(icon));
    }
  }
  EXPECT_EQ(lx::liveGdiObjects(), live);
}

TEST_F(PictureSpecs, BitmapsLoadFromResourcesOrFilesWithTheDefaultOtherwise) {
  // Width 1 with 0x00FF00 marks the default bitmap, which a missing file, an unknown number and an
  // empty text fall back to.
  struct Case {
    const char16_t* text;
    int32_t width;
    uint32_t topLeft;  // 0xRRGGBB
  } cases[] = {
      {kBitmapId, 4, 0xFF0000}, {u"pic.bmp", 2, 0x123456}, {u"missing.bmp", 1, 0x00FF00},
      {u"999", 1, 0x00FF00},    {u"", 1, 0x00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lx::utf16ToUtf8(c.text));
    lx::HBITMAP out = nullptr;
    lx::HBITMAP bitmap = LoadBitmapSpec(c.text, &out, kDefaultBitmap);
    EXPECT_EQ(out, bitmap);
    const lx::RgbaImage* image = lx::bitmapImage(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    const uint8_t* p = image->at(0, 0);
    // The image keeps red first: bytes 0x12, 0x34 and 0x56 become 0x123456.
    EXPECT_EQ((uint32_t{p[0]} << 16) | (p[1] << 8) | p[2], c.topLeft);
    EXPECT_TRUE(lx::DeleteObject(bitmap));
  }
  // Starts as a pointer that is not null, so that the null below proves *out was written.
  lx::HBITMAP out = reinterpret_cast<lx::HBITMAP>(this);
  EXPECT_EQ(LoadBitmapSpec(u"missing.bmp", &out, 999), nullptr);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
