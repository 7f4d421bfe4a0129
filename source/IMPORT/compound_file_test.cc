/*
 * Builds compound files in memory and checks how the reader validates headers, follows sector
 * chains, walks the directory and reports damage. A test adds entries to a CfbBuilder and calls
 * layout(), then, where it needs a fault, alters the header, the FAT or a directory entry by hand
 * before bytes() is taken. The bytes pass through an in-memory input source into a CompoundFile,
 * whose streams are opened by directory entry id, the root being 0. Damage met on the way arrives
 * as a CompoundFileError, and its reason text is compared.
 */
#include "IMPORT/compound_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/input_from_cf.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "support/cfb_builder.h"

namespace {

using lxtest::CfbBuilder;

// A text of n bytes whose every sector-size part differs.
std::string pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  // A letter lasts seven bytes, and i / 512 adds a step at each sector start, so a sector read in
  // place of its neighbour shows: byte 512 gives 73 + 1 = 74, 74 % 26 = 22, a 'w' where byte 0 is
  // 'a'. The seed shifts the whole text to keep two streams apart.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i / 7 + i / 512 + static_cast<size_t>(seed)) % 26);
  return s;
}

// A compound file in memory, read the way the importer reads one.
class MemoryCf {
 public:
  explicit MemoryCf(const std::string& bytes) {
    std::memcpy(source_.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    source_.setName("memory.doc");
    file_ = std::make_unique<CompoundFile>(new InputFromISource(source_.record()), true);
  }
  CompoundFile& operator*() { return *file_; }
  CompoundFile* operator->() { return file_.get(); }
  CompoundFile* get() { return file_.get(); }

 private:
  InputSourceEx source_;
  // Declared after source_ so that it is destroyed first: the input inside it reads through
  // source_'s record.
  std::unique_ptr<CompoundFile> file_;
};

// The whole stream of entry id through InputFromCF.
std::string readStream(CompoundFile* file, int32_t id) {
  InputFromCF in;
  if (in.openStream(file, id) != 0) return "<none>";
  // The string keeps the length the stream states at opening, since the count read is not looked
  // at; after a short read its tail is still NUL bytes.
  std::string out(static_cast<size_t>(in.getLength()), '\0');
  if (!out.empty()) in.read(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

// The reason of the CompoundFileError that fn throws, or "<none>".
template <typename Fn>
std::string damageOf(Fn fn) {
  try {
    fn();
  } catch (const CompoundFileError& e) {
    return e.reason();
  }
  return "<none>";
}

// The header is altered after layout(), so the rest of the file stays well formed and the verdict
// hangs on one value. In this format 0x1A is the major version, 0x1E the sector shift and 0x20 the
// mini sector shift.
TEST(CompoundFile, HeaderValuesDecideValidity) {
  struct Case {
    const char* what;
    int offset;  // -1: the signature's first byte
    uint16_t value;
    bool valid;
  } cases[] = {
      {"as written", 0x1A, 3, true},        {"signature", -1, 0, false},           {"major version 1", 0x1A, 1, false},
      {"major version 10", 0x1A, 10, true}, {"major version 11", 0x1A, 11, false}, {"sector shift 3", 0x1E, 3, false},
      {"sector shift 21", 0x1E, 21, false}, {"mini shift 3", 0x20, 3, false},      {"mini shift 21", 0x20, 21, false},
  };
  for (const Case& c : cases) {
    CfbBuilder b;
    b.addStream("Book", "cell");
    b.layout();
    if (c.offset < 0)
      b.header[0] = 'X';
    else
      b.setU16(c.offset, c.value);
    MemoryCf file(b.bytes());
    EXPECT_EQ(file->isValid(), c.valid) << c.what;
  }
}

TEST(CompoundFile, ReadsStreamsOfBothSectorSizes) {
  for (int shift : {9, 12}) {
    CfbBuilder b(shift);
    // 20000 bytes take 40 sectors of 512 bytes or 5 of 4096, so the chain is followed at both
    // sizes.
    const std::string big = pattern(20000), small = pattern(300, 3);
    const int32_t bigId = b.addStream("Big", big);
    const int32_t smallId = b.addStream("Small", small);
    b.layout();
    MemoryCf file(b.bytes());
    ASSERT_TRUE(file->isValid()) << shift;
    EXPECT_EQ(file->sectorSize(), 1 << shift);
    EXPECT_EQ(readStream(file.get(), bigId), big) << shift;
    EXPECT_EQ(readStream(file.get(), smallId), small) << shift;
  }
}

// The streams' chains pass through sector numbers whose FAT entries live
// in FAT sectors named by DIFAT sectors; those sectors are never read.
TEST(CompoundFile, FatSectorsBeyondTheHeaderAreFoundThroughDifatSectors) {
  struct Case {
    int shift;
    int32_t fatSectors;
    // The header lists the first 109 FAT sectors; a record from 109 on is looked up in a DIFAT
    // sector. With 512-byte sectors, 109 + 3 is slot 3 of the first and 109 + 127 + 2 slot 2 of
    // the second, because the last of a DIFAT sector's 128 numbers links to the next one.
    int32_t viaRecord;  // FAT record of the sector the chain passes through
  } cases[] = {
      {9, 240, 109 + 3},        // first DIFAT sector (127 entries)
      {9, 240, 109 + 127 + 2},  // second DIFAT sector
      {12, 111, 109 + 1},       // 4096-byte sectors: 1023 entries a DIFAT sector
  };
  for (const Case& c : cases) {
    CfbBuilder b(c.shift);
    const int32_t ss = 1 << c.shift;
    // Four sectors at least, as the chain is rerouted up to its third. With 512-byte sectors that
    // would be 2048 bytes, a mini stream, so 4096 is used instead.
    const std::string data = pattern(static_cast<size_t>(ss) * 4 > 4096 ? static_cast<size_t>(ss) * 4 : 4096);
    const int32_t id = b.addStream("Book", data);
    b.setMinFatSectors(c.fatSectors);
    b.layout();
    const std::vector<int32_t> chain = b.chainOf(id);
    // A FAT sector holds ss / 4 entries, so via's entry is slot 5 of record viaRecord: 112 * 128 +
    // 5 = 14341. The record must be below fatSectors, or fat has no such entry.
    const int32_t via = c.viaRecord * (ss / 4) + 5;
    // The chain now runs chain[0], via, chain[2]. Block 2 is still the stream's third sector, but
    // the way to it leads through via's FAT entry.
    b.fat[static_cast<size_t>(chain[0])] = via;
    b.fat[static_cast<size_t>(via)] = chain[2];
    MemoryCf file(b.bytes());
    ASSERT_TRUE(file->isValid());
    CfStream stream;
    ASSERT_EQ(stream.open(file.get(), id), 0);
    std::vector<uint8_t> block(static_cast<size_t>(ss));
    ASSERT_EQ(stream.readBlock(2 * ss, block.data()), 0) << c.shift << " " << c.viaRecord;
    EXPECT_EQ(std::string(block.begin(), block.end()),
              data.substr(2 * static_cast<size_t>(ss), static_cast<size_t>(ss)));
  }
}

// The cutoff itself is the first regular size: at 4096, a stream of 4095 bytes is mini and one of
// 4096 is not. The cases with 1000 show that the limit comes from the file and is not a constant.
TEST(CompoundFile, StreamsBelowTheCutoffAreMiniStreams) {
  struct Case {
    uint32_t cutoff;
    size_t size;
    bool mini;
  } cases[] = {{4096, 4096, false}, {4096, 4095, true}, {1000, 1000, false}, {1000, 999, true}};
  for (const Case& c : cases) {
    CfbBuilder b(9, c.cutoff);
    const std::string data = pattern(c.size, 5);
    const int32_t id = b.addStream("S", data);
    b.layout();
    MemoryCf file(b.bytes());
    ASSERT_TRUE(file->isValid());
    CfStream stream;
    ASSERT_EQ(stream.open(file.get(), id), 0);
    EXPECT_EQ(stream.isMini(), c.mini) << c.cutoff << " " << c.size;
    EXPECT_EQ(readStream(file.get(), id), data);
  }
  // The root's own stream is regular whatever its size.
  CfbBuilder b;
  b.addStream("S", "tiny");
  b.layout();
  MemoryCf file(b.bytes());
  CfStream root;
  // The root's stream holds the mini sectors themselves. It is far below the cutoff here, and
  // going by size would look for the mini stream inside itself.
  ASSERT_EQ(root.open(file.get(), 0), 0);
  EXPECT_FALSE(root.isMini());
}

TEST(CompoundFile, InputFromCfSeeksBackAndForthAcrossBlocks) {
  CfbBuilder b;
  const std::string big = pattern(9000, 1), small = pattern(1500, 2);
  const int32_t bigId = b.addStream("Big", big);
  const int32_t smallId = b.addStream("Small", small);
  b.layout();
  MemoryCf file(b.bytes());
  for (auto [id, data] : {std::pair{bigId, big}, std::pair{smallId, small}}) {
    InputFromCF in;
    ASSERT_EQ(in.openStream(file.get(), id), 0);
    EXPECT_STREQ(in.getName(), id == bigId ? "Big" : "Small");
    // The offsets jump between sectors in both directions. The ten bytes from 1023 straddle the
    // boundary at 1024, which ends a 512-byte sector and a 64-byte mini sector alike, so one read
    // is joined from two pieces.
    for (int32_t at : {1400, 5, 1023, 600, 0}) {
      if (static_cast<size_t>(at) + 10 > data.size()) continue;
      char got[10];
      ASSERT_EQ(in.seek(at), 0);
      ASSERT_EQ(in.read(got, 10), 10);
      EXPECT_EQ(std::string(got, 10), data.substr(static_cast<size_t>(at), 10)) << at;
    }
  }
}

TEST(CompoundFile, AnUnusedEntryEndsTheDirectory) {
  CfbBuilder b;
  b.addStream("First", "one");
  b.addStream("Second", "two");
  b.addStream("Third", "three");
  // The streams are numbered from 1, so the unused entry takes place 3 and Third lies behind it.
  // Three entries remain, the root included, and two of them are streams.
  b.setGapBefore(3);
  b.layout();
  MemoryCf file(b.bytes());
  ASSERT_TRUE(file->isValid());
  EXPECT_EQ(file->entryCount(), 3);
  EXPECT_EQ(file->findStream("Second"), 2);
  EXPECT_EQ(file->findStream("Third"), -1);
  EXPECT_EQ(file->getStreamCount(), 2);
}

// Root and seven streams fill two 512-byte directory sectors; the second
// one's chain goes back to the first.
TEST(CompoundFile, ADirectoryChainThatLoopsEndsAtTheSectorMetAgain) {
  CfbBuilder b;
  for (int i = 0; i < 7; ++i) b.addStream("S" + std::to_string(i), "text");
  b.layout();
  ASSERT_EQ(b.directoryChain().size(), 2u);
  // Entries take 128 bytes, four to a sector, so eight fill both sectors exactly. Following the
  // loop would count entries again; 8 and 7 below show that each sector was taken once.
  b.fat[static_cast<size_t>(b.directoryChain()[1])] = b.directoryChain()[0];
  MemoryCf file(b.bytes());
  ASSERT_TRUE(file->isValid());
  EXPECT_EQ(file->entryCount(), 8);
  EXPECT_EQ(file->getStreamCount(), 7);
}

TEST(CompoundFile, FindEntryIgnoresCaseAndFindStreamDoesNot) {
  CfbBuilder b;
  const int32_t word = b.addStream("WordDocument", "w");
  const int32_t table = b.addStream("1Table", "t");
  const int32_t storage = b.addStorage("ObjectPool");
  const int32_t inner = b.addStream("Inner", "i", storage);
  b.layout();
  MemoryCf file(b.bytes());
  ASSERT_TRUE(file->isValid());
  // The answer must not depend on which sibling the search starts from, so each of the two is
  // looked up from the other.
  EXPECT_EQ(file->findEntry("1table", word), table);
  EXPECT_EQ(file->findEntry("WORDDOCUMENT", table), word);
  EXPECT_EQ(file->findStream("1table"), -1);
  EXPECT_EQ(file->findStream("1Table"), table);
  // Only the siblings of the start entry: no storage's children.
  EXPECT_EQ(file->findEntry("Inner", word), -1);
  // The start entry is compared as well, or Inner, alone in its storage, would not be found.
  EXPECT_EQ(file->findEntry("inner", inner), inner);
  EXPECT_EQ(file->findEntry("Missing", word), -1);
}

TEST(CompoundFile, FindEntryInALoopingSiblingTreeEnds) {
  for (bool viaLeft : {false, true}) {
    CfbBuilder b;
    const int32_t a = b.addStream("A", "a");
    b.addStream("B", "b");
    const int32_t c = b.addStream("C", "c");
    b.layout();
    // C points back at A: the walk would go round for ever.
    if (viaLeft)
      b.entries[static_cast<size_t>(c)].left = a;
    else
      b.entries[static_cast<size_t>(c)].right = a;
    MemoryCf file(b.bytes());
    ASSERT_TRUE(file->isValid());
    // A missing name is asked for because a hit could end the walk before it reached the link
    // back.
    EXPECT_EQ(file->findEntry("Missing", c), -1) << viaLeft;
    EXPECT_EQ(file->findEntry("Missing", a), -1) << viaLeft;
  }
}

TEST(CompoundFile, ListsTheStreamsWorthImporting) {
  // The lengths are given because the texts hold NUL bytes. An Ole10Native stream begins with a
  // 4-byte little-endian size, 0x40 here, and then the content, which for a bitmap starts with
  // "BM".
  const std::string bitmap = std::string("\x40\0\0\0BM", 6) + std::string(200, 'x');
  const std::string binary = std::string(4, '\0') + std::string(100, '\x01');
  struct Case {
    // Some names start with a control character. Where a hex digit follows, as the C of CompObj,
    // the literal is split, since the hex escape would take that letter in.
    std::string name;
    std::string data;
    bool listed;
  } cases[] = {
      {"WordDocument", "text", true},
      {"Book", "cells", true},
      {"PowerPoint Document", "slides", true},
      {"\x05SummaryInformation", "props", true},
      {"\x05"
       "DocumentSummaryInformation",
       "props", true},
      {"1Table", "t", false},
      {"0table", "t", false},
      {"Data", "d", false},
      {"DataSummary", "d", true},  // skipped, but a property-set name
      {"\x01"
       "CompObj",
       "c", false},
      {"\x02OlePres000", "p", false},
      {"\x03ObjInfo", "o", true},
      {"\x03METAFILEPICT", "m", false},
      {"\x80High", "h", false},
      {"\x01Ole10Native", std::string("\x58\x02\0\0", 4) + pattern(600), true},
      {"\x01Ole10Native", bitmap, false},
      {"\x01Ole10Native", binary, false},
  };
  for (const Case& c : cases) {
    CfbBuilder b;
    b.addStream(c.name, c.data);
    b.addStorage("Storage");
    b.layout();
    MemoryCf file(b.bytes());
    ASSERT_TRUE(file->isValid());
    EXPECT_EQ(file->getStreamCount(), c.listed ? 1 : 0) << c.name;
    if (c.listed) {
      EXPECT_EQ(file->getStreamId(0), 1);
      EXPECT_EQ(file->getStreamSize(0), static_cast<int32_t>(c.data.size()));
    }
  }
}

TEST(CompoundFile, RemoveStreamKeepsTheOrderOfTheRest) {
  CfbBuilder b;
  b.addStream("A", "a");
  b.addStream("B", "b");
  b.addStream("C", "c");
  b.layout();
  MemoryCf file(b.bytes());
  // Removal shortens the list but leaves directory ids alone: index 1 then gives id 3. An index
  // past the end gives id -1 or size 0.
  file->removeStream("B");
  ASSERT_EQ(file->getStreamCount(), 2);
  EXPECT_EQ(file->getStreamId(0), 1);
  EXPECT_EQ(file->getStreamId(1), 3);
  EXPECT_EQ(file->getStreamId(2), -1);
  EXPECT_EQ(file->getStreamSize(5), 0);
}

// An input whose read at one position fails, as a bad disk would.
class FailingInput : public InputFromISource {
 public:
  FailingInput(const lxhInputSource* source, int32_t failAt) : InputFromISource(source), failAt_(failAt) {}
  int32_t read(void* destination, int32_t count) override {
    // Only a read that starts exactly at failAt_ fails; one that begins earlier and runs over it
    // goes through. A failAt_ of -1 matches no position in the file, so nothing fails.
    if (position() == failAt_) {
      std::memset(destination, 0, static_cast<size_t>(count));
      return 0;
    }
    return InputFromISource::read(destination, count);
  }

 private:
  int32_t failAt_;
};

// A regular stream of 8 sectors whose second sector links to a sector
// number of the case; the case's block is read.
TEST(CompoundFile, DamageIsReportedWithItsReason) {
  struct Case {
    const char* reason;
    // With 128 entries in a FAT sector, next / 128 is the FAT record wanted. 200 wants record 1
    // where one FAT sector exists. (109 + 127 * 3) * 128 wants record 490, which would be in a
    // fourth DIFAT sector, while 110 FAT sectors need just one.
    int32_t next;   // the link out of the stream's second sector
    // Block 2 is sector next itself, so its position is what fails. Block 3 lies behind it and
    // needs next's own FAT entry, so the lookup fails instead.
    int32_t block;  // the block read
    int32_t fatSectors;
    uint32_t difatCount;  // 0: as written
    bool failDifat;       // the read of the first DIFAT sector fails
  } cases[] = {
      {"SECT past EOF", 100000, 2, 1, 0, false},
      {"Unable to read FAT record", 200, 3, 1, 0, false},  // its FAT sector is not in the header
      {"DIF error #1", (109 + 127 * 3) * 128, 3, 110, 0, false},
      {"DIF error #2", (109 + 127) * 128, 3, 110, 2, false},  // two DIFAT sectors claimed, one written
      {"DIF error #3", (109 + 1) * 128, 3, 111, 0, true},
  };
  for (const Case& c : cases) {
    CfbBuilder b;
    const std::string data = pattern(4096);
    const int32_t id = b.addStream("Book", data);
    b.setMinFatSectors(c.fatSectors);
    b.layout();
    b.fat[static_cast<size_t>(b.chainOf(id)[1])] = c.next;
    // 0x48 is the header's count of DIFAT sectors. With 2 claimed, record 236 is within the count,
    // and the failure comes from the chain, which ends after one.
    if (c.difatCount) b.setU32(0x48, c.difatCount);
    const std::string bytes = b.bytes();
    InputSourceEx source;
    std::memcpy(source.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    // The list of DIFAT sectors is indexed only for the case that needs it; a file with a single
    // FAT sector has none.
    const int32_t failAt = c.failDifat ? static_cast<int32_t>(b.offsetOf(b.difatSectors()[0])) : -1;
    CompoundFile file(new FailingInput(source.record(), failAt), true);
    ASSERT_TRUE(file.isValid()) << c.reason;
    CfStream stream;
    ASSERT_EQ(stream.open(&file, id), 0);
    std::vector<uint8_t> block(512);
    // The second sector lies before the bad link and must still read correctly: opening succeeds,
    // and the damage is reported only when a read needs the link.
    ASSERT_EQ(stream.readBlock(512, block.data()), 0);
    EXPECT_EQ(std::string(block.begin(), block.end()), data.substr(512, 512));
    EXPECT_EQ(damageOf([&] { stream.readBlock(c.block * 512, block.data()); }), c.reason);
  }
}

TEST(CompoundFile, DamageOfTheMiniFatAndOfSectorNumbers) {
  CfbBuilder b;
  const int32_t id = b.addStream("Small", pattern(300));
  b.layout();
  {
    // The header names no MiniFAT sector.
    CfbBuilder m = b;
    // 0x3C holds the number of the first MiniFAT sector. The change is made in a copy, as b is
    // read intact below.
    m.setU32(0x3C, static_cast<uint32_t>(CfbBuilder::kEnd));
    MemoryCf file(m.bytes());
    ASSERT_TRUE(file->isValid());
    EXPECT_EQ(damageOf([&] { readStream(file.get(), id); }), "FAT read sector failed");
  }
  MemoryCf file(b.bytes());
  ASSERT_TRUE(file->isValid());
  EXPECT_EQ(readStream(file.get(), id), pattern(300));
  std::vector<uint8_t> buffer(512);
  EXPECT_EQ(damageOf([&] { file->readSector(-5, buffer.data()); }), "Negative SECT");
  CfFatReader fat(file.get());
  EXPECT_EQ(damageOf([&] { fat.readRecord(-1); }), "Invalid record number");
  file->close();
  EXPECT_EQ(damageOf([&] { file->readSector(0, buffer.data()); }), "");
}

TEST(CompoundFile, AChainEndingBeforeTheSizeShortensTheStream) {
  CfbBuilder b;
  const std::string data = pattern(5000);
  const int32_t id = b.addStream("Book", data);
  b.layout();
  b.fat[static_cast<size_t>(b.chainOf(id)[2])] = CfbBuilder::kEnd;
  MemoryCf file(b.bytes());
  // Only the three sectors left in the chain are compared, 1536 bytes; the directory entry still
  // says 5000.
  EXPECT_EQ(readStream(file.get(), id).substr(0, 3 * 512), data.substr(0, 3 * 512));
  InputFromCF in;
  ASSERT_EQ(in.openStream(file.get(), id), 0);
  std::string all(5000, '\0');
  in.read(all.data(), 5000);
  // Asked after the read, which has by then met the early end of the chain and brought the length
  // down to what is there.
  EXPECT_EQ(in.getLength(), 3 * 512);
  EXPECT_TRUE(in.isAtEnd());
}

TEST(CfStreamSource, OpensSiblingStreamsByName) {
  CfbBuilder b;
  const std::string text = pattern(6000, 4), table = pattern(700, 9);
  const int32_t word = b.addStream("WordDocument", text);
  b.addStream("1Table", table);
  b.layout();
  MemoryCf file(b.bytes());
  // Not deleted here: the release callback at the end gives it up. record is a reference into it,
  // so neither is touched after that.
  auto* source = new CfStreamSource();
  ASSERT_EQ(source->openStream(file.get(), word), 0);
  lxhInputSource& record = source->source();
  EXPECT_STREQ(record.name, "WordDocument");
  EXPECT_EQ(record.size, text.size());
  lxhInputSource other;
  ASSERT_EQ(record.openByName(record.data, "1table", &other), 0);
  EXPECT_STREQ(other.name, "1Table");
  ASSERT_EQ(other.size, table.size());
  std::string got(table.size(), '\0');
  other.seek(other.data, 100);
  EXPECT_EQ(other.read(other.data, got.data(), 50), 50);
  EXPECT_EQ(got.substr(0, 50), table.substr(100, 50));
  EXPECT_EQ(other.read(other.data, got.data(), 0), 0);
  other.release(other.data);
  EXPECT_EQ(record.openByName(record.data, "0Table", &other), -1);
  // Callback data that is no stream source is refused.
  int foreign = 0;
  EXPECT_EQ(record.read(&foreign, got.data(), 10), 0);
  EXPECT_EQ(record.openByName(&foreign, "1Table", &other), -1);
  record.release(record.data);
}

}  // namespace
