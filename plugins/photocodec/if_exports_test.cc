// The filter as the host meets it: libphotocodec.so loaded by name, every
// IF_ function found in its table of exports and called through it.
#include "plugins/photocodec/if_exports.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugins/photocodec/jxr_glue.h"
#include "plugins/photocodec/photo_test_support.h"
#include "support/temp_dir.h"

namespace {

// The exports of one loaded copy of the library.
struct FilterTable {
  // Each slot takes its type from the declaration in if_exports.h, so a changed signature there
  // breaks the calls below at compile time. decltype doesn't evaluate its operand, so the test
  // needs no link to the functions themselves.
  decltype(&IF_Init) Init;
  decltype(&IF_Quit) Quit;
  decltype(&IF_GetModuleCapabilities) GetModuleCapabilities;
  decltype(&IF_GetAppendMode) GetAppendMode;
  decltype(&IF_IsSupportedFile) IsSupportedFile;
  decltype(&IF_MatchFormatToSave) MatchFormatToSave;
  decltype(&IF_SetFile) SetFile;
  decltype(&IF_StartSave) StartSave;
  decltype(&IF_CloseFile) CloseFile;
  decltype(&IF_CloseSave) CloseSave;
  decltype(&IF_GetFileTypeDesc) GetFileTypeDesc;
  decltype(&IF_GetPageCount) GetPageCount;
  decltype(&IF_GetPageInfo) GetPageInfo;
  decltype(&IF_LoadHeader) LoadHeader;
  decltype(&IF_LoadPage) LoadPage;
  decltype(&IF_LoadLine) LoadLine;
  decltype(&IF_GetPalette) GetPalette;
  decltype(&IF_SaveHeader) SaveHeader;
  decltype(&IF_Save) Save;
  decltype(&IF_SaveLine) SaveLine;
};

// gtest builds a new fixture for each test, so each one loads the library, fills its own table and
// has its own directory. No handle is passed from one test to another.
class LoadedFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // and not some later call. RTLD_LOCAL keeps its symbols out of the global scope; they are
    // reached through lib.
    lib = dlopen(PHOTOCODEC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    int missing = 0;
    // The slot comes in by reference with its type deduced, so one lambda serves every signature.
    // decltype(slot) is then a reference type, which must be stripped before it can name the
    // pointer type to cast to.
    auto find = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
      if (slot == nullptr) {
        // A non-fatal failure, so that one run reports all the missing names.
        ADD_FAILURE() << name << " is not exported";
        ++missing;
      }
    };
    find(t.Init, "IF_Init");
    find(t.Quit, "IF_Quit");
    find(t.GetModuleCapabilities, "IF_GetModuleCapabilities");
    find(t.GetAppendMode, "IF_GetAppendMode");
    find(t.IsSupportedFile, "IF_IsSupportedFile");
    find(t.MatchFormatToSave, "IF_MatchFormatToSave");
    find(t.SetFile, "IF_SetFile");
    find(t.StartSave, "IF_StartSave");
    find(t.CloseFile, "IF_CloseFile");
    find(t.CloseSave, "IF_CloseSave");
    find(t.GetFileTypeDesc, "IF_GetFileTypeDesc");
    find(t.GetPageCount, "IF_GetPageCount");
    find(t.GetPageInfo, "IF_GetPageInfo");
    find(t.LoadHeader, "IF_LoadHeader");
    find(t.LoadPage, "IF_LoadPage");
    find(t.LoadLine, "IF_LoadLine");
    find(t.GetPalette, "IF_GetPalette");
    find(t.SaveHeader, "IF_SaveHeader");
    find(t.Save, "IF_Save");
    find(t.SaveLine, "IF_SaveLine");
    // A fatal failure in SetUp makes gtest skip the test body, which would otherwise call through
    // a null slot.
    ASSERT_EQ(missing, 0);
  }
  void TearDown() override {
    // TearDown runs even after SetUp has failed, so lib may still be null here.
    if (lib) dlclose(lib);
  }

  // Writes p as a BMP and has the codec's own encoder turn it into an HD Photo file at quality
  // 0.9, so pixels read back match only within kLossyTolerance. A failed encoding is recorded but
  // the path is still returned. Two pictures in one test need different names.
  std::string hdPhotoFile(const lxtest::Picture& p, const std::string& name) {
    std::string bmp = dir.file(name + ".bmp");
    lxtest::writeBmp(bmp, p, 11811);  // 300 dots per inch
    std::string out = dir.file(name + ".wdp");
    EXPECT_TRUE(lxtest::encodeWithTool(bmp, out, "0.9"));
    return out;
  }

  void* lib = nullptr;
  FilterTable t{};
  lxtest::TempDir dir;
};

TEST_F(LoadedFilter, ExportsOnlyTheFilterFunctions) {
  // dlsym knows C++ functions only by their mangled names, which encode the parameter types. These
  // strings must follow the signatures, since a name that matches no function gives null as well.
  EXPECT_EQ(dlsym(lib, "_Z13IsHdPhotoFilePKcPh"), nullptr);  // IsHdPhotoFile(const char*, unsigned char*)
  EXPECT_EQ(dlsym(lib, "_ZN11CWMPhotoAPI7SetFileEPKc"), nullptr);
  EXPECT_EQ(t.Init(), 0);
  EXPECT_EQ(t.Quit(), 0);
  uint32_t caps = 0;
  EXPECT_EQ(t.GetModuleCapabilities(&caps), 0);
  // Written as a number, so a change to IF_CAPABILITIES shows up here.
  EXPECT_EQ(caps, 0x1001Fu);
  uint8_t append = 0;
  EXPECT_EQ(t.GetAppendMode(&append), 0);
  EXPECT_EQ(append, 1);
}

// Both sides of each limit are tried with the other dimension at 100: 15 and 4112 are refused, 16
// and 4111 accepted. A refusal is an answer of 0 in ok; the call itself still returns 0.
TEST_F(LoadedFilter, MatchFormatToSaveTakesSixteenToFourThousandPixels) {
  struct Case {
    int32_t width, height, reserved;
    uint8_t expected;
  } cases[] = {
      {15, 100, 0, 0}, {16, 100, 0, 1},   {4111, 100, 0, 1}, {4112, 100, 0, 0}, {100, 15, 0, 0},
      {100, 16, 0, 1}, {100, 4111, 0, 1}, {100, 4112, 0, 0}, {100, 100, 1, 0},  {-16, 100, 0, 0},
  };
  for (const Case& c : cases) {
    IF_PageInfo info{};
    info.width = c.width;
    info.height = c.height;
    info.reserved = c.reserved;
    // 9 is neither answer, so a call that leaves ok untouched fails the comparison.
    uint8_t ok = 9;
    EXPECT_EQ(t.MatchFormatToSave(&info, &ok), 0);
    EXPECT_EQ(ok, c.expected) << c.width << " x " << c.height << " reserved " << c.reserved;
  }
}

TEST_F(LoadedFilter, IsSupportedFileAlwaysAnswersZero) {
  std::string real = hdPhotoFile(lxtest::gradientPicture(16, 16), "real");
  std::string text = dir.write("text.wdp", "not a picture at all");
  uint8_t flag = 9;
  EXPECT_EQ(t.IsSupportedFile(real.c_str(), &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(t.IsSupportedFile(text.c_str(), &flag), 0);
  EXPECT_EQ(flag, 0);
  // The text file has already left flag at 0, so it is set to 9 again to show that the missing
  // file's answer is really written.
  flag = 9;
  EXPECT_EQ(t.IsSupportedFile(dir.file("missing.wdp").c_str(), &flag), 0);
  EXPECT_EQ(flag, 0);
}

TEST_F(LoadedFilter, ReadsAPageLineByLine) {
  lxtest::Picture src = lxtest::gradientPicture(48, 20);
  std::string path = hdPhotoFile(src, "page");
  IF_HANDLE h = nullptr;
  ASSERT_EQ(t.SetFile(path.c_str(), &h), 0);
  ASSERT_NE(h, nullptr);
  // Exactly enough: the name has 19 characters and its terminator is the twentieth.
  char desc[20];
  EXPECT_EQ(t.GetFileTypeDesc(h, desc, 0), 0);
  EXPECT_STREQ(desc, "Windows Media Photo");
  int32_t pages = 0;
  EXPECT_EQ(t.GetPageCount(h, &pages), 0);
  EXPECT_EQ(pages, 1);
  IF_PageInfo info{};
  ASSERT_EQ(t.LoadHeader(h, 0, &info), 0);
  EXPECT_EQ(info.width, 48);
  EXPECT_EQ(info.height, 20);
  EXPECT_EQ(info.xResolution, 299);  // 11811 per metre is 299.9994 per inch, truncated
  EXPECT_EQ(info.yResolution, 299);
  // 48 pixels of 3 bytes. 144 is also a multiple of 4, so this width doesn't show whether lines
  // are padded.
  EXPECT_EQ(info.bytesPerLine, 144);
  EXPECT_EQ(info.bitsPerPixel, 24);
  std::vector<uint8_t> line(144);
  // LoadLine keeps its own position and counts from the top, as Picture does, so line y is
  // compared with row y directly.
  for (int32_t y = 0; y < 20; ++y) {
    ASSERT_EQ(t.LoadLine(h, line.data()), 0) << y;
    EXPECT_LE(lxtest::maxDifference(line.data(), src.row(y), 144), lxtest::kLossyTolerance) << y;
  }
  EXPECT_EQ(t.LoadLine(h, line.data()), IF_LINE_PAST_END);
  // The position is already past the end, yet a null buffer gives IF_ERROR: the bad argument takes
  // precedence over IF_LINE_PAST_END.
  EXPECT_EQ(t.LoadLine(h, nullptr), IF_ERROR);
  EXPECT_EQ(t.GetPalette(h, nullptr), IF_NO_PALETTE);
  EXPECT_EQ(t.CloseFile(h), 0);
}

TEST_F(LoadedFilter, WritesAPageAndReadsItBack) {
  lxtest::Picture src = lxtest::gradientPicture(64, 32);
  std::string path = dir.file("saved.wdp");
  IF_HANDLE h = nullptr;
  ASSERT_EQ(t.StartSave(path.c_str(), &h), 0);
  // In field order: 64 x 32 pixels, 96 dots per inch both ways, 64 * 3 = 192 bytes a line,
  // reserved 0, 24 bits. A reserved value other than 0 could not be saved.
  IF_PageInfo info{64, 32, 96, 96, 192, 0, 24};
  ASSERT_EQ(t.SaveHeader(h, &info, 0, 0), 0);
  // Saving starts with the bottom row: n = 0 sends row 31 and n = 31 sends row 0. Reading starts
  // at the top, so the page loaded below compares with src.rgb without turning it over.
  for (int32_t n = 0; n < 32; ++n) ASSERT_EQ(t.SaveLine(h, src.row(31 - n)), 0) << n;
  EXPECT_EQ(t.SaveLine(h, src.row(0)), IF_LINE_PAST_END);
  EXPECT_EQ(t.CloseSave(h), 0);

  ASSERT_EQ(t.SetFile(path.c_str(), &h), 0);
  IF_PageInfo got{};
  uint8_t* pixels = nullptr;
  int32_t size = 0;
  ASSERT_EQ(t.LoadPage(h, 0, &got, &pixels, &size), 0);
  // Fatal, because the comparison below reads src.rgb.size() = 6144 bytes from pixels. That buffer
  // belongs to the filter object, so it must be used before CloseFile.
  ASSERT_EQ(size, 64 * 32 * 3);
  EXPECT_LE(lxtest::maxDifference(pixels, src.rgb.data(), src.rgb.size()), lxtest::kLossyTolerance);
  EXPECT_EQ(t.CloseFile(h), 0);
}

TEST_F(LoadedFilter, FailedOpenHandsOutNoHandle) {
  std::string text = dir.write("text.wdp", std::string(500, 't'));
  // A non-null start value shows that a failed call itself clears the handle. The codes differ by
  // cause: a file that opens but holds no picture gives IF_ERROR, a path that can't be opened
  // gives IF_CANNOT_OPEN.
  IF_HANDLE h = reinterpret_cast<IF_HANDLE>(1);
  EXPECT_EQ(t.SetFile(text.c_str(), &h), IF_ERROR);
  EXPECT_EQ(h, nullptr);
  h = reinterpret_cast<IF_HANDLE>(1);
  EXPECT_EQ(t.SetFile(dir.file("missing.wdp").c_str(), &h), IF_CANNOT_OPEN);
  EXPECT_EQ(h, nullptr);
  h = reinterpret_cast<IF_HANDLE>(1);
  EXPECT_EQ(t.StartSave(dir.file("no/such/dir/x.wdp").c_str(), &h), IF_CANNOT_OPEN);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(t.StartSave(dir.file("x.bmp").c_str(), &h), IF_ERROR);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(t.SetFile(nullptr, &h), IF_ERROR);
  EXPECT_EQ(t.SetFile(text.c_str(), nullptr), IF_ERROR);
  EXPECT_EQ(t.StartSave(nullptr, &h), IF_ERROR);
}

// Every call that takes a handle refuses a null one, one already closed and
// one the filter never gave out, with -3.
TEST_F(LoadedFilter, ClosedAndForeignHandlesAreRefused) {
  std::string path = hdPhotoFile(lxtest::gradientPicture(16, 16), "h");
  IF_HANDLE closed = nullptr;
  ASSERT_EQ(t.SetFile(path.c_str(), &closed), 0);
  ASSERT_EQ(t.CloseFile(closed), 0);
  IF_HANDLE closedSave = nullptr;
  ASSERT_EQ(t.StartSave(dir.file("s.wdp").c_str(), &closedSave), 0);
  ASSERT_EQ(t.CloseSave(closedSave), 0);
  // make_unique sets the 64 words to zero, which the check after the loop relies on.
  auto foreignBlock = std::make_unique<uint64_t[]>(64);  // readable, but not a filter object
  int local = 0;

  IF_HANDLE bad[] = {nullptr, closed, closedSave, foreignBlock.get(), &local};
  for (IF_HANDLE h : bad) {
    // The record describes a page the filter would accept, so IF_NULL_HANDLE can only be about the
    // handle.
    IF_PageInfo info{16, 16, 96, 96, 48, 0, 24};
    uint8_t line[64] = {};
    uint8_t* pixels = nullptr;
    int32_t n = 0;
    char desc[20];
    EXPECT_EQ(t.CloseFile(h), IF_NULL_HANDLE);
    EXPECT_EQ(t.CloseSave(h), IF_NULL_HANDLE);
    EXPECT_EQ(t.GetFileTypeDesc(h, desc, 0), IF_NULL_HANDLE);
    EXPECT_EQ(t.GetPageCount(h, &n), IF_NULL_HANDLE);
    EXPECT_EQ(t.GetPageInfo(h, 0, &info), IF_NULL_HANDLE);
    EXPECT_EQ(t.LoadHeader(h, 0, &info), IF_NULL_HANDLE);
    EXPECT_EQ(t.LoadPage(h, 0, &info, &pixels, &n), IF_NULL_HANDLE);
    EXPECT_EQ(t.LoadLine(h, line), IF_NULL_HANDLE);
    EXPECT_EQ(t.GetPalette(h, nullptr), IF_NULL_HANDLE);
    EXPECT_EQ(t.SaveHeader(h, &info, 0, 0), IF_NULL_HANDLE);
    // A 16 x 16 page takes 768 bytes and line has 64, so the handle has to be refused before any
    // pixel is read.
    EXPECT_EQ(t.Save(h, &info, line, 0, 0), IF_NULL_HANDLE);
    EXPECT_EQ(t.SaveLine(h, line), IF_NULL_HANDLE);
  }
  // Refusing a handle must not write to the memory it points at.
  EXPECT_EQ(local, 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(foreignBlock[i], 0u);
}

TEST_F(LoadedFilter, WrongKindOfCallOnALiveHandleFails) {
  std::string path = hdPhotoFile(lxtest::gradientPicture(16, 16), "kind");
  IF_HANDLE reader = nullptr, writer = nullptr;
  ASSERT_EQ(t.SetFile(path.c_str(), &reader), 0);
  ASSERT_EQ(t.StartSave(dir.file("w.wdp").c_str(), &writer), 0);
  IF_PageInfo info{16, 16, 96, 96, 48, 0, 24};
  uint8_t line[48] = {};
  // The handle is known but open for the other direction, hence IF_ERROR and not IF_NULL_HANDLE.
  EXPECT_EQ(t.SaveHeader(reader, &info, 0, 0), IF_ERROR);
  EXPECT_EQ(t.SaveLine(reader, line), IF_ERROR);
  EXPECT_EQ(t.LoadLine(writer, line), IF_ERROR);
  int32_t n = 0;
  EXPECT_EQ(t.GetPageCount(writer, &n), IF_ERROR);
  EXPECT_EQ(t.SaveLine(writer, line), IF_ERROR);  // no header yet
  // Either close call ends either kind of handle, once.
  EXPECT_EQ(t.CloseSave(reader), 0);
  // The writer has taken neither header nor line, and closing it still succeeds.
  EXPECT_EQ(t.CloseFile(writer), 0);
  EXPECT_EQ(t.CloseFile(reader), IF_NULL_HANDLE);
  EXPECT_EQ(t.CloseSave(writer), IF_NULL_HANDLE);
}

// The codec alone, as the filter used to call it in the host's process:
// opens path, decodes its page into a buffer and answers 0, or 1 when the
// codec reports an error.
int decodeWithCodecAlone(const std::string& path) {
  // The decoder is not released here. The caller runs this function in a forked child, whose exit
  // gives everything back.
  PKImageDecode* decoder = nullptr;
  if (Failed(PKCodecFactory_CreateDecoderFromFile(path.c_str(), &decoder))) return 1;
  I32 width = 0, height = 0;
  PKPixelFormatGUID format;
  PKPixelInfo pixel{};
  // The lookup finds the format through this pointer, so GetPixelFormat must fill format first;
  // the left-to-right order of the || chain below sees to that.
  pixel.pGUIDPixFmt = &format;
  // The size must be positive and at most 2^26 pixels before a buffer is made for it. The product
  // is taken in 64 bits because two large I32 values would overflow.
  if (Failed(decoder->GetSize(decoder, &width, &height)) || Failed(decoder->GetPixelFormat(decoder, &format)) ||
      Failed(PixelFormatLookup(&pixel, LOOKUP_FORWARD)) || width <= 0 || height <= 0 ||
      static_cast<int64_t>(width) * height > (int64_t{1} << 26))
    return 1;
  // Bits are rounded up to whole bytes: 70 pixels of 24 bits take 210 bytes, 70 pixels of 1 bit
  // take 9.
  U32 stride = (static_cast<U32>(width) * pixel.cbitUnit + 7) / 8;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
  PKRect rect{0, 0, width, height};
  return Failed(decoder->Copy(decoder, &rect, pixels.data(), stride)) ? 1 : 0;
}

// Damages a file the way disks, copies and cut transfers do: one of bit
// flips, a cut, a header field overwritten, or a run of bytes overwritten.
class Damage {
 public:
  // mt19937 gives the same sequence for the same seed everywhere. Every draw advances it, so
  // adding or dropping one changes all later copies.
  explicit Damage(uint32_t seed) : m_rng(seed) {}

  std::string apply(const std::string& file, int kind) {
    std::string out = file;
    // Reads the directory of the undamaged file, following the offset at byte 4, so file must be a
    // whole container.
    lxtest::ContainerEditor container(file);
    switch (kind % 4) {
      case 0:
        // One to eight flips. The same bit can be drawn twice and so be restored.
        for (int n = 1 + pick(8); n > 0; --n) out[pick(out.size())] ^= static_cast<char>(1 << pick(8));
        break;
      // The new length is 0 to size - 1, so at least one byte goes and the file may end up empty.
      case 1: out.resize(pick(out.size())); break;
      case 2: {
        // A field of a directory entry or of the image header.
        size_t at = 0, width = 0;
        if (pick(2) == 0) {
          size_t entries = container.entries().size();
          // The offset at byte 4 leads to the directory: a 2-byte count, then 12 bytes an entry.
          // With a directory at 100, entry 3 starts at 100 + 2 + 36 = 138.
          size_t entry = lx::getU32(reinterpret_cast<const uint8_t*>(file.data()) + 4) + 2 + 12 * pick(entries);
          // Offset and width of an entry's tag, type, count and value.
          static const size_t fields[][2] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}};
          const size_t* f = fields[pick(4)];
          at = entry + f[0];
          width = f[1];
        } else {
          // One to four bytes, starting within the first 40 of the image.
          at = container.value(WMP_tagImageOffset) + pick(40);
          width = 1 + pick(4);
        }
        // Each byte is drawn separately, so a field can mix 0, 0xFF and random bytes. The bound
        // matters where the field reaches the file's end.
        for (size_t i = 0; i < width && at + i < out.size(); ++i) {
          switch (pick(3)) {
            case 0: out[at + i] = 0; break;
            case 1: out[at + i] = static_cast<char>(0xFF); break;
            default: out[at + i] = static_cast<char>(pick(256)); break;
          }
        }
        break;
      }
      default: {
        size_t at = pick(out.size());
        for (size_t i = 0; i < 32 && at + i < out.size(); ++i) out[at + i] = static_cast<char>(pick(256));
        break;
      }
    }
    return out;
  }

 private:
  // Answers 0 to n - 1. For n = 0 it answers 0 without a draw, which avoids a division by zero.
  size_t pick(size_t n) { return n == 0 ? 0 : static_cast<size_t>(m_rng() % n); }
  std::mt19937 m_rng;
};

// Over seeded damaged copies of files the codec's encoder writes, the host
// makes every call a reader makes; the codec alone faults on some of them,
// the filter answers each with one of its codes and the host goes on.
TEST_F(LoadedFilter, DamagedFilesNeverEndTheHost) {
  lxtest::Picture pic = lxtest::gradientPicture(64, 48);
  std::string ppm = dir.file("seed.ppm"), bmp = dir.file("seed.bmp"), alphaBmp = dir.file("alpha.bmp");
  lxtest::writePpm(ppm, pic);
  lxtest::writeBmp(bmp, lxtest::gradientPicture(70, 40), 3780);
  // The alpha ramp wraps: the last pixel gives 39 * 6 + 35 = 269, stored as 13.
  lxtest::writeBmp(alphaBmp, lxtest::gradientPicture(40, 36), 3780,
                   [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 6 + y); });
  struct Seed {
    std::string source, quality;
    std::vector<std::string> options;
  } seeds[] = {
      {ppm, "", {}},
      {ppm, "0.6", {"-f"}},
      {bmp, "0.8", {"-U", "2", "2"}},
      {bmp, "0.3", {"-d", "1", "-l", "2"}},
      {ppm, "", {"-V", "2", "2", "-H", "1", "2", "-p"}},
      {alphaBmp, "", {"-c", "22", "-a", "3"}},
      {alphaBmp, "0.9", {"-c", "22", "-a", "2"}},
  };
  std::vector<std::string> files;
  for (const Seed& s : seeds) {
    std::string out = dir.file("seed" + std::to_string(files.size()) + ".wdp");
    ASSERT_TRUE(lxtest::encodeWithTool(s.source, out, s.quality, s.options)) << out;
    files.push_back(lxtest::readFile(out));
  }
  // One more that carries texts and an EXIF directory, for damage to hit.
  lxtest::ContainerEditor extended(files[0]);
  // The length is passed because the text contains zeros. Nine bytes don't fit an entry's value
  // field, so it holds the offset that append returns.
  extended.set({0x010D, 2, 9, extended.append(std::string("lexcore\0\0", 9))});
  extended.set({0x4746, 3, 1, 4});
  // A directory of one entry: 2 bytes of count, 12 of entry and 4 for the next directory's offset.
  // The entry's value and that offset stay zero.
  std::string exif(18, '\0');
  lx::putU16(reinterpret_cast<uint8_t*>(&exif[0]), 1);
  lx::putU16(reinterpret_cast<uint8_t*>(&exif[2]), 0x9000);
  lx::putU16(reinterpret_cast<uint8_t*>(&exif[4]), 7);
  lx::putU32(reinterpret_cast<uint8_t*>(&exif[6]), 4);
  extended.set({0x8769, 4, 1, extended.append(exif)});
  // The new directory goes behind the appended data and the offset at byte 4 is pointed to it.
  files.push_back(extended.bytes());

  // Eight files with 40 copies each make 320 cases, ten of each kind of damage per file. The
  // counts checked at the end depend on this seed and on the order of the draws.
  constexpr uint32_t kSeed = 22;
  constexpr int kCopiesPerFile = 40;
  Damage damage(kSeed);
  // Each copy adds to either decoded or refused; codecFaults is counted independently of them.
  int codecFaults = 0, decoded = 0, refused = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string& original = files[f];
    lxtest::ContainerEditor container(original);
    // Taken from the undamaged file and summed in 64 bits, so that two 32-bit values can't wrap.
    uint64_t imageEnd = uint64_t{container.value(WMP_tagImageOffset)} + container.value(WMP_tagImageByteCount);
    for (int k = 0; k < kCopiesPerFile; ++k) {
      std::string damaged = damage.apply(original, k);
      std::string path = dir.write("damaged.wdp", damaged);
      std::string what = "file " + std::to_string(f) + " copy " + std::to_string(k);
      // The codec runs in a child, so a fault ends only that process. decodeWithCodecAlone returns
      // 0 or 1, so 128 or more means a signal: 139 for SIGSEGV, which is 11.
      if (lxtest::childOutcome([&path] { return decodeWithCodecAlone(path); }) >= 128) ++codecFaults;

      IF_HANDLE h = nullptr;
      int32_t rc = t.SetFile(path.c_str(), &h);
      ASSERT_TRUE(rc == IF_OK || rc == IF_ERROR) << what << ": " << rc;
      // A cut before the image's end must already be refused on opening. For other damage either
      // answer is accepted here.
      if (damaged.size() < imageEnd) {
        EXPECT_EQ(rc, IF_ERROR) << what << " is cut short of its image";
      }
      if (rc != IF_OK) {
        EXPECT_EQ(h, nullptr) << what;
        ++refused;
        continue;
      }
      int32_t pages = 0;
      EXPECT_EQ(t.GetPageCount(h, &pages), IF_OK) << what;
      IF_PageInfo info{};
      uint8_t* pixels = nullptr;
      int32_t size = 0;
      rc = t.GetPageInfo(h, 0, &info);
      // rc keeps the first failure, and a page whose description is refused is not loaded.
      if (rc == IF_OK) rc = t.LoadPage(h, 0, &info, &pixels, &size);
      ASSERT_TRUE(rc == IF_OK || rc == IF_ERROR) << what << ": " << rc;
      if (rc == IF_OK) {
        ++decoded;
        ASSERT_NE(pixels, nullptr) << what;
        EXPECT_EQ(int64_t{size}, int64_t{info.bytesPerLine} * info.height) << what;
        std::vector<uint8_t> line(static_cast<size_t>(info.bytesPerLine));
        // LoadPage has not moved the line position: LoadLine still starts at the top, and its
        // lines must equal the page buffer byte for byte.
        for (int32_t y = 0; y < info.height; ++y) {
          ASSERT_EQ(t.LoadLine(h, line.data()), IF_OK) << what << " line " << y;
          ASSERT_EQ(std::memcmp(line.data(), pixels + static_cast<size_t>(y) * info.bytesPerLine, line.size()), 0)
              << what << " line " << y;
        }
        EXPECT_EQ(t.LoadLine(h, line.data()), IF_LINE_PAST_END) << what;
      } else {
        ++refused;
        uint8_t line[4096];
        EXPECT_NE(t.LoadLine(h, line), IF_OK) << what;
      }
      // A page that failed to load leaves the handle open, so it still has to be closed.
      EXPECT_EQ(t.CloseFile(h), IF_OK) << what;
    }
  }
  // The damage made includes some on which the codec alone ends its
  // process; the filter came through all of it, and still reads both sound
  // and damaged files it can read.
  EXPECT_GT(codecFaults, 0);
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
  // The undamaged files are read last, in the same process, to show that the damaged ones left
  // nothing behind that spoils later reads.
  for (const std::string& original : files) {
    std::string path = dir.write("sound.wdp", original);
    IF_HANDLE h = nullptr;
    ASSERT_EQ(t.SetFile(path.c_str(), &h), IF_OK);
    IF_PageInfo info{};
    uint8_t* pixels = nullptr;
    // The size pointer may be null.
    EXPECT_EQ(t.LoadPage(h, 0, &info, &pixels, nullptr), IF_OK);
    EXPECT_EQ(t.CloseFile(h), IF_OK);
  }
}

}  // namespace
