/*
 * Checks the [Files] entries of an INI file and the binary record file by comparing what lands on
 * disk with bytes spelt out by recordBytes, so that a changed layout fails even when writing and
 * reading still agree. The record tests pass a base path and look at the file with "2" appended.
 * Calls within a test build on one another: Put changes both the file and the loaded records,
 * which later Find calls read.
 */
#include "item_record_file.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/profile_ini.h"
#include "platform/unicode_text.h"
#include "support/temp_dir.h"

namespace {

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }

// Low byte first; the cast to unsigned makes the shifts of a negative number well defined, and -1
// comes out as four 0xFF bytes.
void le32(std::string* out, int32_t v) {
  uint32_t x = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(x >> (8 * i)));
}

// One record spelt out byte by byte: count, three numbers, the name in
// UTF-16LE and its null.
std::string recordBytes(const std::string& ascii, int32_t a, int32_t b, int32_t c) {
  // The count takes in the null: 2 for "b", 10 for "Page1.tif".
  std::string out(1, static_cast<char>(ascii.size() + 1));
  le32(&out, a);
  le32(&out, b);
  le32(&out, c);
  for (char ch : ascii) {
    out.push_back(ch);
    out.push_back('\0');
  }
  out.append(2, '\0');
  return out;
}

TEST(ItemRecordFile, IniEntriesHoldThreeNumbers) {
  lxtest::TempDir dir;
  std::string ini = dir.write("items.ini",
                              "[Files]\n"
                              "pair.tif=10, 20\n"
                              "empty.tif=\n"
                              "many.tif=1 2,3 4\n"
                              "junk.tif=x,7\n");
  struct Case {
    const char* name;
    int32_t first, second, third;
  };
  // Blanks and commas both separate, and a fourth number is dropped. "x" reads as 0 but still
  // takes the first place, so the 7 stays second.
  for (const Case& c : {Case{"pair.tif", 10, 20, 0}, Case{"empty.tif", -1, -1, 0}, Case{"many.tif", 1, 2, 3},
                        Case{"JUNK.TIF", 0, 7, 0}, Case{"missing.tif", -1, -1, 0}}) {
    int32_t a = 99, b = 99, t = 99;
    ReadIniFileEntry(u(ini), u(c.name), &a, &b, &t);
    EXPECT_EQ(a, c.first) << c.name;
    EXPECT_EQ(b, c.second) << c.name;
    EXPECT_EQ(t, c.third) << c.name;
  }
  WriteIniFileEntry(u(ini), u"new.tif", 3, -4, 5, true);
  EXPECT_EQ(lx::profileString(ini, "Files", "new.tif", ""), "3,-4,5");
  int32_t a, b, t;
  ReadIniFileEntry(u(ini), u"new.tif", &a, &b, &t);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -4);
  EXPECT_EQ(t, 5);

  // Paths of 260 units or more are left alone when guarded, and never read.
  std::string longPath = dir.path() + "/" + std::string(260, 'l') + ".ini";
  WriteIniFileEntry(u(longPath), u"x", 1, 2, 3, true);
  WriteIniFileEntry(u"", u"x", 1, 2, 3, true);
  EXPECT_EQ(lxtest::readFile(longPath), "");
  std::string under = dir.write("u.ini", "[Files]\nx=1,2,3\n");
  // a still holds the 3 read above, so -1 must have come from this call.
  ReadIniFileEntry(u(under + std::string(260, '/')), u"x", &a, &b, &t);
  EXPECT_EQ(a, -1);
}

TEST(ItemRecordFile, RecordsAreWrittenInTheirLayoutAndOverwrittenInPlace) {
  lxtest::TempDir dir;
  std::u16string base = u(dir.file("folder"));
  ItemRecordFile records;
  ASSERT_TRUE(records.Put(base, u"Page1.tif", 1, 2, 3));
  std::string first = recordBytes("Page1.tif", 1, 2, 3);
  // One count byte and three numbers of four bytes make 13; nine letters and the null take two
  // bytes each, 33 in all.
  EXPECT_EQ(first.size(), 13u + 2 * (9 + 1));
  EXPECT_EQ(lxtest::readFile(dir.file("folder2")), first);

  ASSERT_TRUE(records.Put(base, u"b", -1, 0, 0));
  EXPECT_EQ(lxtest::readFile(dir.file("folder2")), first + recordBytes("b", -1, 0, 0));

  // The same name in other letters overwrites its record.
  ASSERT_TRUE(records.Put(base, u"PAGE1.TIF", 7, 8, 9));
  // The stored letters change with the numbers, and the record of "b" stays where it was because
  // the new name is as long as the old.
  EXPECT_EQ(lxtest::readFile(dir.file("folder2")), recordBytes("PAGE1.TIF", 7, 8, 9) + recordBytes("b", -1, 0, 0));

  int32_t a, b, c;
  bool found = false;
  EXPECT_EQ(records.Find(u"page1.tif", &a, &b, &c, &found), 9);
  EXPECT_TRUE(found);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(records.Find(u"page1.tif", &a, &b, nullptr), 8);             // the pair asked for: the second
  EXPECT_EQ(records.Find(u"page1.tif", nullptr, nullptr, nullptr), 10);  // the count byte
  // A record whose numbers are 0 is told from a missing one.
  EXPECT_EQ(records.Find(u"B", &a, &b, &c, &found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(records.Find(u"nope", &a, &b, &c, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, 0);

  ItemRecordFile other;
  EXPECT_EQ(other.LoadAndFind(u(dir.file("none")), u"b", &a, &b, &c, &found), 0);
  EXPECT_FALSE(found);
  // The count byte must hold the length with its null: 254 + 1 = 255 fits, 255 + 1 does not.
  EXPECT_FALSE(records.Put(base, std::u16string(255, u'x'), 0, 0, 0));
  EXPECT_TRUE(records.Put(base, std::u16string(254, u'x'), 0, 0, 0));
}

TEST(ItemRecordFile, ADamagedTailEndsTheRecordsAndIsReplacedByTheNext) {
  struct Case {
    const char* what;
    std::string tail;
  };
  // A record for "second" takes 13 + 14 = 27 bytes, so 20 of them break off inside the name. A
  // count of 5 followed by one byte has no complete numbers. A count of 0 ends the walk although a
  // whole record follows it.
  const Case cases[] = {
      {"cut in a record", recordBytes("second", 4, 5, 6).substr(0, 20)},
      {"cut in the header", std::string("\x05\x01", 2)},
      {"a count of 0", std::string(1, '\0') + recordBytes("hidden", 1, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lxtest::TempDir dir;
    std::string good = recordBytes("first", 1, 2, 3);
    dir.write("f2", good + c.tail);
    ItemRecordFile records;
    ASSERT_TRUE(records.Load(u(dir.file("f"))));
    bool found = false;
    int32_t a;
    EXPECT_EQ(records.Find(u"first", &a, nullptr, nullptr, &found), 2);
    EXPECT_TRUE(found);
    records.Find(u"second", &a, nullptr, nullptr, &found);
    EXPECT_FALSE(found);
    records.Find(u"hidden", &a, nullptr, nullptr, &found);
    EXPECT_FALSE(found);

    // Put writes where the walk stopped, so the tail must be gone and the new record follow
    // "first" directly.
    ASSERT_TRUE(records.Put(u(dir.file("f")), u"new", 7, 8, 9));
    EXPECT_EQ(lxtest::readFile(dir.file("f2")), good + recordBytes("new", 7, 8, 9));
    records.Find(u"new", &a, nullptr, nullptr, &found);
    EXPECT_TRUE(found);
  }
}

TEST(ItemRecordFile, ShiftSecondLeavesNegativeNumbersAlone) {
  lxtest::TempDir dir;
  dir.write("f2", recordBytes("a", 1, -1, 1) + recordBytes("b", 2, 0, 2) + recordBytes("c", 3, 10, 3));
  ItemRecordFile records;
  // No Load comes before this: ShiftSecond reads the file itself. With 5 added, 0 becomes 5 and 10
  // becomes 15, while -1 stays.
  EXPECT_EQ(records.ShiftSecond(u(dir.file("f")), 5), 0);
  EXPECT_EQ(lxtest::readFile(dir.file("f2")),
            recordBytes("a", 1, -1, 1) + recordBytes("b", 2, 5, 2) + recordBytes("c", 3, 15, 3));
  EXPECT_EQ(records.ShiftSecond(u(dir.file("missing")), 5), 0);
  EXPECT_EQ(lxtest::readFile(dir.file("missing2")), "");
}

TEST(ItemRecordFile, TheBuilderStaysInsideItsBuffer) {
  ItemRecordBuilder builder;
  builder.Reserve(1);
  ASSERT_TRUE(builder.Add(u"one", 1, 2, 3));
  ASSERT_TRUE(builder.Add(u"two", 4, 5, 6));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(builder.Data()), builder.Size()),
            recordBytes("one", 1, 2, 3) + recordBytes("two", 4, 5, 6));
  // 525 + 1 bytes hold records of 21 + 21 bytes and then as many as fit.
  size_t added = 2;
  while (builder.Add(u"two", 0, 0, 0)) ++added;
  // A three-letter name makes 13 + 2 * 4 = 21 bytes; 25 such records fill 525 bytes, and another
  // would need 546 of the 526.
  EXPECT_EQ(added, (525 + 1 - 1) / 21);
  EXPECT_LE(builder.Size(), 525u);
  EXPECT_FALSE(builder.Add(std::u16string(255, u'x'), 0, 0, 0));
  ItemRecordBuilder none;
  EXPECT_FALSE(none.Add(u"a", 0, 0, 0));
}

}  // namespace
