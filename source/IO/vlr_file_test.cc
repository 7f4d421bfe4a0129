/*
 * Exercises the record file class and its record index against real files in a temporary
 * directory: files are written, closed, then read back as raw bytes or reopened, some after bytes
 * were patched by hand. A data file is a header followed by framed objects, which are numbered
 * records or named objects such as "Map". With the index, a record is found through its entry;
 * without it, by walking the frames from object to object. Records are built with clearRecord and
 * the set calls, then stored by appendRecord; named objects go through beginObject, a write to the
 * returned buffer and endObject. Current record and stream position are shared state, so reading a
 * named object in mid-walk is followed by restorePosition. Mode 7 is used to create files, mode 1
 * to read them, and openFile's last argument asks for the index.
 */
#include "IO/vlr_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OBJECTS/date_time.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"
#include "support/captured_messages.h"
#include "support/temp_dir.h"

namespace {

// A descriptor list as defineFields takes it: 32 bytes per field, ended by a
// descriptor whose type byte is 0.
std::vector<uint8_t> descriptors(const std::vector<std::pair<char, std::string>>& fields) {
  // One descriptor more than there are fields is allocated and left zero, which gives the ending
  // type byte. Two fields give 96 bytes.
  std::vector<uint8_t> list((fields.size() + 1) * 32, 0);
  for (size_t i = 0; i < fields.size(); ++i) {
    list[i * 32] = uint8_t(fields[i].first);
    // The name starts at byte 4 of its descriptor, so it has 28 bytes with its ending zero; a
    // longer name would run into the next descriptor's type byte.
    std::copy(fields[i].second.begin(), fields[i].second.end(), list.begin() + long(i * 32 + 4));
  }
  return list;
}

// Reads field i as a string through a buffer of capacity 1024. getText clips to that, so of a
// longer field only the first 1023 bytes are compared by the tests.
std::string text(vlrFile& f, int32_t i) {
  XString s(1024);
  f.getText(i, s);
  return std::string(s.text(), size_t(s.length()));
}

// Appends record n with the name in field 0 and n * 10 in field 1, so a reader can tell from
// either field which record it got. The record must be cleared first, or fields left from the
// record built or read before would be stored too.
void writeNamed(vlrFile& f, int32_t n, const std::string& name) {
  f.clearRecord();
  f.setText(0, name.c_str());
  f.setLong(1, n * 10);
  f.appendRecord(n);
}

// Without fields the header is 1078 bytes: 54 fixed bytes and the user area of 1024. Everything
// after the ten signature bytes must be zero.
TEST(VlrFile, NewFileHoldsExactlyTheEmptyHeader) {
  lxtest::TempDir dir;
  std::string name = dir.file("RESULTS.DAT");
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, false), 0);
    f.close();
  }
  std::string got = lxtest::readFile(name);
  std::string expect(1078, '\0');
  // The length is passed explicitly because the signature's tenth byte is a zero, which a plain C
  // string conversion would drop.
  expect.replace(0, 10, std::string("\xFFKWZ-VLRD\0", 10));
  EXPECT_EQ(got, expect);
}

// Pins the byte layout by building the expected file by hand. Each field adds a 32-byte descriptor
// at offset 54, which pushes the user area and the first record back: with two fields the user
// area begins at 54 + 2 * 32 = 118 and the records at 1142.
TEST(VlrFile, HeaderWithFieldsIsWrittenFieldByField) {
  lxtest::TempDir dir;
  std::string name = dir.file("d.ix");
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, false), 0);
    auto list = descriptors({{'T', "FileName"}, {'L', "Size"}});
    f.defineFields(list.data());
    f.setTitle("SearchResults");
    uint8_t user[4] = {1, 2, 3, 4};
    f.setUserData(user, 4);
    f.clearRecord();
    f.setText(0, "a.txt");
    f.setLong(1, 0x01020304);
    f.appendRecord(0);
    f.close();
  }
  std::string got = lxtest::readFile(name);
  std::string expect(1078 + 64, '\0');
  expect.replace(0, 10, std::string("\xFFKWZ-VLRD\0", 10));
  expect.replace(10, 13, "SearchResults");
  expect[44] = 1;  // record count
  expect[52] = 2;  // field count
  expect[54] = 'T';
  expect.replace(58, 8, "FileName");
  expect[86] = 'L';
  expect.replace(90, 4, "Size");
  // Only 4 of the 1024 user bytes were set; the rest of the area stays zero.
  expect.replace(118, 4, std::string("\x01\x02\x03\x04", 4));
  // 'R', stored size (body 4 + 2 x 2 + 9 = 17, plus one), the record, the trail.
  std::string body = std::string("\x02\x00\x09\x00\x05\x00\x04\x00", 8) + "a.txt" + std::string("\x04\x03\x02\x01", 4);
  // The size 18 is stored as 12 00 00 00, low byte first. The same five bytes stand before and
  // after the body, so an object can be recognised from either end.
  std::string frame = std::string("R\x12\x00\x00\x00", 5);
  expect += frame + body + frame;
  EXPECT_EQ(got, expect);
}

// Three sessions on one file: create, open for update after a patch, then open for reading.
// Whatever the class does not itself interpret has to come through all of them unchanged.
TEST(VlrFile, ReopenKeepsTitleFieldsUserAreaAndReservedFields) {
  lxtest::TempDir dir;
  std::string name = dir.file("INDEX_D.IX");
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, true), 0);
    auto list = descriptors({{'T', "FileName"}, {'L', "WordCount"}, {'D', "ModDate"}});
    f.defineFields(list.data());
    f.setTitle("DocumentFile");
    std::vector<uint8_t> user(1024);
    // The pattern wraps at 256, so byte 37 holds 259 - 256 = 3; a shifted or shortened copy would
    // not match it.
    for (int i = 0; i < 1024; ++i) user[size_t(i)] = uint8_t(i * 7);
    f.setUserData(user.data(), 1024);
    for (int n = 0; n < 5; ++n) writeNamed(f, n, "doc" + std::to_string(n));
    f.close();
  }
  // Reserved fields set by some other writer must survive a rewrite.
  std::string bytes = lxtest::readFile(name);
  // Both values are little-endian: 34 12 at offset 42 reads as 0x1234, and 78 00 00 56 at offset
  // 48 reads as 0x56000078.
  bytes[42] = 0x34;
  bytes[43] = 0x12;
  bytes[48] = 0x78;
  bytes[51] = 0x56;
  dir.write("INDEX_D.IX", bytes);
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 3, true), 0);
    EXPECT_EQ(f.reserved16(), 0x1234);
    EXPECT_EQ(f.reserved32(), 0x56000078u);
    f.close();
  }
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 1, true), 0);
  EXPECT_STREQ(f.title(), "DocumentFile");
  EXPECT_STREQ(f.getHeader().title, "DocumentFile");
  EXPECT_EQ(f.getHeader().userArea[3], uint8_t(21));
  EXPECT_EQ(f.getRecordCount(), 5);
  EXPECT_EQ(f.fieldCount(), 3);
  EXPECT_EQ(f.findField("WordCount"), 1);
  EXPECT_EQ(f.fieldType(2), 'D');
  // Field names are matched with regard to case, and -1 means not found.
  EXPECT_EQ(f.findField("wordcount"), -1);
  EXPECT_EQ(f.reserved16(), 0x1234);
  EXPECT_EQ(f.reserved32(), 0x56000078u);
  std::vector<uint8_t> user(1024);
  f.getUserData(user.data(), 1024);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(user[size_t(i)], uint8_t(i * 7));
  f.readRecord(3);
  EXPECT_EQ(text(f, 0), "doc3");
  EXPECT_EQ(f.getLong(1), 30);
  // Since the bytes are those patched above, this also shows that the update session in between
  // left the file as it was.
  EXPECT_EQ(lxtest::readFile(name), bytes);  // a read-only open writes nothing
}

TEST(VlrFile, RecordIndexNames) {
  struct Case {
    const char* data;
    const char* index;
  } cases[] = {
      {"/x/INDEX_D.IX", "/x/INDEX_DI.IX"},   {"/x/RESULTS", "/x/RESULTSI."}, {"/a.b/c", "/a.b/cI."},
      {"/x/rep.old.dat", "/x/repI.old.dat"}, {"name.ix", "nameI.ix"},
  };
  for (const auto& c : cases) EXPECT_EQ(vlrRecordIndex::nameFor(c.data), c.index) << c.data;
}

// The index is a 256-byte header, of which only the signature is set, and then one 4-byte
// little-endian position per record: 256 + 2 * 4 = 264. Its signature differs from the data file's
// in the last letter.
TEST(VlrFile, IndexFileLayout) {
  lxtest::TempDir dir;
  std::string name = dir.file("R.DAT");
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, true), 0);
    writeNamed(f, 0, "a");
    writeNamed(f, 1, "b");
    f.close();
  }
  std::string index = lxtest::readFile(dir.file("RI.DAT"));
  ASSERT_EQ(index.size(), 264u);
  EXPECT_EQ(index.substr(0, 10), std::string("\xFFKWZ-VLRI\0", 10));
  EXPECT_EQ(index.substr(10, 246), std::string(246, '\0'));
  // No fields were defined, so the first record sits directly behind the 1078-byte header.
  EXPECT_EQ(lx::getU32(reinterpret_cast<const uint8_t*>(index.data()) + 256), 1078u);
  uint32_t second = lx::getU32(reinterpret_cast<const uint8_t*>(index.data()) + 260);
  EXPECT_GT(second, 1078u);
  std::string data = lxtest::readFile(name);
  // An entry points at the type byte that opens the frame, not at the body.
  EXPECT_EQ(data[second], 'R');
}

// putRecord reuses the old place when the new record fits and appends it otherwise. Through the
// index the replaced record is found at its new place, while a walk still meets the copies in file
// order.
TEST(VlrFile, ReplacementInPlaceAndByAppendMovesTheIndexEntry) {
  lxtest::TempDir dir;
  std::string name = dir.file("R.DAT");
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 7, true), 0);
  for (int n = 0; n < 3; ++n) writeNamed(f, n, "document-name-" + std::to_string(n));
  f.readRecord(1);
  int32_t oldPos = f.recordPtr();
  // The file length is kept because it is both the value that must not change for the first
  // replacement and the place where the second one has to land.
  int32_t length = f.buffer()->getLength();

  f.clearRecord();
  f.setText(0, "short");
  f.setLong(1, 7);
  f.putRecord(1);  // shorter: in place
  EXPECT_EQ(f.buffer()->getLength(), length);
  f.readRecord(1);
  EXPECT_EQ(f.recordPtr(), oldPos);
  EXPECT_EQ(text(f, 0), "short");
  EXPECT_EQ(f.getLong(1), 7);

  f.clearRecord();
  f.setText(0, std::string(300, 'L').c_str());
  f.putRecord(1);  // longer: appended, the old copy stays as dead space
  EXPECT_GT(f.buffer()->getLength(), length);
  EXPECT_EQ(f.getRecordCount(), 3);
  f.readRecord(1);
  // The index entry now leads to the appended copy, which starts exactly where the file used to
  // end.
  EXPECT_EQ(f.recordPtr(), length);
  EXPECT_EQ(text(f, 0), std::string(300, 'L'));
  f.close();

  // Walking the file in order steps over the dead copy's frame correctly.
  vlrFile w;
  // Opened without the index on purpose: number 1 is then the second record in the file, the dead
  // copy, and not the one the index entry names.
  ASSERT_EQ(w.openFile(name.c_str(), 1, false), 0);
  w.firstRecord();
  EXPECT_EQ(text(w, 0), "document-name-0");
  w.nextRecord();
  EXPECT_EQ(text(w, 0), "short");  // the replaced-in-place object, read by walking
  w.nextRecord();
  EXPECT_EQ(text(w, 0), "document-name-2");
  w.previousRecord();
  EXPECT_EQ(text(w, 0), "short");
}

// Each record is followed by a named object, so a step in either direction has to pass over an
// object that is not a record, and numbering must count records only.
TEST(VlrFile, WalksAcrossNamedObjectsBothWays) {
  lxtest::TempDir dir;
  std::string name = dir.file("R.DAT");
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 7, false), 0);
  auto list = descriptors({{'T', "Name"}, {'L', "N"}});
  f.defineFields(list.data());
  std::vector<int32_t> mapAt;
  for (int n = 0; n < 4; ++n) {
    writeNamed(f, n, "r" + std::to_string(n));
    int32_t pos = 0;
    std::string payload = "map of " + std::to_string(n);
    // The size of the body is given up front, and pos receives the place of the object, the only
    // handle by which openObject can find it later.
    IOBuffer* out = f.beginObject("Map", int32_t(payload.size()), &pos);
    ASSERT_NE(out, nullptr);
    out->write(payload.data(), int32_t(payload.size()));
    f.endObject();
    mapAt.push_back(pos);
  }
  f.firstRecord();
  EXPECT_EQ(text(f, 0), "r0");
  for (int n = 1; n < 4; ++n) {
    f.nextRecord();
    EXPECT_EQ(f.currentRecordNumber(), n);
    EXPECT_EQ(text(f, 0), "r" + std::to_string(n));
  }
  f.nextRecord();  // no record after the last: nothing moves
  EXPECT_EQ(f.currentRecordNumber(), 3);
  for (int n = 2; n >= 0; --n) {
    f.previousRecord();
    EXPECT_EQ(text(f, 0), "r" + std::to_string(n));
  }
  f.readRecord(2);
  EXPECT_EQ(text(f, 0), "r2");
  f.readRecord(1);
  EXPECT_EQ(text(f, 0), "r1");

  XString objectName(64);
  IOBuffer* in = f.openObject(mapAt[2], objectName);
  ASSERT_NE(in, nullptr);
  EXPECT_STREQ(objectName.text(), "Map");
  // Zeroed and longer than the 8 bytes read, so the text is terminated for the comparison.
  char body[16] = {};
  in->read(body, 8);
  EXPECT_STREQ(body, "map of 2");
  f.restorePosition();
  EXPECT_EQ(f.openObject(1078, objectName), nullptr);  // a record, not a named object
  EXPECT_EQ(f.openObject(1 << 30, objectName), nullptr);
}

// Guards the return to a record after reads elsewhere in the file, first while writing is possible
// and then read only, each with and without the index.
TEST(VlrFile, RestoredPositionHoldsForWalksAndPositionsAcrossBlocks) {
  // Records of 300 bytes, each followed by a named object: the file spans
  // several blocks, and objects far from the record are read between steps.
  for (bool withIndex : {false, true}) {
    lxtest::TempDir dir;
    std::string name = dir.file("R.DAT");
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, withIndex), 0);
    auto list = descriptors({{'T', "Name"}, {'L', "N"}});
    f.defineFields(list.data());
    const int32_t count = 200;
    std::vector<int32_t> objectAt;
    for (int32_t n = 0; n < count; ++n) {
      writeNamed(f, n, "r" + std::to_string(n) + std::string(300, 'x'));
      int32_t pos = 0;
      const std::string payload = "object " + std::to_string(n);
      ASSERT_NE(f.beginObject("Map", int32_t(payload.size()), &pos), nullptr);
      f.buffer()->write(payload.data(), int32_t(payload.size()));
      f.endObject();
      objectAt.push_back(pos);
    }
    // Makes sure the file really is longer than four buffers; a larger buffer or shorter records
    // would otherwise let the test pass without crossing a block end.
    ASSERT_GT(objectAt.back(), 4 * vlrFile::kBufferSize);
    XString objectName(64);
    auto readObjectText = [&](int32_t n) {
      IOBuffer* in = f.openObject(objectAt[static_cast<size_t>(n)], objectName);
      EXPECT_NE(in, nullptr);
      char body[16] = {};
      // The payload is "object " plus the digits of n, hence 7 more than the number's length.
      if (in) in->read(body, static_cast<int32_t>(std::to_string(n).size()) + 7);
      return std::string(body);
    };
    f.firstRecord();
    for (int32_t n = 0; n + 1 < count; ++n) {
      const int32_t here = f.buffer()->position();
      // Jumps to distant objects in a scattered order: step 0 reads object 100 and then 199 - 100
      // = 99, step 1 reads 137 and then 62.
      const int32_t far = (n * 37 + 100) % count;
      EXPECT_EQ(readObjectText(far), "object " + std::to_string(far));
      f.restorePosition();
      // Opened again before the stream moved back: the restore still returns here.
      EXPECT_EQ(readObjectText(count - 1 - far), "object " + std::to_string(count - 1 - far));
      f.restorePosition();
      // Asks for the position on every third step only. On the others nextRecord comes directly
      // after restorePosition, with no call in between that could bring the stream back by itself.
      if (n % 3 == 0) {
        ASSERT_EQ(f.buffer()->position(), here) << n;
      }
      f.nextRecord();
      ASSERT_EQ(f.currentRecordNumber(), n + 1) << withIndex;
      const std::string head = "r" + std::to_string(n + 1) + "x";
      ASSERT_EQ(text(f, 0).substr(0, head.size()), head) << n;
      ASSERT_EQ(f.getLong(1), (n + 1) * 10);
    }
    for (int32_t n = count - 1; n >= 0; n -= 7) {
      f.readRecord(n);
      EXPECT_EQ(f.getLong(1), n * 10);
      EXPECT_EQ(readObjectText(n), "object " + std::to_string(n));
      f.restorePosition();
    }
    f.readRecord(5);
    // A step after a jump by number must follow on from record 5, so record 6 with the value 60 is
    // due.
    f.nextRecord();
    EXPECT_EQ(f.getLong(1), 60);
    f.close();

    // Read only: blocks left are kept; every record and object, downwards
    // and back and forth across the block ends, reads as written.
    vlrFile r;
    ASSERT_EQ(r.openFile(name.c_str(), 1, withIndex), 0);
    for (int32_t n = count - 1; n >= 0; --n) {
      r.readRecord(n);
      ASSERT_EQ(r.getLong(1), n * 10) << withIndex;
      IOBuffer* in = r.openObject(objectAt[static_cast<size_t>(n)], objectName);
      ASSERT_NE(in, nullptr);
      char body[16] = {};
      in->read(body, static_cast<int32_t>(std::to_string(n).size()) + 7);
      ASSERT_EQ(std::string(body), "object " + std::to_string(n));
      r.restorePosition();
      // 53 has no factor in common with 200, so this visits every record once while n runs down; n
      // = 199 jumps to 147, for instance.
      const int32_t other = (n * 53) % count;
      r.readRecord(other);
      ASSERT_EQ(r.getLong(1), other * 10) << n;
    }
  }
}

// The same reads are made twice, with setReadsAlone off and on. The streamed results are checked
// against what was written, and the others against the streamed ones.
TEST(VlrFile, RecordsAndObjectsReadAloneAreTheOnesTheStreamReads) {
  // Records and named objects of many lengths, below, around and above a
  // read alone's window, each record after its object as documents store
  // them: read by number in a scattered order with reads alone and
  // without, every field and object gives the same bytes, and walks and
  // restores go on from the record read alone.
  lxtest::TempDir dir;
  const std::string name = dir.file("R.DAT");
  const int32_t lengths[] = {0, 1, 90, 700, 1500, 3000, 5000, 12000, 20000};
  const int32_t count = 60;
  std::vector<int32_t> objectAt;
  std::vector<std::string> payloads;
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, true), 0);
    auto list = descriptors({{'T', "Name"}, {'L', "N"}});
    f.defineFields(list.data());
    for (int32_t n = 0; n < count; ++n) {
      std::string payload;
      // The steps of 5 and 1 through the nine lengths pair long objects with short records and the
      // reverse: record 1 has an object of 20000 bytes and no filler, record 8 an object of 3000
      // and 10000 bytes of filler. The letters depend on n, so two records' objects of equal
      // length need not look alike.
      for (int32_t i = 0; i < lengths[(n * 5 + 3) % 9]; ++i) payload.push_back(char('a' + (i * 7 + n) % 26));
      int32_t pos = 0;
      ASSERT_NE(f.beginObject("Map", int32_t(payload.size()), &pos), nullptr);
      if (!payload.empty()) f.buffer()->write(payload.data(), int32_t(payload.size()));
      f.endObject();
      objectAt.push_back(pos);
      payloads.push_back(payload);
      writeNamed(f, n, "r" + std::to_string(n) + std::string(size_t(lengths[n % 9] / 2), 'x'));
    }
  }
  struct Read {
    std::string text;
    int32_t number;
    std::string object;
    std::string objectName;
  };
  // Reads the records in the given order on a freshly opened file. For each it takes the fields,
  // then its object, restores the position, steps to the next record and comes back.
  auto readAll = [&](bool alone, const std::vector<int32_t>& order) {
    vlrFile r;
    EXPECT_EQ(r.openFile(name.c_str(), 1, true), 0);
    r.setReadsAlone(alone);
    std::vector<Read> out;
    for (int32_t n : order) {
      Read one;
      EXPECT_EQ(r.readRecord(n), 0) << n << alone;
      one.text = text(r, 0);
      one.number = r.getLong(1);
      XString objectName(64);
      if (IOBuffer* in = r.openObject(objectAt[size_t(n)], objectName)) {
        one.object.resize(payloads[size_t(n)].size());
        if (!one.object.empty()) in->read(one.object.data(), int32_t(one.object.size()));
        one.objectName = objectName.text();
        // Needed before nextRecord below, since the object lies elsewhere in the file.
        r.restorePosition();
      }
      // The walk goes on from the record just read.
      if (n + 1 < count) {
        EXPECT_EQ(r.nextRecord(), 0);
        EXPECT_EQ(r.getLong(1), (n + 1) * 10) << n << alone;
        // Returns to n, so that the next jump starts from the record in the list and not from its
        // successor.
        EXPECT_EQ(r.readRecord(n), 0);
      }
      out.push_back(one);
    }
    return out;
  };
  std::vector<int32_t> order;
  // 37 and 60 share no factor, so each record comes up once: 11, 48, 25 and so on.
  for (int32_t i = 0; i < count; ++i) order.push_back((i * 37 + 11) % count);
  for (int32_t n : {3, 4, 5, 59, 58, 0}) order.push_back(n);  // neighbours, the ends
  const std::vector<Read> streamed = readAll(false, order);
  const std::vector<Read> alone = readAll(true, order);
  ASSERT_EQ(alone.size(), streamed.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const int32_t n = order[i];
    const std::string head = "r" + std::to_string(n);
    EXPECT_EQ(streamed[i].text.substr(0, head.size()), head);
    EXPECT_EQ(streamed[i].object, payloads[size_t(n)]);
    EXPECT_EQ(streamed[i].objectName, "Map");
    EXPECT_EQ(alone[i].text, streamed[i].text) << n;
    EXPECT_EQ(alone[i].number, streamed[i].number) << n;
    EXPECT_EQ(alone[i].object, streamed[i].object) << n;
    EXPECT_EQ(alone[i].objectName, streamed[i].objectName) << n;
  }
}

// Four records "r0".."r3" (with their record index when asked), each one's
// object position in at; the bytes of the data file.
std::string writeFourRecords(lxtest::TempDir& dir, bool withIndex, std::vector<int32_t>& at) {
  std::string name = dir.file("R.DAT");
  vlrFile f;
  EXPECT_EQ(f.openFile(name.c_str(), 7, withIndex), 0);
  auto list = descriptors({{'T', "Name"}, {'L', "N"}});
  f.defineFields(list.data());
  for (int32_t n = 0; n < 4; ++n) {
    writeNamed(f, n, "r" + std::to_string(n));
    // After an append recordPtr gives the start of the record just stored, which the damage tests
    // use to aim their patches.
    at.push_back(f.recordPtr());
  }
  f.close();
  return lxtest::readFile(name);
}

// Offsets count from the type byte: the size is at 1 to 4, the field count at 5 and the data
// length at 7. Record 1 holds "r1" and a long, 2 + 4 = 6 bytes, so a data length of 3 contradicts
// its field lengths. The negative size is -10, and the other one is 0x00100000, about a million
// bytes in a file of little more than a thousand.
TEST(VlrFile, ADamagedObjectAnswersMinusOneAndTheOthersStillRead) {
  // Each damage to record 1's object, read by number through the record
  // index and by a walk: record 1 answers -1 (emptied, damage reported)
  // and the records the damage does not touch read as written.
  struct Case {
    const char* what;
    int32_t offset;  // from record 1's object start
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"data length short of the lengths", 5 + 2, {3, 0}, "does not fit"},
      {"field count out of range", 5, {0xFF, 0x7F}, "does not fit"},
      {"trailer type differs", -1, {'X'}, "VLR Object read error"},
      {"size negative", 1, {0xF6, 0xFF, 0xFF, 0xFF}, "size out of the file"},
      {"size past the end", 1, {0x00, 0x00, 0x10, 0x00}, "size out of the file"},
  };
  for (const Case& c : cases) {
    for (int way = 0; way < 3; ++way) {
      const bool withIndex = way != 1;
      const bool alone = way == 2;  // a record read alone meets damage as the stream does
      lxtest::TempDir dir;
      std::vector<int32_t> at;
      std::string bytes = writeFourRecords(dir, withIndex, at);
      // A negative offset counts back from the object's end (its trailer).
      const int32_t from = c.offset >= 0 ? at[1] + c.offset : at[2] - 5;
      for (size_t i = 0; i < c.bytes.size(); ++i) bytes[static_cast<size_t>(from) + i] = static_cast<char>(c.bytes[i]);
      dir.write("R.DAT", bytes);

      lxtest::CapturedMessages messages;
      vlrFile f;
      ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 1, withIndex), 0) << c.what;
      f.setReadsAlone(alone);
      EXPECT_EQ(f.readRecord(0), 0) << c.what;
      EXPECT_EQ(text(f, 0), "r0");
      // Damage further on is not reported while only record 0 is read, not even at opening.
      EXPECT_TRUE(messages.texts().empty()) << c.what;
      EXPECT_EQ(f.readRecord(1), -1) << c.what << withIndex;
      EXPECT_EQ(f.record().fieldCount(), 0) << c.what;
      EXPECT_TRUE(messages.contains(c.message)) << c.what << withIndex;
      EXPECT_FALSE(messages.contains("ASSERTION FAILED")) << c.what;
      // With the index record 3 is reached through its own entry, so the damage in record 1 does
      // not stand in the way.
      if (withIndex) {
        EXPECT_EQ(f.readRecord(3), 0) << c.what;
        EXPECT_EQ(text(f, 0), "r3");
        EXPECT_EQ(f.getLong(1), 30);
      } else {
        // A walk cannot pass the damage, and says so every time it tries.
        EXPECT_EQ(f.readRecord(3), -1) << c.what;
        EXPECT_EQ(f.readRecord(0), 0) << c.what;
        EXPECT_EQ(f.nextRecord(), -1) << c.what;
      }
    }
  }
}

TEST(VlrFile, AWalkMeetingANegativeSizeEndsAtOnce) {
  // A named object whose size reads 0xFFFFFFF6 (-10) between two records:
  // a walk forwards once stepped back onto itself for ever.
  lxtest::TempDir dir;
  std::string name = dir.file("R.DAT");
  int32_t objectAt = 0;
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, false), 0);
    auto list = descriptors({{'T', "Name"}, {'L', "N"}});
    f.defineFields(list.data());
    writeNamed(f, 0, "r0");
    IOBuffer* out = f.beginObject("Hits", 4, &objectAt);
    out->write("abcd", 4);
    f.endObject();
    writeNamed(f, 1, "r1");
    f.close();
  }
  std::string bytes = lxtest::readFile(name);
  // The size follows the type byte, hence the + 1.
  lx::putU32(reinterpret_cast<uint8_t*>(&bytes[static_cast<size_t>(objectAt + 1)]), 0xFFFFFFF6u);
  dir.write("R.DAT", bytes);
  lxtest::CapturedMessages messages;
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 1, false), 0);
  EXPECT_EQ(f.firstRecord(), 0);
  EXPECT_EQ(f.nextRecord(), -1);
  // Without an index a read by number walks as well, so it meets the same damage.
  EXPECT_EQ(f.readRecord(1), -1);
  EXPECT_TRUE(messages.contains("size out of the file"));
}

// A whole index for four records is 256 + 4 * 4 = 272 bytes. The cuts leave nothing, the signature
// and four more bytes, the bare header, and three of the four entries.
TEST(VlrFile, ARecordIndexEmptiedOrCutShortIsRefused) {
  // Lost entries would read as absent records (and an update would store
  // every document again): the file is refused, whatever the mode.
  for (const int32_t keep : {0, 14, 256, 256 + 4 * 3}) {
    for (const uint32_t mode : {1u, 3u, 7u}) {
      lxtest::TempDir dir;
      std::vector<int32_t> at;
      writeFourRecords(dir, true, at);
      std::string index = lxtest::readFile(dir.file("RI.DAT"));
      ASSERT_EQ(index.size(), 256u + 4 * 4);
      dir.write("RI.DAT", index.substr(0, static_cast<size_t>(keep)));
      lxtest::CapturedMessages messages;
      vlrFile f;
      EXPECT_EQ(f.openFile(dir.file("R.DAT").c_str(), mode, true), -1) << keep << " " << mode;
      EXPECT_FALSE(f.isOpen());
      // The message about entries is looked for only where the ten signature bytes survive; for an
      // emptied index just the refusal is required.
      if (keep >= 10) {
        EXPECT_TRUE(messages.contains("holds fewer entries")) << keep;
      }
    }
  }
  // The whole index opens; so does a data file without records over an
  // index that is only a signature.
  lxtest::TempDir dir;
  std::vector<int32_t> at;
  writeFourRecords(dir, true, at);
  vlrFile f;
  EXPECT_EQ(f.openFile(dir.file("R.DAT").c_str(), 1, true), 0);
  f.close();
  lxtest::TempDir fresh;
  {
    vlrFile g;
    ASSERT_EQ(g.openFile(fresh.file("E.DAT").c_str(), 7, true), 0);
  }
  EXPECT_EQ(f.openFile(fresh.file("E.DAT").c_str(), 1, true), 0);
}

// The values 1 and 100 lie inside the header, which ends at 1142 here, and the last lies far past
// the end of the file. The number of entries is right, so opening succeeds and the bad one shows
// only when it is used.
TEST(VlrFile, AnIndexEntryOutsideTheObjectsIsDamage) {
  for (const uint32_t entry : {1u, 100u, 0x7FFFFFF0u}) {
    lxtest::TempDir dir;
    std::vector<int32_t> at;
    writeFourRecords(dir, true, at);
    std::string index = lxtest::readFile(dir.file("RI.DAT"));
    lx::putU32(reinterpret_cast<uint8_t*>(&index[256 + 4 * 2]), entry);
    dir.write("RI.DAT", index);
    lxtest::CapturedMessages messages;
    vlrFile f;
    ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 1, true), 0);
    EXPECT_EQ(f.readRecord(2), -1) << entry;
    EXPECT_TRUE(messages.contains("bad ptr in getRecord")) << entry;
    EXPECT_EQ(f.readRecord(3), 0);
    EXPECT_EQ(text(f, 0), "r3");
  }
}

// An object announced with 10 bytes but given 3 is reported and filled up to its announced size,
// so that the trailer stands where the size in the frame says.
TEST(VlrFile, EndObjectPadsAShortBody) {
  lxtest::TempDir dir;
  lxtest::CapturedMessages messages;
  vlrFile f;
  ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 7, false), 0);
  int32_t pos = 0;
  IOBuffer* out = f.beginObject("Hits", 10, &pos);
  out->write("abc", 3);
  f.endObject();
  EXPECT_TRUE(messages.contains("ASSERTION FAILED"));
  // The object takes 25 bytes: the frame of 5, one byte and the four of the name, the body of 10
  // and the trailer of 5.
  EXPECT_EQ(f.buffer()->getLength(), pos + 5 + 1 + 4 + 10 + 5);
  XString objectName(64);
  ASSERT_NE(f.openObject(pos, objectName), nullptr);
  // The object size counts the name part and the body, 1 + 4 + 10, without the two frames.
  EXPECT_EQ(f.objectSize(), 15);
}

// Record 1 is read before each attempt, so a failed read that kept the old fields would be
// noticed. The numbers tried are the count itself and a negative one.
TEST(VlrFile, ReadRecordOutOfRangeGivesAnEmptyRecord) {
  lxtest::TempDir dir;
  for (bool withIndex : {false, true}) {
    vlrFile f;
    ASSERT_EQ(f.openFile(dir.file(withIndex ? "A.DAT" : "B.DAT").c_str(), 7, withIndex), 0);
    writeNamed(f, 0, "x");
    writeNamed(f, 1, "y");
    for (int32_t n : {2, -1}) {
      f.readRecord(1);
      ASSERT_EQ(text(f, 0), "y");
      f.readRecord(n);
      EXPECT_EQ(f.record().fieldCount(), 0) << n << " " << withIndex;
    }
  }
}

// The count is one more than the highest number stored, not the number of stored records:
// appending number 10 after four records makes it 11 and leaves 4 to 9 without an object.
TEST(VlrFile, AppendRecordCountLetsRecordNBeReadBack) {
  lxtest::TempDir dir;
  vlrFile f;
  ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 7, true), 0);
  for (int n = 0; n < 3; ++n) writeNamed(f, n, "n" + std::to_string(n));
  writeNamed(f, 3, "n3");
  EXPECT_EQ(f.getRecordCount(), 4);
  writeNamed(f, 10, "ten");
  EXPECT_EQ(f.getRecordCount(), 11);
  f.readRecord(10);
  EXPECT_EQ(text(f, 0), "ten");
  f.readRecord(7);  // never written: no index entry
  EXPECT_EQ(f.record().fieldCount(), 0);
}

// The record lives in memory, so its rules can be tested without opening a file. Field data is
// packed in field order, which means that a change in the length of one field moves the data of
// those after it.
TEST(VlrFile, SetFieldRules) {
  vlrFile f;
  f.clearRecord();
  // Setting field 5 of an empty record creates fields 0 to 4 with length 0.
  f.setField(5, "abc", 3);
  EXPECT_EQ(f.record().fieldCount(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.record().fieldLength(i), 0);
  // A length of 0 changes nothing: the field keeps its old content and is not emptied.
  f.setField(5, "zz", 0);
  EXPECT_EQ(text(f, 5), "abc");
  f.setField(2, "middle", 6);
  f.setField(5, "a", 1);
  EXPECT_EQ(text(f, 2), "middle");
  EXPECT_EQ(text(f, 5), "a");
  // Six bytes of "middle" and one of "a"; the two bytes by which field 5 shrank are gone from the
  // data.
  EXPECT_EQ(f.record().dataLength(), 7);
  f.setField(2, "mid", 3);
  EXPECT_EQ(text(f, 2), "mid");
  EXPECT_EQ(text(f, 5), "a");

  // getText clips to the target's capacity.
  std::string big(200, 'b');
  // Marks the first byte that must be cut: a capacity of 80 leaves 79 characters and the ending
  // zero.
  big[79] = 'X';
  f.setText(1, big.c_str());
  XString small(80);
  f.getText(1, small);
  EXPECT_EQ(small.length(), 79);
  EXPECT_EQ(std::string(small.text()), big.substr(0, 79));

  // getField of a missing field zero-fills the buffer.
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // Starts at a value getField would not report, so that the 0 below is known to have been written
  // by the call.
  int32_t n = -1;
  f.getField(40, buffer, 8, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
}

// The whole serialised record must stay within 32767 bytes. A set that would pass this fails with
// -1 and leaves the record exactly as it was, without even a new empty field.
TEST(VlrFile, SetFieldGrowthPastTheDataAreaIsRefused) {
  lxtest::CapturedMessages messages;
  vlrFile f;
  f.clearRecord();
  std::string chunk(30000, 'c');
  ASSERT_EQ(f.setField(0, chunk.data(), int32_t(chunk.size())), 0);
  std::string more(5000, 'd');
  EXPECT_EQ(f.setField(1, more.data(), int32_t(more.size())), -1);
  EXPECT_TRUE(messages.contains("recordLen + delta < vlrMaxRecordLen"));
  EXPECT_EQ(f.record().fieldCount(), 1);
  EXPECT_EQ(f.record().dataLength(), 30000);
  EXPECT_EQ(f.setField(0, more.data(), 2766), 0);  // shrinking is always fine
  EXPECT_EQ(f.record().dataLength(), 2766);
  // One field: the serialised size 4 + 2 + length may reach 32767, no more.
  std::string top(32762, 'e');
  // 4 + 2 + 32762 = 32768 is one too many, while 32761 fills the limit exactly.
  EXPECT_EQ(f.setField(0, top.data(), 32762), -1);
  EXPECT_EQ(f.record().dataLength(), 2766);
  EXPECT_EQ(f.setField(0, top.data(), 32761), 0);
  EXPECT_EQ(f.record().serializedSize(), 32767);
}

TEST(VlrFile, TypedFieldsRoundTrip) {
  lxtest::TempDir dir;
  std::string name = dir.file("T.DAT");
  DateTime when;
  when.year = 2003;
  when.month = 7;
  when.day = 14;
  when.hour = 9;
  when.minute = 30;
  when.second = 45;
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, false), 0);
    f.clearRecord();
    f.setLong(0, -5);
    f.setShort(1, -2);
    f.setDate(2, when);
    f.setTimeUtc(3, when);
    StringList list;
    list.add("one");
    list.add("two");
    f.setStringList(4, list);
    f.setText(5, "t");
    f.appendRecord(0);
    f.close();
  }
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 1, false), 0);
  f.readRecord(0);
  EXPECT_EQ(f.getLong(0), -5);
  EXPECT_EQ(f.getShort(1), -2);
  // getByte takes the first byte of a field, whatever type was stored there.
  EXPECT_EQ(f.getByte(5), 't');
  // setDate marks its values with the top bit, which is clear in the DOS form of the date used in
  // the next test.
  EXPECT_EQ(uint32_t(f.getLong(2)) >> 31, 1u);
  DateTime back;
  f.getDate(2, back);
  EXPECT_EQ(back.compare(when), 0);
  DateTime utc;
  f.getTimeUtc(3, utc);
  EXPECT_EQ(utc.zone, 0);
  // Only zone and year are checked: a shift between zones can change the hour or the day in
  // mid-July, but not the year.
  EXPECT_EQ(utc.year, 2003);
  StringList got;
  f.getStringList(4, got);
  ASSERT_EQ(got.count(), 2);
  EXPECT_STREQ(got.at(1), "two");
  // The list still holds two strings from the call before, so it has to be emptied even when the
  // field cannot be read as a list.
  f.getStringList(5, got);  // too short for a list
  EXPECT_EQ(got.count(), 0);
}

// getDate must also understand a plain DOS date and time. That format counts seconds in steps of
// two, so the even 58 comes back exactly, and a stored 0 means no date.
TEST(VlrFile, DosDatesOfOlderFilesStillRead) {
  vlrFile f;
  f.clearRecord();
  DateTime when;
  when.year = 1999;
  when.month = 12;
  when.day = 31;
  when.hour = 23;
  when.minute = 59;
  when.second = 58;
  f.setLong(0, int32_t(when.toDosDateTime()));
  DateTime back;
  f.getDate(0, back);
  EXPECT_EQ(back.compare(when), 0);
  f.setLong(0, 0);
  f.getDate(0, back);
  EXPECT_TRUE(back.isEmpty());
}

TEST(VlrFile, DamagedSignatureIsRefusedAndNeverReset) {
  lxtest::TempDir dir;
  lxtest::CapturedMessages messages;
  std::string name = dir.file("INDEX_D.IX");
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, false), 0);
    writeNamed(f, 0, "keep me");
    f.close();
  }
  std::string bytes = lxtest::readFile(name);
  // Changes one letter inside the signature and leaves the rest of the file whole.
  bytes[3] = 'X';
  dir.write("INDEX_D.IX", bytes);
  // Mode 7 is the important one: it creates files, but must not start a new one over a file it
  // fails to recognise.
  for (uint32_t mode : {1u, 3u, 7u}) {
    vlrFile f;
    EXPECT_EQ(f.openFile(name.c_str(), mode, false), -1) << mode;
    EXPECT_FALSE(f.isOpen());
  }
  EXPECT_EQ(lxtest::readFile(name), bytes);
  EXPECT_TRUE(messages.contains("bad header"));

  vlrFile f;
  // A blank name is refused even in the mode that creates files.
  EXPECT_EQ(f.openFile("  ", 7, false), -1);
  EXPECT_EQ(f.openFile(dir.file("missing.dat").c_str(), 1, false), -1);
  EXPECT_EQ(f.openFile(dir.file("missing.dat").c_str(), 1, true), -1);
}

// truncateAfter(2) keeps records 0 to 2 and drops 3 and 4 from the data file and the index alike,
// leaving 256 + 3 * 4 bytes of index.
TEST(VlrFile, TruncateAfterCutsBothFiles) {
  lxtest::TempDir dir;
  std::string name = dir.file("R.DAT");
  vlrFile f;
  ASSERT_EQ(f.openFile(name.c_str(), 7, true), 0);
  for (int n = 0; n < 5; ++n) writeNamed(f, n, "n" + std::to_string(n));
  f.readRecord(2);
  f.truncateAfter(2);
  EXPECT_EQ(f.getRecordCount(), 3);
  // Taken before closing, so the comparison below also shows that close adds nothing behind the
  // cut.
  int32_t length = f.buffer()->getLength();
  f.close();
  EXPECT_EQ(int32_t(lxtest::readFile(name).size()), length);
  EXPECT_EQ(lxtest::readFile(dir.file("RI.DAT")).size(), 256u + 12u);
  vlrFile g;
  ASSERT_EQ(g.openFile(name.c_str(), 1, true), 0);
  g.readRecord(2);
  EXPECT_EQ(text(g, 0), "n2");
  g.readRecord(3);
  EXPECT_EQ(g.record().fieldCount(), 0);
}

// attach works on a buffer the caller has opened and reads title and records as openFile would.
// The buffer is declared outside the inner block, so it outlives the file object using it.
TEST(VlrFile, AttachReadsOverACallersBuffer) {
  lxtest::TempDir dir;
  std::string name = dir.file("RESULTS");
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(name.c_str(), 7, false), 0);
    f.setTitle("SearchReport5");
    f.addField("Name", 'T');
    f.addField("N", 'L');
    writeNamed(f, 0, "first");
    writeNamed(f, 1, "second");
    f.close();
  }
  std::string before = lxtest::readFile(name);
  IOFile buffer;
  ASSERT_EQ(buffer.open(name.c_str(), 1), 0);
  {
    vlrFile f;
    ASSERT_EQ(f.attach(&buffer), 0);
    EXPECT_EQ(f.name(), name);
    EXPECT_STREQ(f.title(), "SearchReport5");
    f.readRecord(1);
    EXPECT_EQ(text(f, 0), "second");
    f.close();
  }
  EXPECT_EQ(lxtest::readFile(name), before);
  IOFile other;
  // The junk is longer than a header, so it is its content and not its length that gets it
  // refused.
  ASSERT_EQ(other.open(dir.write("junk", std::string(2000, 'j')).c_str(), 1), 0);
  vlrFile g;
  EXPECT_EQ(g.attach(&other), -1);
  EXPECT_EQ(g.attach(nullptr), -1);
}

// Descriptors stand in front of the user area and the records, so one more would move every record
// by 32 bytes and upset the positions already handed out. Once a record is stored, addField
// therefore answers -1.
TEST(VlrFile, AddFieldOnlyBeforeRecords) {
  lxtest::TempDir dir;
  vlrFile f;
  ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 7, false), 0);
  EXPECT_EQ(f.addField("a-very-long-field-name-beyond-27", 't'), 0);
  EXPECT_EQ(f.fieldType(0), 'T');
  // The name is cut to 27 characters, which with the ending zero fills the 28 bytes left in a
  // descriptor. The type letter given in lower case is stored as a capital.
  EXPECT_STREQ(f.fieldDescriptor(0).name, "a-very-long-field-name-beyo");
  writeNamed(f, 0, "x");
  EXPECT_EQ(f.addField("late", 'L'), -1);
}

}  // namespace
