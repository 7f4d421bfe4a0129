/*
 * Tests the digit, file and path helpers with tables of cases and with real files in temporary
 * folders. Functions that change a path in place get a writable copy, often widened with nulls to
 * leave room for a longer name. Failing calls are also held to leaving the path as it was.
 */
#include "link_file_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/unicode_text.h"
#include "support/temp_dir.h"

namespace {

std::u16string wide(const std::string& s) { return lx::utf8ToUtf16(s); }

TEST(LinkFileHelpers, DigitsAndTheirValue) {
  // Digits and value are separate columns because they can disagree: 2147483648 is all digits but
  // one past the largest result, so its value is 0. U+0663 is a digit in Unicode, yet only 0 to 9
  // count.
  struct Case {
    const char16_t* text;
    bool digits;
    int32_t value;
  } cases[] = {{u"", true, 0},           {u"0", true, 0},       {u"104", true, 104}, {u"007", true, 7},
               {u"12a", false, 0},       {u"-5", false, 0},     {u" 5", false, 0},   {u"2147483647", true, 2147483647},
               {u"2147483648", true, 0}, {u"\u0663", false, 0}, {nullptr, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? lx::utf16ToUtf8(c.text) : "null");
    EXPECT_EQ(IsAllDigits(c.text), c.digits);
    EXPECT_EQ(ParseDecimal(c.text), c.value);
  }
}

TEST(LinkFileHelpers, FilesTheirSizesAndFolders) {
  lxtest::TempDir dir;
  std::string file = dir.write("seven.bin", "1234567");
  // The target is never created, so following the link would fail while looking at the link itself
  // succeeds.
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  EXPECT_TRUE(FileExists(wide(file).c_str()));
  EXPECT_TRUE(FileExists(wide(dir.path()).c_str()));
  EXPECT_TRUE(FileExists(wide(dir.file("dangling")).c_str())) << "a link that leads nowhere is there";
  EXPECT_FALSE(FileExists(wide(dir.file("missing")).c_str()));
  EXPECT_FALSE(FileExists(u""));
  EXPECT_EQ(FileSizeOf(wide(file).c_str()), 7u);
  EXPECT_EQ(FileSizeOf(wide(dir.file("missing")).c_str()), 0u);

  struct Case {
    std::u16string path, folder;
  } cases[] = {{u"/a/b/c.txt", u"/a/b/"}, {u"/a/b/", u"/a/b/"}, {u"/file", u"/"},
               {u"c.txt", u""},           {u"C:x", u""},        {u"", u""}};
  for (const Case& c : cases) {
    // The cut writes a null but leaves the string's length alone, so the result is read through
    // c_str().
    std::u16string p = c.path;
    CutToFolder(p.data());
    EXPECT_EQ(std::u16string(p.c_str()), c.folder) << lx::utf16ToUtf8(c.path);
  }

  EXPECT_TRUE(HasExtension(u"a.BMP", u".bmp"));
  EXPECT_FALSE(HasExtension(u".bmp", u".bmp"));
  EXPECT_FALSE(HasExtension(u"a.bmpx", u".bmp"));
}

TEST(LinkFileHelpers, AUniqueFileNameTakesTheFirstFreeNumber) {
  lxtest::TempDir dir;
  // With memo.txt and memo000.txt taken, the first free name is memo001.txt.
  dir.write("memo.txt", "");
  dir.write("memo000.txt", "");
  dir.write("longname9.txt", "");
  dir.write("five.htmlx", "");
  dir.write("noext", "");
  struct Case {
    const char* what;
    std::string name;
    int32_t result;
    std::string becomes;
  } cases[] = {
      {"missing: unchanged", "fresh.txt", 1, "fresh.txt"},
      {"four letters", "memo.txt", 1, "memo001.txt"},
      {"no extension", "noext", 1, "noext000"},
      {"a base name of nine characters", "longname9.txt", 0, "longname9.txt"},
      {"an extension of six characters", "five.htmlx", 0, "five.htmlx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string path = wide(dir.file(c.name));
    // The added nulls give the function 300 units to write in and still end the text where it
    // ended before.
    path.resize(300, u'\0');
    EXPECT_EQ(MakeUniqueFileName(path.data(), path.size()), c.result);
    EXPECT_EQ(lx::utf16ToUtf8(path.c_str()), dir.file(c.becomes));
  }

  std::u16string tight = wide(dir.file("memo.txt"));
  size_t fits = tight.size() + 1;  // room for the name as it is, not for three digits more
  tight.resize(fits, u'\0');
  // The numbered name needs three units more than there are, so the call fails before writing.
  EXPECT_EQ(MakeUniqueFileName(tight.data(), fits), 0);
  EXPECT_EQ(lx::utf16ToUtf8(tight.c_str()), dir.file("memo.txt"));

  // The folder grows to at least 270 characters, past the limit of 260, while base name and
  // extension stay short; the folder alone causes the 0.
  std::string deep = dir.path();
  while (deep.size() < 270) deep += "/folder-of-a-deep-tree";
  // The temporary folder and its slash are cut off because write takes a name inside that folder.
  dir.write(deep.substr(dir.path().size() + 1) + "/a.txt", "");
  std::u16string far = wide(deep + "/a.txt");
  far.resize(400, u'\0');
  EXPECT_EQ(MakeUniqueFileName(far.data(), far.size()), 0) << "a folder of 260 characters or more";
}

TEST(LinkFileHelpers, AllNumbersTakenGivesNoName) {
  lxtest::TempDir dir;
  // The plain name must exist too, or the function would return 1 without trying a number.
  dir.write("x.dat", "");
  char number[4];
  // Takes x000.dat to x999.dat, so the search runs through its whole range.
  for (int n = 0; n <= 999; ++n) {
    std::snprintf(number, sizeof number, "%03d", n);
    dir.write(std::string("x") + number + ".dat", "");
  }
  std::u16string path = wide(dir.file("x.dat"));
  path.resize(300, u'\0');
  EXPECT_EQ(MakeUniqueFileName(path.data(), path.size()), 0);
  EXPECT_EQ(lx::utf16ToUtf8(path.c_str()), dir.file("x.dat"));
}

}  // namespace
