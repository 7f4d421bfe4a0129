/*
 * Checks that the public API records keep the byte layout their users depend on, and that their
 * helper methods map, copy and bound data correctly. Pointer-free records are held to literal
 * sizes and offsets; records with pointers are compared with their 32-bit offset plus 4 bytes for
 * each pointer ahead of the field. The remaining tests fill records by hand, run a lookup,
 * conversion, copy or read, and compare the outcome, with fake callbacks behind the input reader.
 * The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "API/engine_services.h"
#include "API/file_info.h"
#include "API/lxh_index_info.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_options.h"
#include "API/lxh_search_notification_item.h"
#include "API/text_block.h"
#include "API/viewer_records.h"
#include "IMPORT/lxh_input_source_reader.h"

namespace {

// A copy of a packed field, so that no reference binds to it.
template <typename T>
T val(T v) {
  return v;
}

// Starts at byte 4 because structSize is taken to be the leading 4-byte field and is not zero.
// Padding bytes would be read too, so this suits packed records that are cleared whole.
template <typename T>
bool zeroAfterSize(const T& record) {
  const auto* p = reinterpret_cast<const unsigned char*>(&record);
  for (size_t i = 4; i < sizeof(T); ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

TEST(PublicRecords, ConstructorsZeroAndStoreTheirSize) {
  lxhIndexJob index;
  lxhSearchJob search;
  lxhInitInfo init;
  lxhOptions options;
  lxhIndexInfo info;
  lxhFileConvertJob convert;
  lxhOldFileConvertJob oldConvert;
  OutputSpec output;
  lxhSearchNotificationItem item;
  MakeViewerParams params;
  DataSourceRecord source;
  DataSourceProviderInfo provider;
  ApiFunctionTable table;
  EXPECT_EQ(index.structSize, static_cast<int32_t>(sizeof index));
  EXPECT_EQ(search.structSize, static_cast<int32_t>(sizeof search));
  EXPECT_EQ(init.structSize, static_cast<int32_t>(sizeof init));
  // A literal, as for info below: these records hold no pointers, so their size must not change.
  // The sizeof checks only prove that a constructor stored its own record's size.
  EXPECT_EQ(options.structSize, 2844);
  EXPECT_EQ(val(info.structSize), 192);
  EXPECT_EQ(convert.structSize, static_cast<int32_t>(sizeof convert));
  EXPECT_EQ(oldConvert.structSize, static_cast<int32_t>(sizeof oldConvert));
  EXPECT_EQ(output.structSize, static_cast<int32_t>(sizeof output));
  EXPECT_EQ(item.structSize, static_cast<int32_t>(sizeof item));
  EXPECT_EQ(params.structSize, static_cast<int32_t>(sizeof params));
  EXPECT_EQ(val(source.structSize), static_cast<int32_t>(sizeof source));
  EXPECT_EQ(provider.structSize, static_cast<int32_t>(sizeof provider));
  EXPECT_EQ(val(table.structSize), static_cast<int32_t>(sizeof table));
  EXPECT_TRUE(zeroAfterSize(index));
  EXPECT_TRUE(zeroAfterSize(search));
  EXPECT_TRUE(zeroAfterSize(init));
  EXPECT_TRUE(zeroAfterSize(options));
  EXPECT_TRUE(zeroAfterSize(info));
  EXPECT_TRUE(zeroAfterSize(item));
  EXPECT_TRUE(zeroAfterSize(table));
}

TEST(PublicRecords, PointerFreeRecordsKeepTheirOffsets) {
  struct Case {
    size_t got, want;
    const char* field;
  };
  // The offsets follow from packing: Hyphens at 264 plus its 2 bytes and 2 reserved bytes puts
  // AlphabetName at 268, and 268 + 512 puts IndexNumbers at 780.
  const Case cases[] = {
      {offsetof(lxhOptions, BinaryFiles), 4, "BinaryFiles"},
      {offsetof(lxhOptions, BinaryFilterTextChars), 8, "BinaryFilterTextChars"},
      {offsetof(lxhOptions, Hyphens), 264, "Hyphens"},
      {offsetof(lxhOptions, AlphabetName), 268, "AlphabetName"},
      {offsetof(lxhOptions, IndexNumbers), 780, "IndexNumbers"},
      {offsetof(lxhOptions, NoiseWordFile), 784, "NoiseWordFile"},
      {offsetof(lxhOptions, StemmingRulesFile), 1296, "StemmingRulesFile"},
      {offsetof(lxhOptions, MaxWordsToRetrieve), 1808, "MaxWordsToRetrieve"},
      {offsetof(lxhOptions, TitleSize), 1816, "TitleSize"},
      {offsetof(lxhIndexInfo, indexName), 24, "indexName"},
      {offsetof(lxhIndexInfo, created), 64, "created"},
      {offsetof(lxhIndexInfo, compressed), 78, "compressed"},
      {offsetof(lxhIndexInfo, accentSensitive), 85, "accentSensitive"},
      {offsetof(lxhIndexInfo, indexSize), 88, "indexSize"},
      {offsetof(lxhIndexInfo, headerText), 92, "headerText"},
      {offsetof(RetrievedFile, size), 7, "size"},
      {offsetof(RetrievedFile, hitsListed), 23, "hitsListed"},
      {offsetof(RetrievedFile, docId), 531, "docId"},
      {offsetof(RetrievedFile, fileName), 539, "fileName"},
      {offsetof(ContainerItemInfo, itemName), 1622, "itemName"},
      {offsetof(ContainerItemInfo, index), 2134, "index"},
  };
  // EXPECT does not stop the loop, so one run reports each field that moved, by name.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.field;
}

TEST(PublicRecords, PointerRecordsKeepFieldOrder) {
  // Native pointers move later fields, but their order and the reserved
  // runs stay; check a few landmarks against the 32-bit layout plus the
  // pointers before them.
  EXPECT_EQ(offsetof(lxhIndexJob, indexName), 36u + 12u);  // three header pointers
  // Still only the three header pointers lie ahead, hence 12 again. Seven lie ahead of
  // toRemoveListName: 7 * 4 = 28.
  EXPECT_EQ(offsetof(lxhIndexJob, toAdd), 608u + 12u);
  EXPECT_EQ(offsetof(lxhIndexJob, toRemoveListName), 2176u + 28u);
  EXPECT_EQ(offsetof(lxhSearchJob, request), 36u + 12u);
  EXPECT_EQ(offsetof(lxhSearchJob, abortState), 12u + 8u);
  // Nine pointers lie ahead, 9 * 4 = 36. fileCount and hitCount grow by the same 36, so a pointer
  // added between resultsName and them would break the next two checks.
  EXPECT_EQ(offsetof(lxhSearchJob, output.resultsName), 2130u + 36u);
  EXPECT_EQ(offsetof(lxhSearchJob, fileCount), 3158u + 36u);
  EXPECT_EQ(offsetof(lxhSearchJob, hitCount), 3162u + 36u);
  // No pointer precedes these three fields, so their offsets equal the 32-bit ones.
  EXPECT_EQ(offsetof(lxhInitInfo, WorkDir), 8u);
  EXPECT_EQ(offsetof(lxhInitInfo, HomeDir), 520u);
  EXPECT_EQ(offsetof(lxhInitInfo, pShowErrorFn), 1032u);
  EXPECT_EQ(offsetof(lxhInitInfo, reserved2), 1052u + 20u);  // five pointers before it
  EXPECT_EQ(offsetof(lxhInputSource, size), 8u + 8u);
  EXPECT_EQ(offsetof(lxhInputSource, modified), 12u + 8u);
  EXPECT_EQ(offsetof(lxhInputSource, displayName), 42u + 24u);  // six pointers before it
  // Two 4-byte words and three 8-byte pointers give 32. docId also follows userFields, a fourth
  // pointer, so it lands at 47 + 16 = 63.
  EXPECT_EQ(offsetof(lxhSearchNotificationItem, modified), 20u + 12u);
  EXPECT_EQ(offsetof(lxhSearchNotificationItem, docId), 47u + 16u);
  // Measured from the end: code must remain the last 4 bytes, however wide the pointers before it
  // are.
  EXPECT_EQ(offsetof(ReportMessage, code), sizeof(ReportMessage) - 4);
  EXPECT_EQ(offsetof(EngineServices, alphabet), 80u + 8u);
}

TEST(PublicRecords, RetrievedFileTableGivesItemsInSortOrderOnly) {
  RetrievedFileTableOwner table(4);
  ASSERT_EQ(table.maxCount, 4);
  table.count = 3;
  // A position is looked up through sortOrder, so position 0 yields table entry 2.
  table.sortOrder[0] = 2;
  table.sortOrder[1] = 0;
  table.sortOrder[2] = 1;
  EXPECT_EQ(table.item(0), table.fileTable + 2);
  EXPECT_EQ(table.item(1), table.fileTable + 0);
  // Position 3 fits maxCount (4) but not count (3), so count is the limit that applies.
  EXPECT_EQ(table.item(3), nullptr);
  EXPECT_EQ(table.item(-1), nullptr);
  table.sortOrder[2] = 9;  // a bad item number
  EXPECT_EQ(table.item(2), nullptr);
  // Entry 3 is allocated but beyond count; it must still read as zero.
  const uint16_t year = table.fileTable[3].modified.year;
  EXPECT_EQ(year, 0);
}

TEST(PublicRecords, OldConvertJobMapsOntoTheCurrentForm) {
  lxhOldFileConvertJob old;
  int32_t hits[2] = {5, 9};
  char buffer[16];
  old.inputFile = "in.txt";
  old.outputFile = "out.htm";
  old.outputBuffer = buffer;
  old.outputBufferLen = 16;
  old.hitCount = 2;
  old.hits = hits;
  old.outputFormat = 226;
  old.beforeHit = "<b>";
  old.afterHit = "</b>";
  old.header = "H";
  old.footer = "F";
  old.flags = 1;
  old.headText = "head";
  old.baseAddress = "http://x/";
  old.alphabetLocation = "A.ABC";
  lxhFileConvertJob job;
  OutputSpec out;
  // The old record holds the output fields flat; convert spreads them over the job and the
  // caller's OutputSpec and links the two through job.output. out must therefore outlive any use
  // of job.
  old.convert(job, out);
  EXPECT_EQ(val(job.output), &out);
  EXPECT_STREQ(job.inputFile, "in.txt");
  const int32_t* givenHits = job.hits;
  // Compares addresses, not contents: the job refers to the caller's array, which has to stay
  // alive. The same holds for outputBuffer below.
  EXPECT_EQ(givenHits, hits);
  EXPECT_EQ(val(job.hitCount), 2);
  EXPECT_EQ(val(job.flags), 1);
  EXPECT_STREQ(job.alphabetLocation, "A.ABC");
  EXPECT_STREQ(out.outputFile, "out.htm");
  EXPECT_EQ(val(out.outputBuffer), buffer);
  EXPECT_EQ(val(out.outputBufferLen), 16);
  EXPECT_EQ(val(out.outputFormat), 226);
  EXPECT_STREQ(out.beforeHit, "<b>");
  EXPECT_STREQ(out.afterHit, "</b>");
  EXPECT_STREQ(out.headText, "head");
  EXPECT_STREQ(out.baseAddress, "http://x/");
}

namespace {

// lastSeek starts at -1 because 0 is a valid position and could not be told from "never called".
struct FakeSource {
  int reads = 0;
  int32_t lastSeek = -1;
};

int32_t fakeSeek(void* data, int32_t pos) {
  static_cast<FakeSource*>(data)->lastSeek = pos;
  return 0;
}

// Delivers the full count whatever the position and never signals an end, so a short read seen by
// the test can only come from the reader's own limit.
int32_t fakeRead(void* data, void* buffer, int32_t count) {
  ++static_cast<FakeSource*>(data)->reads;
  std::memset(buffer, 'x', static_cast<size_t>(count));
  return count;
}

}  // namespace

TEST(InputSourceReader, ReadsNoFurtherThanTheSize) {
  FakeSource fake;
  lxhInputSource source;
  source.name = "doc.txt";
  source.size = 10;
  source.data = &fake;
  source.seek = fakeSeek;
  source.read = fakeRead;
  source.modified.year = 2020;
  lxhInputSourceReader reader(source);
  char buf[32];
  // 32 bytes are asked for but size is 10, so the reader has to cut the request.
  EXPECT_EQ(reader.read(buf, 32), 10);
  EXPECT_EQ(reader.seek(7), 0);
  EXPECT_EQ(fake.lastSeek, 7);
  EXPECT_EQ(reader.tell(), 7);
  // 10 - 7 leaves 3 bytes, which shows that seek moved the position the limit is reckoned from.
  EXPECT_EQ(reader.read(buf, 32), 3);
  reader.seek(10);
  EXPECT_EQ(reader.read(buf, 32), 0);
  EXPECT_EQ(fake.reads, 2);  // not called at the end

  FileInfo info;
  // Stale values reveal what getFileInfo resets: title and typeName become empty, while typeId
  // keeps its 7.
  std::strcpy(info.title, "old");
  std::strcpy(info.typeName, "Old");
  info.typeId = 7;
  reader.getFileInfo(info);
  EXPECT_STREQ(info.name, "doc.txt");
  EXPECT_STREQ(info.displayName, "doc.txt");  // no display name: the name
  EXPECT_EQ(val(info.size), 10u);
  const uint16_t year = info.modified.year;
  EXPECT_EQ(year, 2020);
  EXPECT_STREQ(info.title, "");
  EXPECT_STREQ(info.typeName, "");
  EXPECT_EQ(val(info.typeId), 7);
}

TEST(PublicRecords, CopiesRespectSizes) {
  char small[4] = {};
  char text[] = "abcdefgh";
  TextBlock from;
  from.buffer = text;
  from.length = 8;
  from.progress = 500;
  from.position.words[0] = 42;
  TextBlock to;
  to.buffer = small;
  to.bufferSize = sizeof small;
  to.copy(from);
  // Eight bytes are offered to a 4-byte buffer, so length becomes 4. No NUL fits after them, hence
  // memcmp rather than a string comparison.
  EXPECT_EQ(val(to.length), 4u);
  EXPECT_EQ(std::memcmp(small, "abcd", 4), 0);
  EXPECT_EQ(val(to.progress), 500u);
  EXPECT_EQ(val(to.position.words[0]), 42u);

  lxhSearchNotificationItem a;
  a.hitCount = 3;
  a.docId = 77;
  lxhSearchNotificationItem b;
  // This makes b 63 bytes long against 143 for a, so 63 are copied: hitCount lies inside them, and
  // docId is the first field outside.
  b.structSize = static_cast<int32_t>(offsetof(lxhSearchNotificationItem, docId));  // an older, shorter record
  b.copy(a);
  EXPECT_EQ(val(b.hitCount), 3);
  EXPECT_EQ(val(b.docId), 0);  // beyond the smaller size
  // The copied bytes include a's structSize. Unless b's own is restored, a later copy would treat
  // b as a full record.
  EXPECT_EQ(val(b.structSize), static_cast<int32_t>(offsetof(lxhSearchNotificationItem, docId)));
}

TEST(PublicRecords, MergeAndMapHitsJobs) {
  MergeJob merge;
  EXPECT_EQ(merge.structSize, static_cast<int32_t>(sizeof merge));
  EXPECT_TRUE(zeroAfterSize(merge));
  EXPECT_EQ(offsetof(MergeJob, indexesToMerge), 24u + 12u);  // after the header's pointers

  MapHitsJob empty;
  EXPECT_EQ(empty.structSize, static_cast<int32_t>(sizeof empty));
  EXPECT_TRUE(zeroAfterSize(empty));

  const int32_t hits[] = {4, 9, 12};
  lxhSearchNotificationItem item;
  item.fileName = "/docs/a.txt";
  item.hitCount = 3;
  item.hits = hits;
  MapHitsJob fromItem(item);
  EXPECT_STREQ(fromItem.filename, "/docs/a.txt");
  ASSERT_EQ(fromItem.nTableEntries, 3);
  // The loop indexes the table, so a null one must end the test here.
  ASSERT_NE(fromItem.table, nullptr);
  for (int i = 0; i < 3; ++i) {
    // Each hit fills one row's wordNumber; the other three fields stay 0.
    EXPECT_EQ(fromItem.table[i].wordNumber, hits[i]);
    EXPECT_EQ(fromItem.table[i].byteOffset, 0);
    EXPECT_EQ(fromItem.table[i].page, 0);
    EXPECT_EQ(fromItem.table[i].paragraph, 0);
  }

  lxhSearchNotificationItem none;
  none.hitCount = 2;  // no hit array
  MapHitsJob noHits(none);
  EXPECT_EQ(noHits.table, nullptr);
  // The count must drop to 0 along with the null table, or callers would walk two rows that do not
  // exist.
  EXPECT_EQ(noHits.nTableEntries, 0);
}
