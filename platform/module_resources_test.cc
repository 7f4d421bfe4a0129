/*
 * Builds a small resource table in static data, registers it at load time and looks its entries up
 * through the instance of the module the test is in. The pictures, the arrays that point into
 * them, the table and its registration are initialised from top to bottom, so their order matters.
 * Each picture carries its side length as its red value, which ties a loaded image to its source.
 */
#include "platform/module_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A table of this test's own, as the resource step would make it: pictures
// of one colour each, its red channel telling which.
std::vector<uint8_t> picture(int32_t side, uint8_t red) {
  std::vector<uint8_t> p(static_cast<size_t>(side) * side * 4, 255);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = red;
  return p;
}
const std::vector<uint8_t> k16 = picture(16, 16), k32 = picture(32, 32), k48 = picture(48, 48);
const std::vector<uint8_t> k2 = picture(2, 2);

const lx::ResourceString kStrings[] = {{5, u"Five"}, {6, u"A longer text"}};
// Group 40 is not sorted by size, so the right choice cannot come from the order of the entries.
const lx::ResourceIcon kIcons[] = {
    {40, {32, 32, k32.data()}}, {40, {16, 16, k16.data()}}, {40, {48, 48, k48.data()}}, {41, {48, 48, k48.data()}}};
const lx::ResourceBitmap kBitmaps[] = {{50, {2, 2, k2.data()}}};
const lx::ResourceControl kControls[] = {{1, "defbutton", u"OK"}, {9, "label", u"Name"}};
const lx::ResourceDialog kDialogs[] = {{60, u"Settings", kControls, 2}};
const lx::ResourceTable kTable = {1033, kStrings, 2, kIcons, 4, kBitmaps, 1, kDialogs, 1};
const bool kRegistered = lx::registerModuleResources(&kTable);

// The function's own address lies in the same module as kTable, so both give the same instance.
lx::HINSTANCE self() { return lx::moduleInstanceOf(reinterpret_cast<const void*>(&self)); }

TEST(ModuleResources, TextsAreCutToTheBuffer) {
  ASSERT_TRUE(kRegistered);
  ASSERT_NE(self(), nullptr);
  char16_t buffer[8];
  EXPECT_EQ(lx::LoadStringW(self(), 5, buffer, 8), 4);
  EXPECT_EQ(std::u16string(buffer), u"Five");
  // Seven of the text's 13 units fit beside the null.
  EXPECT_EQ(lx::LoadStringW(self(), 6, buffer, 8), 7);
  EXPECT_EQ(std::u16string(buffer), u"A longe");
  EXPECT_EQ(lx::LoadStringW(self(), 7, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
  // With no room even for the null, nothing is written.
  EXPECT_EQ(lx::LoadStringW(self(), 5, buffer, 0), 0);
  int other = 0;
  EXPECT_EQ(lx::LoadStringW(&other, 5, buffer, 8), 0) << "not an instance with resources";
  EXPECT_EQ(lx::LoadStringW(nullptr, 5, buffer, 8), 0);
}

TEST(ModuleResources, AnIconGroupGivesThePictureThatSuitsTheSize) {
  // Size 20 takes the next larger picture, 32; size 64 exceeds them all and takes the largest, 48.
  // Group 41 has a single picture, which serves size 16 too.
  struct Case {
    uint32_t group;
    int32_t size, width;
  } cases[] = {{40, 16, 16}, {40, 32, 32}, {40, 20, 32}, {40, 40, 48}, {40, 64, 48}, {41, 16, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    lx::HICON icon = lx::loadIconResource(self(), c.group, c.size);
    const lx::RgbaImage* image = lx::iconImage(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->pixels[0], c.width) << "the picture of that size";
    EXPECT_TRUE(lx::DestroyIcon(icon));
  }
  EXPECT_EQ(lx::loadIconResource(self(), 42, 16), nullptr);
}

TEST(ModuleResources, BitmapsAndDialogsByNumber) {
  lx::HBITMAP bitmap = lx::loadBitmapResource(self(), 50);
  ASSERT_NE(lx::bitmapImage(bitmap), nullptr);
  EXPECT_EQ(lx::bitmapImage(bitmap)->pixels, k2);
  EXPECT_TRUE(lx::DeleteObject(bitmap));
  EXPECT_EQ(lx::loadBitmapResource(self(), 51), nullptr);
  const lx::ResourceDialog* dialog = lx::findDialogResource(self(), 60);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::u16string(dialog->caption), u"Settings");
  ASSERT_EQ(dialog->controlCount, 2u);
  EXPECT_EQ(dialog->controls[1].id, 9);
  EXPECT_EQ(lx::findDialogResource(self(), 61), nullptr);
}

}  // namespace
