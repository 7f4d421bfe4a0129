/*
 * Checks the naming functions against tables of inputs and the exact texts expected. Dates,
 * suffixes, copy names and positions are pure text and get their inputs directly. The searches for
 * a free name run against real files in a temporary folder, with the user's preferences seeded in
 * a registry object. Both must be set up before the call under test, because its answer depends on
 * them, and both are built anew in each pass of a loop, so that one case does not see the files or
 * settings of another.
 */
#include "new_item_names.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }

// The seeded values must lie under the very key the naming code reads; under another key the cases
// would run on defaults.
const std::string kPrefs = "Software\\Halvorn\\Quillmark\\Quillmark User Preferences";

// 3 March 2009 was a Tuesday.
const ItemDate kMarch3{2009, 3, 2, 3};

// Knows only March and Tuesday, so that one pattern can meet both a translated name and the empty
// answer that calls for the English one.
class GermanNames : public ItemDateNames {
 public:
  std::u16string MonthName(int32_t month, bool abbreviated) const override {
    if (month == 3) return abbreviated ? u"Mrz" : u"M\u00e4rz";
    return u"";  // the others are not known
  }
  std::u16string DayName(int32_t day, bool abbreviated) const override {
    if (day == 2) return abbreviated ? u"Di" : u"Dienstag";
    return u"";
  }
};

TEST(NewItemNames, DatesFollowTheirPatterns) {
  struct Case {
    std::u16string pattern;
    int32_t n;
    ItemDate date;
    std::u16string out;
  };
  // Worked cases: for 2005 "y" gives 5 and "yyy" gives 05 and 5, hence "5 055". Month 13 has no
  // English name and yields XXX in both lengths. In 'a/b''' the third quote from the end closes
  // the text and the last two enclose nothing, so they add nothing. An unclosed quote runs to the
  // end, which keeps its yyyy from being read as a year.
  const Case cases[] = {
      {u"yyyy'-'MM'-'dd", 0, kMarch3, u"2009-03-03"},
      {u"d/M/yy", 0, kMarch3, u"3-3-09"},  // slashes become dashes
      {u"d/M/yy", 3, kMarch3, u"3-3-09 (3)"},
      {u"d/M/yy", 1, kMarch3, u"3-3-09"},
      {u"y yyy", 0, ItemDate{2005, 1, 6, 1}, u"5 055"},  // "yyy" is "yy" then "y"
      {u"MMMM MMM M", 0, ItemDate{2009, 2, 0, 1}, u"February Feb 2"},
      {u"dddd ddd d", 0, kMarch3, u"Tuesday Tue 3"},
      {u"dddd", 0, ItemDate{2009, 3, 0, 1}, u"Sunday"},  // day 7 of the week
      {u"MMMM MMM", 0, ItemDate{2009, 13, 1, 1}, u"XXX XXX"},
      {u"'Scan of' d", 0, kMarch3, u"Scan of 3"},
      {u"'a/b''' x", 0, kMarch3, u"a-b x"},
      {u"d 'unclosed yyyy", 0, kMarch3, u"3 unclosed yyyy"},
      {u"", 2, kMarch3, u" (2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatItemDate(c.pattern, c.n, c.date), c.out) << lx::utf16ToUtf8(c.pattern);

  GermanNames german;
  EXPECT_EQ(FormatItemDate(u"dddd, d. MMMM; MMM", 0, kMarch3, &german), u"Dienstag, 3. M\u00e4rz; Mrz");
  // February and day 3 are unknown to GermanNames, so both come out in English.
  EXPECT_EQ(FormatItemDate(u"MMMM ddd", 0, ItemDate{2009, 2, 3, 4}, &german), u"February Wed");
}

// Two threads format different dates at once; a buffer shared between calls would let one date
// show up in the other's text.
TEST(NewItemNames, DatesOfTwoThreadsDoNotMix) {
  std::atomic<int> wrong{0};
  auto run = [&](ItemDate date, std::u16string expected) {
    for (int i = 0; i < 2000; ++i)
      if (FormatItemDate(u"yyyy-MM-dd dddd", 0, date) != expected) ++wrong;
  };
  std::thread a(run, kMarch3, u"2009-03-03 Tuesday");
  std::thread b(run, ItemDate{1999, 12, 5, 31}, u"1999-12-31 Friday");
  // Both threads use the counter by reference, so they must end before it is read and before it
  // goes out of scope.
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(NewItemNames, NumberingSuffixesByStyle) {
  struct Case {
    int32_t style, n;
    std::u16string suffix;
  };
  // The style sets a least width, not a fixed one: 123 in style 1 keeps its three digits. In
  // styles without a width, number 1 has no suffix, so the first numbered name is "(2)".
  const Case cases[] = {{1, 1, u" 01"},    {1, 123, u" 123"}, {2, 7, u" 007"}, {3, 7, u" 0007"},
                        {4, 7, u" 00007"}, {0, 1, u""},       {0, 2, u" (2)"}, {9, 12, u" (12)"}};
  for (const Case& c : cases) EXPECT_EQ(FormatNumberSuffix(c.style, c.n), c.suffix) << c.style << " " << c.n;
}

TEST(NewItemNames, UniqueNamesSkipWhatExists) {
  struct Case {
    int32_t style;  // -1: no preference stored
    std::vector<std::string> existing;
    std::u16string name;
  };
  // The bare name is tried first in the numbered styles too: style 1 reaches " 01" only because
  // Scan.tif exists.
  const Case cases[] = {
      {-1, {}, u"Scan"},
      {-1, {"Scan.tif"}, u"Scan (2)"},
      {-1, {"Scan.tif", "Scan (2).tif"}, u"Scan (3)"},
      {1, {"Scan.tif"}, u"Scan 01"},
      {1, {"Scan.tif", "Scan 01.tif"}, u"Scan 02"},
      {3, {"Scan.tif"}, u"Scan 0001"},
      {-1, {"Scan.tif/"}, u"Scan (2)"},  // a folder of that name counts too
  };
  for (const Case& c : cases) {
    ScopedRegistry reg;
    lxtest::TempDir dir;
    for (const std::string& e : c.existing) {
      // A trailing slash in the table marks an entry to be made as a folder.
      if (e.back() == '/')
        std::filesystem::create_directory(dir.file(e));
      else
        dir.write(e, "x");
    }
    if (c.style >= 0) {
      ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, kPrefs, "ItemNumbering", static_cast<uint32_t>(c.style)), 0);
    }
    char16_t name[32] = u"Scan";
    EXPECT_TRUE(MakeUniqueNewItemName(u(dir.path()).c_str(), name, 32, u".tif"));
    EXPECT_EQ(std::u16string(name), c.name);

    char16_t path[256];
    std::u16string whole = u(dir.path() + "/Scan.tif");
    // Copies the ending zero as well, at two bytes a unit; the rest of the buffer stays unset.
    std::memcpy(path, whole.c_str(), (whole.size() + 1) * 2);
    // The same free name is expected again, as nothing was created under the name found above.
    EXPECT_TRUE(MakeUniqueFilePath(path, 256));
    EXPECT_EQ(std::u16string(path), u(dir.path() + "/") + c.name + u".tif");
  }
}

TEST(NewItemNames, UniqueNamesStayInsideTheirBuffers) {
  ScopedRegistry reg;
  lxtest::TempDir dir;
  dir.write("Scan.tif", "x");
  char16_t name[8] = u"Scan";  // "Scan (2)" needs 9 units
  // A mark behind the ending zero at index 4: it shows that a refused call writes nothing, not
  // even past the visible text.
  name[5] = u'#';
  EXPECT_FALSE(MakeUniqueNewItemName(u(dir.path()).c_str(), name, 8, u".tif"));
  EXPECT_EQ(std::u16string(name), u"Scan");
  EXPECT_EQ(name[5], u'#');
  std::u16string whole = u(dir.path() + "/Scan.tif");
  std::vector<char16_t> path(whole.size() + 4, u'#');  // room for 3 more units, not 4
  std::memcpy(path.data(), whole.c_str(), (whole.size() + 1) * 2);
  EXPECT_FALSE(MakeUniqueFilePath(path.data(), path.size()));
  EXPECT_EQ(std::u16string(path.data()), whole);
  EXPECT_FALSE(MakeUniqueNewItemName(nullptr, name, 8, u".tif"));
}

TEST(NewItemNames, ScanNamesFromTheUsersPatterns) {
  ItemDate today = CurrentItemDate();
  std::u16string year = u(std::to_string(today.year));
  struct Case {
    const char* what;
    std::string prefix, document, suffix, separator;
    bool custom;
    std::u16string first, second;
  };
  // The count of n's gives the width: "nnn" makes 001. In "nAn" both count, the number stands at
  // the first and the second vanishes: 01A. Without any n the number goes before the suffix text,
  // or forms a part of its own when the suffix is empty. A custom document name is taken
  // literally; otherwise it is a date pattern.
  const Case cases[] = {
      {"numbered prefix", "nnn", "Scan", "", " ", true, u"001 Scan.tif", u"002 Scan.tif"},
      {"date prefix, empty suffix", "yyyy", "Scan", "", " ", true, year + u" Scan 1.tif", year + u" Scan 2.tif"},
      {"number inside the suffix", "", "Scan", "x-nn-y", "_", true, u"Scan_x-01-y.tif", u"Scan_x-02-y.tif"},
      {"letters n apart", "", "Scan", "nAn", "_", true, u"Scan_01A.tif", u"Scan_02A.tif"},
      {"suffix without n", "", "Scan", "page", "_", true, u"Scan_1page.tif", u"Scan_2page.tif"},
      {"a document name pattern", "nn", "'Doc' yyyy", "", "-", false, u"01-Doc " + year + u".tif",
       u"02-Doc " + year + u".tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRegistry reg;
    lxtest::TempDir dir;
    ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, kPrefs, "ScanPrefixName", c.prefix), 0);
    ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, kPrefs, "ScanDocName", c.document), 0);
    ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, kPrefs, "ScanSuffixName", c.suffix), 0);
    ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, kPrefs, "ScanSeparatorName", c.separator), 0);
    ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, kPrefs, "ScanDocNameIsCustom", c.custom ? 1 : 0), 0);
    std::u16string folder = u(dir.path() + "/");
    std::u16string path;
    ASSERT_TRUE(MakeNewScanDocName(folder, &path, u".tif"));
    EXPECT_EQ(path, folder + c.first);
    // Taking the first name on disk forces the next call on to number 2.
    dir.write(lx::utf16ToUtf8(c.first), "x");
    ASSERT_TRUE(MakeNewScanDocName(folder, &path, u".tif"));
    EXPECT_EQ(path, folder + c.second);
  }
}

TEST(NewItemNames, CopyNamesCountUp) {
  const CopyNameTexts withConnector{u"Copy of %s", u"Copy (%d) of %s", u"Copy ", u"of "};
  const CopyNameTexts plain{u"Copy %s", u"Copy %d %s", u"Copy ", u""};
  struct Case {
    const CopyNameTexts* texts;
    std::u16string name, next;
  };
  // A name is a copy when the prefix and connector match, in any case, with a number from 2 to
  // 1073741824 allowed between them. Other numbers make the whole name an original, so "Copy 1 of
  // Letter" gets a new "Copy of". With no connector the prefix alone is enough: in "Copy 1 Letter"
  // the 1 belongs to the rest, giving "Copy 2 1 Letter", and 7Letter is no number because no space
  // follows the digit.
  const Case cases[] = {
      {&withConnector, u"Letter", u"Copy of Letter"},
      {&withConnector, u"Copy of Letter", u"Copy (2) of Letter"},
      {&withConnector, u"COPY OF Letter", u"Copy (2) of Letter"},
      {&withConnector, u"Copy 2 of Letter", u"Copy (3) of Letter"},
      {&withConnector, u"Copy 41 of Letter", u"Copy (42) of Letter"},
      {&withConnector, u"Copy 1 of Letter", u"Copy of Copy 1 of Letter"},  // below 2
      {&withConnector, u"Copy 1073741825 of X", u"Copy of Copy 1073741825 of X"},
      {&withConnector, u"Copy 1073741824 of X", u"Copy (1073741825) of X"},
      {&withConnector, u"Copy 99999999999999999999 of X", u"Copy of Copy 99999999999999999999 of X"},
      {&withConnector, u"Copycat", u"Copy of Copycat"},
      {&plain, u"Letter", u"Copy Letter"},
      {&plain, u"Copy Letter", u"Copy 2 Letter"},
      {&plain, u"Copy 2 Letter", u"Copy 3 Letter"},
      {&plain, u"Copy 1 Letter", u"Copy 2 1 Letter"},
      {&plain, u"Copy 7Letter", u"Copy 2 7Letter"},
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(NextCopyName(c.name, *c.texts, &out), 1);
    EXPECT_EQ(out, c.next) << lx::utf16ToUtf8(c.name);
  }
  std::u16string out = u"unchanged";
  EXPECT_EQ(NextCopyName(u"", withConnector, &out), 0);
  EXPECT_EQ(out, u"unchanged");

  // This overload takes its texts from the library, so the library must be set before the call.
  ASSERT_TRUE(lx::setResourceLibrary(std::string(LXTEST_HOSTLIB_DIR) + "/libTestTexts.so"));
  const uint32_t ids[4] = {100, 101, 102, 103};
  EXPECT_EQ(NextCopyName(u"Copy 5 of Plan", ids, &out), 1);
  EXPECT_EQ(out, u"Copy (6) of Plan");
  lx::setResourceLibrary("");
}

TEST(NewItemNames, SmallTextHelpers) {
  int32_t start = -1, dot = -1, end = -1;
  // The name starts at 7, after the slash at 6. The dot at 4 belongs to a folder and loses to the
  // one at 11. 123 has two further digits, so the end is 7 + 2 = 9.
  FindNamePositions(u"/a/b.c/name.txt", 123, &start, &dot, &end);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(dot, 11);
  EXPECT_EQ(end, 9);  // two digits beyond the first
  FindNamePositions(u"plain", 5, &start, &dot, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(dot, 0);
  EXPECT_EQ(end, 0);

  char16_t buffer[6];
  // The filler shows how far a copy writes: with n = 4 three units and a zero fill indexes 0 to 3,
  // and index 4 must keep its mark.
  std::fill(buffer, buffer + 6, u'#');
  CopyTerminated(buffer, u"abcdefgh", 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(buffer[4], u'#');
  CopyTerminated(buffer, u"x", 4);
  EXPECT_EQ(std::u16string(buffer), u"x");
  buffer[0] = u'q';
  CopyTerminated(buffer, u"abc", 0);
  EXPECT_EQ(buffer[0], u'q');

  EXPECT_TRUE(StartsWith(u"Quillmark", u"Quill"));
  EXPECT_FALSE(StartsWith(u"quillmark", u"Quill"));
  EXPECT_FALSE(StartsWith(u"Qu", u"Quill"));
}

}  // namespace
