/*
 * Runs the loaders against a real shared library, by path and as the program's current library.
 * The current library is process-wide, so the last test ends by unsetting it.
 */
#include "platform/resource_strings.h"

#include <gtest/gtest.h>

namespace {

const std::string kTexts = std::string(LXTEST_HOSTLIB_DIR) + "/libTestTexts.so";

TEST(ResourceStrings, WindowsLibraryNamesMapToSharedLibraries) {
  EXPECT_EQ(lx::libraryFileName("VexRes.dll"), "libVexRes.so");
  EXPECT_EQ(lx::libraryFileName("Pennon.DLL"), "libPennon.so");
  EXPECT_EQ(lx::libraryFileName("VexUtil"), "libVexUtil.so");
}

TEST(ResourceStrings, TextsLoadByAbsolutePathOnly) {
  std::u16string text;
  ASSERT_TRUE(lx::loadLibraryString(kTexts, 100, 260, &text));
  EXPECT_EQ(text, u"Copy of %s");
  // Room for 5 units leaves 4 for text, cutting "Copy of %s" to "Copy".
  ASSERT_TRUE(lx::loadLibraryString(kTexts, 100, 5, &text));
  EXPECT_EQ(text, u"Copy");  // at most size - 1 units
  EXPECT_FALSE(lx::loadLibraryString(kTexts, 999, 260, &text));
  // The same file by bare name is refused.
  EXPECT_FALSE(lx::loadLibraryString("libTestTexts.so", 100, 260, &text));
  EXPECT_FALSE(lx::loadLibraryString(std::string(LXTEST_HOSTLIB_DIR) + "/libNone.so", 100, 260, &text));
}

TEST(ResourceStrings, TheProgramsResourceLibraryServesUntilReplaced) {
  std::u16string text;
  ASSERT_TRUE(lx::setResourceLibrary(kTexts));
  ASSERT_TRUE(lx::loadResourceString(111, &text));
  EXPECT_EQ(text, u"Sitecaster");
  EXPECT_FALSE(lx::setResourceLibrary("relative.so"));
  // The failed set has already dropped the earlier library, so id 111 no longer loads.
  EXPECT_FALSE(lx::loadResourceString(111, &text));
  EXPECT_TRUE(lx::setResourceLibrary(""));
  EXPECT_FALSE(lx::loadResourceString(111, &text));
}

}  // namespace
