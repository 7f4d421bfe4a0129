// Files written by an earlier build, committed under tests/data/store: the
// current code must read them, and must still write them byte for byte.
// Setting LEXCORE_WRITE_FIXTURES to a folder writes fresh copies there (see
// tests/data/NOTES.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "IO/io_file.h"
#include "IO/trie_file.h"
#include "IO/vlr_file.h"
#include "IO/word_map.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/xstring.h"
#include "support/temp_dir.h"

namespace {

// Everything but the day is constant, so repeated builds give the same dates and the files can be
// compared byte for byte. Record n uses day n: fixedDate(2) is 2004-03-02 12:34:56.
DateTime fixedDate(int day) {
  DateTime d;
  d.year = 2004;
  d.month = 3;
  d.day = static_cast<uint8_t>(day);
  d.hour = 12;
  d.minute = 34;
  d.second = 56;
  return d;
}

// The document-file fixture: five typed fields, records 0..3, a word map
// object after record 1, record 2 replaced by a longer copy at the end.
void buildRecordFile(const std::string& name) {
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 7, true), 0);
  // The order of these calls fixes the field numbers, 0 for FileName up to 4 for Data, which the
  // setters below and the read-back test use. Reordering them changes both the numbering and the
  // expected bytes.
  f.addField("FileName", 'T');
  f.addField("ModDate", 'D');
  f.addField("FileSize", 'L');
  f.addField("Flags", 'S');
  f.addField("Data", 'B');
  f.setTitle("DocumentFile");
  const char user[] = "fixture user area";
  // sizeof counts the closing zero byte, so 18 bytes are stored for 17 characters.
  f.setUserData(user, sizeof user);
  for (int n = 0; n < 4; ++n) {
    f.clearRecord();
    // Record 0 is appended with its fields cleared, which is why the file-order walk expects an
    // empty name first.
    if (n > 0) {
      f.setText(0, ("/docs/file" + std::to_string(n) + ".txt").c_str());
      f.setDate(1, fixedDate(n));
      f.setLong(2, 1000 * n);
      f.setShort(3, static_cast<int16_t>(-n));
      // A high byte and a zero byte inside the value show that the field is kept by length, not as
      // zero-ended text. Record 3 holds ff 00 03.
      const uint8_t data[] = {0xFF, 0x00, static_cast<uint8_t>(n)};
      f.setField(4, data, 3);
    }
    f.appendRecord(n);
    if (n == 1) {
      WordMap m;
      m.setFileDate(fixedDate(1));
      for (uint32_t w = 1000; w <= 3000; w += 1000) {
        WordMapEntry e;
        e.wordNumber = w;
        e.inputOffset = w * 6;
        m.addEntry(e);
      }
      // The size is passed before the content is written, so all entries must be in the map before
      // storedSize() is called.
      int32_t pos = 0;
      IOBuffer* out = f.beginObject("Map", m.storedSize(), &pos);
      m.write(*out);
      f.endObject();
    }
  }
  // Loading the record first keeps its other fields: after the name grows from 15 to 38
  // characters, the long is still 2000 and the short -2.
  f.readRecord(2);
  f.setText(0, "/docs/a-much-longer-name-for-file2.txt");
  f.putRecord(2);
}

// The key-file fixture: 300 words, 20 document names and 5 folders.
void buildKeyFile(const std::string& name) {
  TrieFile f;
  ASSERT_EQ(f.create(name.c_str(), 513), 0);
  for (int i = 0; i < 300; ++i) {
    // 7919 and 1000 share no factor, so the 300 numbers are all different but arrive out of order:
    // 0, 919, 838 and so on. The lookup test repeats this formula, so change both together.
    std::string w = "3word" + std::to_string((i * 7919) % 1000);
    f.insertValue(w.data(), int32_t(w.size()), uint32_t(i + 1), nullptr);
  }
  for (int i = 0; i < 20; ++i) {
    std::string d = "2" + std::to_string(i % 5) + "doc" + std::to_string(i);
    f.insertValue(d.data(), int32_t(d.size()), uint32_t(i + 1), nullptr);
  }
  // Folder values start at 0, while words and documents store i + 1.
  for (int i = 0; i < 5; ++i) {
    std::string p = "1/docs/folder" + std::to_string(i);
    f.insertValue(p.data(), int32_t(p.size()), uint32_t(i), nullptr);
  }
  f.close();
}

// Does nothing unless the variable is set. The tests call it before comparing, so fresh copies are
// written even when the comparison then fails.
void maybeWriteFixture(const std::string& built, const std::string& name) {
  const char* out = std::getenv("LEXCORE_WRITE_FIXTURES");
  if (out == nullptr) return;
  IOFile f;
  ASSERT_EQ(f.open((std::string(out) + "/" + name).c_str(), 7 | 32), 0);
  std::string bytes = lxtest::readFile(built);
  f.write(bytes.data(), int32_t(bytes.size()));
  f.close();
}

TEST(StoreFixtures, RecordFileIsStillWrittenByteForByte) {
  lxtest::TempDir dir;
  std::string name = dir.file("INDEX_D.IX");
  buildRecordFile(name);
  maybeWriteFixture(name, "INDEX_D.IX");
  // Only the first name is given to buildRecordFile; this second file is expected beside it from
  // the same build.
  maybeWriteFixture(dir.file("INDEX_DI.IX"), "INDEX_DI.IX");
  EXPECT_EQ(lxtest::readFile(name), lxtest::readFile(lxtest::dataPath("store/INDEX_D.IX")));
  EXPECT_EQ(lxtest::readFile(dir.file("INDEX_DI.IX")), lxtest::readFile(lxtest::dataPath("store/INDEX_DI.IX")));
}

TEST(StoreFixtures, CommittedRecordFileReadsBack) {
  lxtest::TempDir dir;
  // Both files go into one folder under their own names, since the open below names only the
  // first.
  std::string name = dir.write("INDEX_D.IX", lxtest::readFile(lxtest::dataPath("store/INDEX_D.IX")));
  dir.write("INDEX_DI.IX", lxtest::readFile(lxtest::dataPath("store/INDEX_DI.IX")));
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 1, true), 0);
  EXPECT_STREQ(f.title(), "DocumentFile");
  ASSERT_EQ(f.getRecordCount(), 4);
  ASSERT_EQ(f.fieldCount(), 5);
  EXPECT_EQ(f.fieldType(4), 'B');
  EXPECT_EQ(f.findField("FileSize"), 2);
  char user[32] = {};
  f.getUserData(user, sizeof user);
  EXPECT_STREQ(user, "fixture user area");
  XString text(256);
  f.readRecord(2);
  f.getText(0, text);
  EXPECT_STREQ(text.text(), "/docs/a-much-longer-name-for-file2.txt");
  DateTime d;
  f.getDate(1, d);
  EXPECT_EQ(d.compare(fixedDate(2)), 0);
  EXPECT_EQ(f.getLong(2), 2000);
  EXPECT_EQ(f.getShort(3), -2);
  f.readRecord(3);
  f.getFieldText(4, text);
  EXPECT_STREQ(text.text(), "Binary 3 bytes: [ff 00 03 ]");
  f.close();
  // Walked in file order: record 0, 1, the old copy of 2, 3 (the walk
  // counts objects, and stops at the count).
  vlrFile w;
  ASSERT_EQ(w.openFile(name.c_str(), 1, false), 0);
  std::vector<std::string> names;
  w.firstRecord();
  // Index 2 still shows the short name here, although readRecord(2) above returned the longer
  // replacement.
  for (int n = 0; n < 4; ++n) {
    w.getText(0, text);
    names.emplace_back(text.text());
    w.nextRecord();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"", "/docs/file1.txt", "/docs/file2.txt", "/docs/file3.txt"}));
}

TEST(StoreFixtures, KeyFileIsStillWrittenByteForByte) {
  lxtest::TempDir dir;
  std::string name = dir.file("INDEX_K.IX");
  buildKeyFile(name);
  maybeWriteFixture(name, "INDEX_K.IX");
  EXPECT_EQ(lxtest::readFile(name), lxtest::readFile(lxtest::dataPath("store/INDEX_K.IX")));
}

TEST(StoreFixtures, CommittedKeyFileReadsBack) {
  TrieFile f;
  ASSERT_EQ(f.open(lxtest::dataPath("store/INDEX_K.IX").c_str(), 1), 0);
  EXPECT_EQ(f.keyCount(), 300 + 20 + 5);
  EXPECT_EQ(f.seek("1/docs/folder3", 14), 3);
  // Document 19 has the key 24doc19, as 19 % 5 is 4, and the value 19 + 1.
  EXPECT_EQ(f.seek("2"
                   "4doc19",
                   7),
            20);
  int found = 0;
  for (int i = 0; i < 300; ++i) {
    std::string w = "3word" + std::to_string((i * 7919) % 1000);
    found += f.seek(w.data(), int32_t(w.size())) == i + 1;
  }
  EXPECT_EQ(found, 300);
  ASSERT_EQ(f.rewind(), 0);
  XString key(600), last(600);
  int walked = 0;
  while (f.next() == 0) {
    f.getKeyText(key);
    // Entries with this value are left out of the count but still become the previous key. No
    // inserted key has it, as the stored values run from 0 to 300.
    if (f.getValue() != 0xFFFFFFFFu) {
      EXPECT_LT(std::string(last.text()), std::string(key.text()));
      ++walked;
    }
    last.assign(key);
  }
  EXPECT_EQ(walked, 325);
}

}  // namespace
