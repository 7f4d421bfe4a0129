/*
 * Calls the functions of system_services.h in prepared surroundings and compares what they answer,
 * show or store with fixed results. Helper objects set the scene for the length of a test:
 * ScopedRegistry takes the seeded keys, TempDir the files, CapturedBoxes records message boxes and
 * FakeOpener what the browser was asked to open. Each has to exist before the call it serves, and
 * keys and files are put in place before they are read. The picture files of the size and
 * wallpaper tests are built byte by byte by one shared helper.
 */
#include "system_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/profile_ini.h"
#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "platform/win32_error.h"
#include "source/OBJECTS/le_coding.h"
#include "support/captured_boxes.h"
#include "support/fake_opener.h"
#include "support/scoped_env.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }

// A ".bmp" file with a header of headerSize bytes; declared is its file-size
// field (the real size when -1).
std::string bitmap(uint32_t headerSize, int32_t width, int32_t height, int32_t perMetre, int64_t declared = -1) {
  std::string info(headerSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(info.data());
  lx::putU32(p, headerSize);
  // The 12-byte header stores its sizes as 16-bit fields and has no resolution, so perMetre is
  // ignored for it. Fields not written here stay zero.
  if (headerSize == 12) {
    lx::putU16(p + 4, static_cast<uint16_t>(width));
    lx::putU16(p + 6, static_cast<uint16_t>(height));
  } else if (headerSize >= 40) {
    lx::putI32(p + 4, width);
    lx::putI32(p + 8, height);
    lx::putI32(p + 24, perMetre);
  }
  std::string file(14, '\0');
  auto* f = reinterpret_cast<uint8_t*>(file.data());
  f[0] = 'B';
  f[1] = 'M';
  // With a 40-byte header this is 14 + 40 + 16 = 70 bytes, and the pixels start at offset 54.
  uint32_t size = static_cast<uint32_t>(14 + info.size() + 16);
  lx::putU32(f + 2, declared < 0 ? size : static_cast<uint32_t>(declared));
  lx::putU32(f + 10, static_cast<uint32_t>(14 + info.size()));
  return file + info + std::string(16, '\x7f');
}

TEST(SystemServices, ErrorBoxesShowTheSystemText) {
  EXPECT_EQ(GetSystemErrorText(2), u(lx::win32ErrorText(2)));
  EXPECT_FALSE(GetSystemErrorText(2).empty());
  EXPECT_EQ(GetSystemErrorText(0xDEAD), u"");

  lxtest::CapturedBoxes boxes;
  ShowSystemErrorBox(u"", 2);
  ShowSystemErrorBox(u"The pages were not copied.", 5);
  // The text of code 193 contains the placeholder %1, which the list given here has to fill.
  ShowSystemErrorBox(u"", 193, {u"/opt/x.so"});
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[0].text, lx::win32ErrorText(2));
  EXPECT_EQ(boxes.boxes()[1].text, "The pages were not copied.\n(" + lx::win32ErrorText(5) + ")");
  std::string with = lx::win32ErrorText(193);
  with.replace(with.find("%1"), 2, "/opt/x.so");
  EXPECT_EQ(boxes.boxes()[2].text, with);
  EXPECT_EQ(boxes.boxes()[0].style, lx::MB_OK | lx::MB_ICONWARNING | lx::MB_TASKMODAL);
  EXPECT_EQ(boxes.boxes()[0].caption, program_invocation_short_name);
}

TEST(SystemServices, MessageBoxesTakeTheirTextsFromTheResources) {
  ASSERT_TRUE(lx::setResourceLibrary(std::string(LXTEST_HOSTLIB_DIR) + "/libTestTexts.so"));
  // Every captured box answers IDNO, even one with only an OK button, so the checks below show
  // that the box's answer is passed through unchanged.
  lxtest::CapturedBoxes boxes(lx::IDNO);
  EXPECT_EQ(MessageBoxFromIds(nullptr, 110, 111, lx::MB_YESNO, true), lx::IDNO);
  EXPECT_EQ(MessageBoxTextId(nullptr, 110, u"Mine", lx::MB_OK, false), lx::IDNO);
  EXPECT_EQ(MessageBoxCaptionId(nullptr, u"Said", 111, lx::MB_OK, false), lx::IDNO);
  EXPECT_EQ(MessageBoxKeepFocus(nullptr, u"Plain", u"Cap", lx::MB_OKCANCEL, true), lx::IDNO);
  // Text 999 is expected to be absent: the box still appears, with an empty text.
  EXPECT_EQ(MessageBoxFromIds(nullptr, 999, 111, lx::MB_OK, true), lx::IDNO);
  // Reset before the ASSERT below, which leaves the test when it fails and would otherwise keep
  // the library set for later tests.
  lx::setResourceLibrary("");
  ASSERT_EQ(boxes.boxes().size(), 5u);
  EXPECT_EQ(boxes.boxes()[0].text, "Folder not found");
  EXPECT_EQ(boxes.boxes()[0].caption, "Sitecaster");
  EXPECT_EQ(boxes.boxes()[0].style, lx::MB_YESNO);
  EXPECT_EQ(boxes.boxes()[1].caption, "Mine");
  EXPECT_EQ(boxes.boxes()[2].text, "Said");
  EXPECT_EQ(boxes.boxes()[2].caption, "Sitecaster");
  EXPECT_EQ(boxes.boxes()[3].text, "Plain");
  EXPECT_EQ(boxes.boxes()[4].text, "");
}

TEST(SystemServices, BitmapSizesAreReadWithinTheFile) {
  lxtest::TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    int32_t ok, width, height, dpi;
  };
  std::string full = bitmap(40, 640, 480, 11811);  // 11811 pixels per metre is 300 dpi
  std::string farPixels = bitmap(40, 1, 1, 0);
  // Offset 10 holds the start of the pixels; 1000 lies far outside this 70-byte file.
  lx::putU32(reinterpret_cast<uint8_t*>(farPixels.data()) + 10, 1000);
  // A missing resolution counts as 96 dpi, and 3780 pixels per metre * 0.0254 = 96.01 gives the
  // same. A negative height marks rows stored from the top and is reported as positive. The
  // 108-byte header carries valid sizes, so it is refused for its length alone. The cut at 62
  // bytes keeps all 54 header bytes but falls short of the declared 70, while a declared size of 0
  // is accepted.
  const Case cases[] = {
      {"info header", full, 1, 640, 480, 300},
      {"screen resolution", bitmap(40, 10, 20, 3780), 1, 10, 20, 96},
      {"no resolution", bitmap(40, 10, 20, 0), 1, 10, 20, 96},
      {"top-down", bitmap(40, 10, -20, 0), 1, 10, 20, 96},
      {"core header", bitmap(12, 300, 200, 0), 1, 300, 200, 96},
      {"another header", bitmap(108, 10, 20, 0), 0, 0, 0, 0},
      {"cut in the header", full.substr(0, 40), 0, 0, 0, 0},
      {"cut before the pixels", full.substr(0, 54 + 8), 0, 0, 0, 0},  // the declared size is larger
      {"pixels beyond the end", farPixels, 0, 0, 0, 0},
      {"no file size given", bitmap(40, 7, 8, 0, 0), 1, 7, 8, 96},
      {"too short for anything", "BM", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.write("p.bmp", c.bytes);
    int32_t w = 0, h = 0, dpi = 0;
    EXPECT_EQ(ReadBitmapFileInfo(u(path), &w, &h, &dpi), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
      EXPECT_EQ(dpi, c.dpi);
    }
  }
  int32_t w, h, dpi;
  EXPECT_EQ(ReadBitmapFileInfo(u(dir.file("missing.bmp")), &w, &h, &dpi), 0);
}

TEST(SystemServices, WallpaperStyleIsTiledWhenTheScreenIsTwiceThePicture) {
  ScopedRegistry reg;
  lxtest::TempDir dir;
  struct Case {
    int32_t width, height;
    const char* tile;
  };
  // On a 1024 x 768 screen a width of 512 is tiled (2 * 512 = 1024) and 513 is not (1026). The 400
  // x 500 picture is tiled although 2 * 500 = 1000 exceeds 768, so the height need not fit twice.
  for (const Case& c : {Case{600, 500, "0"}, Case{400, 500, "1"}, Case{512, 384, "1"}, Case{513, 385, "0"}}) {
    std::string picture = dir.write("w.bmp", bitmap(40, c.width, c.height, 0));
    // The passed style 7 must not show up in the results: with true as the third argument the
    // picture's size decides between 0 and 1. The result is expected both in the ini file and in
    // the registry.
    SetWallpaperStyle(u(picture), 7, true, ScreenSize{1024, 768});
    EXPECT_EQ(lx::profileString(lx::winIniPath(), "Desktop", "TileWallPaper", ""), c.tile) << c.width;
    EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Control Panel\\Desktop", "TileWallPaper"), c.tile);
    EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Control Panel\\Desktop", "WallPaper"), picture);
  }
  // Without a readable picture there is no size to compare, and the expected value is 0 rather
  // than the passed 1.
  SetWallpaperStyle(u(dir.file("none.bmp")), 1, true, ScreenSize{1024, 768});
  EXPECT_EQ(lx::profileString(lx::winIniPath(), "Desktop", "TileWallPaper", ""), "0");
  // With false the passed style is stored as it is, and the picture need not exist.
  SetWallpaperStyle(u(dir.file("none.bmp")), 2, false);
  EXPECT_EQ(lx::profileString(lx::winIniPath(), "Desktop", "TileWallPaper", ""), "2");
}

TEST(SystemServices, TheBrowserGetsTheParametersAsOneArgument) {
  lxtest::FakeOpener opener;
  // Spaces, a semicolon, quotes and $(id) would be split or run by a shell; the opener has to
  // receive them unchanged in a single argument.
  const std::string page = "/srv/pages/my page.htm; rm -rf x \"$(id)\"";
  EXPECT_EQ(OpenInBrowser(u(page)), 1);
  EXPECT_EQ(opener.opened(), "1|" + page + "|");
  EXPECT_EQ(OpenInBrowser(u""), 0);
  // With PATH pointing at a folder that does not exist no opener program can be found, and the
  // call answers 0.
  lxtest::ScopedEnv nothing("PATH", "/nonexistent");
  EXPECT_EQ(OpenInBrowser(u"x"), 0);
}

TEST(SystemServices, SimpleRegistryReadsAnswerTheirDefaults) {
  ScopedRegistry reg;
  // Four different bytes, so that a wrong byte order would change the number.
  ASSERT_EQ(reg.seedDword(RegistryRoot::ClassesRoot, "Pool", "Edition", 0x01020304), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\S", "Name", "Grüße"), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\S", "Long", std::string(300, 'x')), 0);
  EXPECT_EQ(ReadRegDword(lx::HKEY_CLASSES_ROOT, u"Pool", u"Edition", 5), 0x01020304);
  EXPECT_EQ(ReadRegDword(lx::HKEY_CLASSES_ROOT, u"Pool", u"Missing", 5), 5);
  // A missing key gives the default just as a missing value does; -1 shows that the default keeps
  // its sign.
  EXPECT_EQ(ReadRegDword(lx::HKEY_CLASSES_ROOT, u"None", u"Edition", -1), -1);
  EXPECT_EQ(ReadRegString(lx::HKEY_LOCAL_MACHINE, u"Software\\S", u"Name", u"d"), u"Grüße");
  EXPECT_EQ(ReadRegString(lx::HKEY_LOCAL_MACHINE, u"Software\\S", u"Long", u"d"), u"d");  // over 260 bytes
  EXPECT_EQ(ReadRegString(lx::HKEY_LOCAL_MACHINE, u"Software\\S", u"None", u"d"), u"d");
}

TEST(SystemServices, RegistryListsJoinTheValuesWithSemicolons) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> values;
    bool always;
    std::u16string list;
  };
  // A semicolon is added only where the value does not end in one: "a;" and "b" give "a;b;". The
  // default follows the values when always is set, and otherwise stands in only when there are
  // none. An empty value still counts as one, giving ";" and no default.
  const Case cases[] = {
      {{{"one", "a;"}, {"two", "b"}}, false, u"a;b;"},
      {{{"one", "a;"}, {"two", "b"}}, true, u"a;b;.x;"},
      {{}, false, u".x;"},
      {{{"one", ""}}, false, u";"},
  };
  for (const Case& c : cases) {
    // A new registry for each case keeps the values of one case out of the next list.
    ScopedRegistry reg;
    for (const auto& [name, text] : c.values)
      ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Filters", name, text), 0);
    // A number among the texts has to be left out of the list. It also makes the key exist in the
    // case without texts.
    ASSERT_EQ(reg.seedDword(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Filters", "n", 1), 0);
    // Only the last two parts of the seeded path are passed; the function supplies the parts
    // before them.
    EXPECT_EQ(ReadRegistryList(u"Quillmark\\Filters", u".x;", c.always), c.list);
  }
}

TEST(SystemServices, ClassServersAreFoundThroughTheClassesRoot) {
  ScopedRegistry reg;
  lxtest::TempDir dir;
  const lx::GUID id{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(GuidToString(id), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_FALSE(IsClsidServerPresent(id));
  std::string key = "CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}";
  // A registered server whose file does not exist does not count as present.
  ASSERT_EQ(reg.seedText(RegistryRoot::ClassesRoot, key + "\\InprocServer32", "", dir.file("gone.so")), 0);
  EXPECT_FALSE(IsClsidServerPresent(id));
  std::string server = dir.write("server.so", "x");
  // The InprocServer32 entry still names the missing file, so one entry with an existing file is
  // enough. The file holds just "x": its existence is tested, not whether it can be loaded.
  ASSERT_EQ(reg.seedText(RegistryRoot::ClassesRoot, key + "\\LocalServer32", "", server), 0);
  EXPECT_TRUE(IsClsidServerPresent(id));
}

TEST(SystemServices, PalettesComeFromTheColourTable) {
  // An 8-bit info header using three colours, quads blue-green-red.
  std::string dib(40 + 3 * 4, '\0');
  auto* p = reinterpret_cast<uint8_t*>(dib.data());
  lx::putU32(p, 40);
  lx::putU16(p + 14, 8);
  // Colours used is 3, so the table has 3 entries instead of the 256 that 8 bits allow, and the
  // data is 40 + 3 * 4 = 52 bytes.
  lx::putU32(p + 32, 3);
  for (int i = 0; i < 3; ++i) {
    p[40 + 4 * i] = static_cast<uint8_t>(10 * i + 1);      // blue
    p[40 + 4 * i + 1] = static_cast<uint8_t>(10 * i + 2);  // green
    p[40 + 4 * i + 2] = static_cast<uint8_t>(10 * i + 3);  // red
  }
  uint32_t count = 0;
  auto palette = CreateDibPalette(p, dib.size(), &count);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(palette->version, 0x300);
  ASSERT_EQ(palette->entries.size(), 3u);
  EXPECT_EQ(palette->entries[2].red, 23);
  EXPECT_EQ(palette->entries[2].green, 22);
  EXPECT_EQ(palette->entries[2].blue, 21);
  // 51 bytes cannot hold the third quad. The count must go back to 0 and not keep the 3 of the
  // call before.
  EXPECT_EQ(CreateDibPalette(p, dib.size() - 1, &count), nullptr);  // the table is cut short
  EXPECT_EQ(count, 0u);

  // A 1-bit core header: two triples.
  uint8_t core[12 + 6] = {12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 255, 255, 255};
  // One bit per pixel means 2 colours of 3 bytes each after the 12-byte header, 18 bytes in all.
  palette = CreateDibPalette(core, sizeof core, &count);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(palette->entries[1].red, 255);
  EXPECT_EQ(palette->entries[0].red, 0);

  // The colours-used field still says 3, so the refusal has to come from the bit depth.
  lx::putU16(p + 14, 24);
  EXPECT_EQ(CreateDibPalette(p, dib.size(), &count), nullptr);  // no table for 24 bits
}

}  // namespace
