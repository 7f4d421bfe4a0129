/*
 * Checks the word map from its stored bytes up to its lookup rules. Most tests build entries with
 * one helper, and those on the stored form write the map to a file in a temporary directory and
 * read it into a second map. Expected bytes are spelled out by hand, so an error made alike in
 * writing and reading would still show. Other cases cover cut files, a wrong magic, replaced
 * entries, lookup at exact word numbers and a map kept as an object inside a larger record file.
 */
#include "IO/word_map.h"

#include <gtest/gtest.h>

#include <string>

#include "IO/io_file.h"
#include "IO/vlr_file.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/xstring.h"
#include "support/temp_dir.h"

namespace {

// Gives each field its own value, so that swapped fields show: word 1000 yields paragraph 10 and
// page 1. The marks sit in the first byte of layoutState and in the last byte of the whole entry,
// where a shifted or shortened copy would lose them.
WordMapEntry at(uint32_t word, uint32_t offset) {
  WordMapEntry e;
  e.wordNumber = word;
  e.inputOffset = offset;
  e.paragraph = word / 100;
  e.page = word / 1000;
  e.layoutState[0] = 0xAB;
  e.reserved[7] = 0xCD;
  return e;
}

std::string stored(const WordMap& m, const lxtest::TempDir& dir) {
  std::string name = dir.file("map.bin");
  IOFile f;
  EXPECT_EQ(f.open(name.c_str(), 7 | 32), 0);
  m.write(f);
  // Closed before the file is read back by name, so that the bytes compared are the finished file.
  f.close();
  return lxtest::readFile(name);
}

TEST(WordMap, EmptyMapIsTenBytesAndReadsBackEmpty) {
  lxtest::TempDir dir;
  WordMap m;
  std::string bytes = stored(m, dir);
  // The length is given because the text holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(bytes, std::string("MAP2\0\0\0\0\0\0", 10));
  EXPECT_EQ(m.magic(), WordMap::kMagic);
  IOFile f;
  ASSERT_EQ(f.open(dir.file("map.bin").c_str(), 1), 0);
  WordMap back;
  // An entry put in beforehand shows that read empties the map first.
  back.addEntry(at(5, 5));
  EXPECT_EQ(back.read(f), 0);
  EXPECT_EQ(back.count(), 0);
}

TEST(WordMap, StoredLayoutAndRoundTrip) {
  lxtest::TempDir dir;
  WordMap m;
  DateTime when;
  when.year = 2001;
  when.month = 2;
  when.day = 3;
  when.hour = 4;
  when.minute = 5;
  when.second = 6;
  m.setFileDate(when);
  m.addEntry(at(1000, 0x1234));
  m.addEntry(at(2000, 0x5678));
  std::string bytes = stored(m, dir);
  ASSERT_EQ(bytes.size(), 10u + 64u);
  uint32_t dos = when.toDosDateTime();
  // The date is the upper half of the packed value and is stored first; each half goes low byte
  // first.
  std::string head = "MAP2";
  head += char(dos >> 16 & 0xFF);
  head += char(dos >> 24 & 0xFF);
  head += char(dos & 0xFF);
  head += char(dos >> 8 & 0xFF);
  head += std::string("\x02\x00", 2);
  EXPECT_EQ(bytes.substr(0, 10), head);
  // Word 1000 is 0x3E8, stored E8 03; paragraph 10 is 0A; AB falls on byte 16 and CD on byte 31.
  std::string first("\xE8\x03\0\0\x34\x12\0\0\x0A\0\0\0\x01\0\0\0\xAB\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xCD", 32);
  EXPECT_EQ(bytes.substr(10, 32), first);

  IOFile f;
  ASSERT_EQ(f.open(dir.file("map.bin").c_str(), 1), 0);
  WordMap back;
  ASSERT_EQ(back.read(f), 0);
  EXPECT_EQ(back.date(), m.date());
  EXPECT_EQ(back.time(), m.time());
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.entry(1).inputOffset, 0x5678u);
  EXPECT_EQ(back.entry(1).reserved[7], 0xCD);
}

TEST(WordMap, LongAndCutMapsReadTheirWholeEntries) {
  // Entries stored, then the stored form cut to `cut` bytes (0: whole).
  struct Case {
    int32_t entries;
    int32_t cut;
    int32_t expected;
  };
  // 64 entries fill one run of read exactly and 65 need a second. The cut at 10 + 32 * 130 + 7
  // leaves 7 bytes of the 131st entry, which are dropped; 10 + 31 is one byte short of the first
  // entry.
  const Case cases[] = {{200, 0, 200},       {64, 0, 64},    {65, 0, 65}, {200, 10 + 32 * 130 + 7, 130},
                        {3, 10 + 32 * 2, 2}, {3, 10 + 31, 0}};
  for (const Case& c : cases) {
    lxtest::TempDir dir;
    WordMap m;
    // Word numbers 10, 20, 30 and so on never repeat, so addEntry replaces nothing and the count
    // equals c.entries.
    for (int32_t i = 0; i < c.entries; ++i)
      m.addEntry(at(static_cast<uint32_t>(10 * (i + 1)), static_cast<uint32_t>(i)));
    std::string bytes = stored(m, dir);
    if (c.cut > 0) bytes.resize(static_cast<size_t>(c.cut));
    std::string name = dir.write("cut.bin", bytes);
    IOFile f;
    ASSERT_EQ(f.open(name.c_str(), 1), 0);
    WordMap back;
    EXPECT_EQ(back.read(f), 0);
    ASSERT_EQ(back.count(), c.expected) << c.entries << " cut " << c.cut;
    for (int32_t i = 0; i < c.expected; ++i) {
      ASSERT_EQ(back.entry(i).wordNumber, static_cast<uint32_t>(10 * (i + 1))) << i;
      ASSERT_EQ(back.entry(i).inputOffset, static_cast<uint32_t>(i)) << i;
      ASSERT_EQ(back.entry(i).reserved[7], 0xCD) << i;
    }
  }
}

TEST(WordMap, BadMagicReadsAsEmptyWithMinusOne) {
  lxtest::TempDir dir;
  // The count of 1 and the 32 bytes after it fit each other, leaving the magic as the only reason
  // to refuse.
  std::string name = dir.write("bad.bin", std::string("MAP1\0\0\0\0\x01\0", 10) + std::string(32, 'x'));
  IOFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  WordMap m;
  m.addEntry(at(1, 1));
  EXPECT_EQ(m.read(f), -1);
  EXPECT_EQ(m.count(), 0);
}

TEST(WordMap, SameWordNumberReplacesTheLastEntry) {
  WordMap m;
  m.addEntry(at(1000, 1));
  m.addEntry(at(1000, 2));
  ASSERT_EQ(m.count(), 1);
  EXPECT_EQ(m.entry(0).inputOffset, 2u);
  // The two entries for word 20 become one, the later with offset 3, so four entries give three.
  WordMapEntry list[] = {at(10, 1), at(20, 2), at(20, 3), at(30, 4)};
  m.setEntries(list, 4);
  ASSERT_EQ(m.count(), 3);
  EXPECT_EQ(m.entry(1).inputOffset, 3u);
  WordMap c;
  c.copy(m);
  EXPECT_EQ(c.count(), 3);
  // Clearing the source after the copy shows that the copy holds entries of its own.
  m.clear();
  EXPECT_EQ(m.count(), 0);
  EXPECT_EQ(c.entry(2).wordNumber, 30u);
}

TEST(WordMap, GetEntryBoundaries) {
  WordMap m;
  EXPECT_EQ(m.getEntry(500).wordNumber, 0u);  // empty map: the zero entry
  m.addEntry(at(1000, 11));
  m.addEntry(at(2000, 22));
  m.addEntry(at(3000, 33));
  // Each entry's own number is tried along with the one after it: 1000 still gives the zero entry,
  // 1001 the first one.
  struct Case {
    uint32_t word;
    uint32_t offset;
  } cases[] = {{0, 0}, {999, 0}, {1000, 0}, {1001, 11}, {2000, 11}, {2001, 22}, {3000, 22}, {3001, 33}, {99999, 33}};
  for (const auto& c : cases) EXPECT_EQ(m.getEntry(c.word).inputOffset, c.offset) << c.word;
}

TEST(WordMap, TravelsAsANamedObjectOfARecordFile) {
  lxtest::TempDir dir;
  vlrFile f;
  ASSERT_EQ(f.openFile(dir.file("INDEX_D.IX").c_str(), 7, false), 0);
  WordMap m;
  for (uint32_t w = 1000; w <= 5000; w += 1000) m.addEntry(at(w, w * 3));
  int32_t pos = 0;
  // The size is stated before the map is written, so storedSize must match what write puts out: 10
  // + 32 * 5 = 170 bytes.
  IOBuffer* out = f.beginObject("Map", m.storedSize(), &pos);
  ASSERT_NE(out, nullptr);
  m.write(*out);
  f.endObject();
  XString name(32);
  IOBuffer* in = f.openObject(pos, name);
  ASSERT_NE(in, nullptr);
  EXPECT_STREQ(name.text(), "Map");
  WordMap back;
  ASSERT_EQ(back.read(*in), 0);
  EXPECT_EQ(back.count(), 5);
  // The nearest entry below 4500 is 4000, stored with offset 4000 * 3.
  EXPECT_EQ(back.getEntry(4500).inputOffset, 12000u);
}

}  // namespace
