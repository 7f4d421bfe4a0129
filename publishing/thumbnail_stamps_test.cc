/*
 * Checks the size arithmetic by tables and the stamp files by making real ones in a temporary
 * folder and reading their headers back. A kit that forwards to the default one records the state
 * of the wait cursor at each call. Failures are checked by the absence of the target file.
 */
#include "publishing/thumbnail_stamps.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "publishing/ui/wait_cursor.h"

#include "support/temp_dir.h"
#include "support/test_pictures.h"

namespace {

using lxtest::TempDir;

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(ThumbnailStamps, TheLongerSideIsBoundedTo255KeepingTheProportions) {
  struct Case {
    double width, height;
    int32_t expectWidth, expectHeight;
  };
  // Fractions are cut, not rounded: 400 x 300 gives a height of 191.25, so 191. For 256 x 1 the
  // height is 255 / 256, which is cut to 0, as this function sets no lower limit.
  const Case cases[] = {
      {400, 300, 255, 191},   {300, 400, 191, 255}, {255, 255, 255, 255},   {100, 50, 100, 50},
      {1000, 1000, 255, 255}, {256, 1, 255, 0},     {1e12, 5e11, 255, 127},
  };
  for (const Case& c : cases) {
    StampSize s = BoundStampSize(c.width, c.height);
    EXPECT_EQ(s.width, c.expectWidth) << c.width << "x" << c.height;
    EXPECT_EQ(s.height, c.expectHeight) << c.width << "x" << c.height;
  }
}

TEST(ThumbnailStamps, APageTakes15PixelsPerInchAndWithoutADpiItsUpperBound) {
  struct Case {
    int32_t width, height, dpi, pictureWidth, pictureHeight;
    int32_t expectWidth, expectHeight;
  };
  // In the first row the expected values use integer division, which cuts 127.5 to 127 just as the
  // function does. The row with a negative dpi must match the one with 0, and 100 x 200 gives 100
  // * 255 / 200 = 127.5, so 127.
  const Case cases[] = {
      {1700, 2200, 200, 0, 0, 1700 * 15 / 200, 2200 * 15 / 200},  // 127 x 165
      {400, 300, 0, 0, 0, 255, 191},                              // the page's proportions
      {400, 300, -72, 0, 0, 255, 191},
      {0, 0, 0, 100, 200, 127, 255},  // no page size: the picture's
      {0, 0, 0, 0, 0, 255, 255},
      {2147483647, 2147483647, 1, 0, 0, 2147483647, 2147483647},  // kept within range
  };
  for (const Case& c : cases) {
    StampSize s = PageStampSize(c.width, c.height, c.dpi, c.pictureWidth, c.pictureHeight);
    EXPECT_EQ(s.width, c.expectWidth) << c.width << "x" << c.height << " at " << c.dpi;
    EXPECT_EQ(s.height, c.expectHeight) << c.width << "x" << c.height << " at " << c.dpi;
  }
}

TEST(ThumbnailStamps, StampsAre24BitJpegAndBmpFilesOfTheBoundedSize) {
  TempDir dir;
  const std::string source = dir.file("photo.jpg");
  ASSERT_TRUE(lxtest::makePicture(source, 800, 600));
  struct Case {
    int32_t width, height;
  };
  // Only 400 x 300 exceeds the bound and shrinks to 255 x 191. The other two are used as asked,
  // although 127 x 165 and 10 x 20 do not have the proportions of the 800 x 600 source.
  for (const Case& c : {Case{400, 300}, Case{127, 165}, Case{10, 20}}) {
    const StampSize bounded = BoundStampSize(c.width, c.height);
    const std::string jpeg = dir.file("stamp.jpg"), bmp = dir.file("stamp.bmp");
    SaveJpegStamp(source, jpeg, c.width, c.height);
    SaveBmpStamp(source, bmp, c.width, c.height);

    lxtest::JpegFrame frame = lxtest::readJpegFrame(lxtest::readFile(jpeg));
    // The frame's fields mean something only if it was parsed, so an invalid one ends the test
    // here.
    ASSERT_TRUE(frame.valid) << c.width << "x" << c.height;
    EXPECT_EQ(frame.width, bounded.width);
    EXPECT_EQ(frame.height, bounded.height);
    // Colour components times bits per component, so 3 * 8 for a colour JPEG.
    EXPECT_EQ(frame.components * frame.precision, 24);

    lxtest::BmpHeader header = lxtest::readBmpHeader(lxtest::readFile(bmp));
    ASSERT_TRUE(header.valid) << c.width << "x" << c.height;
    EXPECT_EQ(header.headerSize, 40u);
    EXPECT_EQ(header.width, bounded.width);
    EXPECT_EQ(header.height, bounded.height);
    EXPECT_EQ(header.bitsPerPixel, 24u);
  }
}

// The program's kit, noting whether the wait cursor is shown at each call.
class WatchedKit : public ImagingKit {
 public:
  WatchedKit() {
    // Counts up when the cursor is shown and down when it is put back, so 0 means that the two
    // balance. The sink refers to this object and must not outlive it.
    previous_ = ui::setWaitCursorSink([this](bool busy) { shown_ += busy ? 1 : -1; });
  }
  // Puts the earlier sink back, which also drops the one that refers to this object. Kits must
  // therefore be destroyed in the reverse order of their creation.
  ~WatchedKit() override { ui::setWaitCursorSink(std::move(previous_)); }
  bool FileInfo(const std::string& path, PictureInfo* info) override {
    // Noted before forwarding, so that a call that fails is recorded as well.
    note();
    return DefaultImagingKit().FileInfo(path, info);
  }
  std::unique_ptr<KitPicture> Load(const std::string& path, int32_t width, int32_t height) override {
    note();
    return DefaultImagingKit().Load(path, width, height);
  }
  bool Resize(KitPicture& picture, int32_t width, int32_t height) override {
    note();
    return DefaultImagingKit().Resize(picture, width, height);
  }
  bool Save(const KitPicture& picture, const std::string& path, PictureFormat format) override {
    note();
    return DefaultImagingKit().Save(picture, path, format);
  }
  int shown() const { return shown_; }
  std::vector<int> shownAtCalls;

 private:
  void note() { shownAtCalls.push_back(shown_); }
  int shown_ = 0;
  ui::WaitCursorSink previous_;
};

TEST(ThumbnailStamps, AStampIsMadeUnderTheWaitCursor) {
  TempDir dir;
  const std::string source = dir.file("photo.jpg");
  ASSERT_TRUE(lxtest::makePicture(source, 400, 300));
  for (bool jpeg : {true, false}) {
    // A new kit for each format, so that its records start empty.
    WatchedKit kit;
    const std::string target = dir.file(jpeg ? "stamp.jpg" : "stamp.bmp");
    if (jpeg)
      SaveJpegStamp(source, target, 200, 150, kit);
    else
      SaveBmpStamp(source, target, 200, 150, kit);
    EXPECT_TRUE(exists(target));
    // Four entries of 1: each of the four kit calls ran with the cursor shown exactly once, not
    // nested.
    EXPECT_EQ(kit.shownAtCalls, std::vector<int>(4, 1)) << (jpeg ? "jpeg" : "bmp");  // information, load, resize, save
    EXPECT_EQ(kit.shown(), 0);  // the previous cursor is back
  }
  // Also when the stamp cannot be made.
  WatchedKit kit;
  SaveJpegStamp(dir.file("missing.jpg"), dir.file("none.jpg"), 200, 150, kit);
  // The information call fails for a missing file, so nothing is loaded, resized or saved after
  // it.
  EXPECT_EQ(kit.shownAtCalls, std::vector<int>{1});
  EXPECT_EQ(kit.shown(), 0);
}

TEST(ThumbnailStamps, WhatTheKitCannotReadGivesNoFile) {
  TempDir dir;
  // The name says JPEG but the content is plain text, so the kit has to fail on what it reads.
  const std::string source = dir.write("notes.jpg", "these are words, not a picture");
  const std::string jpeg = dir.file("stamp.jpg"), bmp = dir.file("stamp.bmp");
  SaveJpegStamp(source, jpeg, 100, 100);
  SaveBmpStamp(dir.file("missing.gif"), bmp, 100, 100);
  EXPECT_FALSE(exists(jpeg));
  EXPECT_FALSE(exists(bmp));
  // A size of nothing makes nothing either.
  ASSERT_TRUE(lxtest::makePicture(dir.file("real.jpg"), 50, 50));
  // A width of 0 is within the bound and reaches the kit unchanged as 0 x 10.
  SaveJpegStamp(dir.file("real.jpg"), jpeg, 0, 10);
  EXPECT_FALSE(exists(jpeg));
}

}  // namespace
