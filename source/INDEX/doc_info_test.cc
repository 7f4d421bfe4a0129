/*
 * These tests check how document records, document keys and result items are built, each starting
 * from a scratch object or a temporary record file. The record tests define the fields first,
 * write records and read them back through a second object, so that a value left over in the
 * writer cannot pass for a stored one. The key tests compare texts and raw bytes with keys spelled
 * out in tables. The item tests fill a search-results item or a retrieved-file record from a
 * document set up in memory or read back, and look at the finished record.
 */
#include "INDEX/doc_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "API/lxh_job_records.h"
#include "IMPORT/import_base.h"
#include "IO/vlr_file.h"
#include "OBJECTS/container_path.h"
#include "SEARCH/search_results_item.h"
#include "support/pinned_zone.h"
#include "support/temp_dir.h"

namespace {

// Zone and daylight are both 0, which makes the fields UTC. A test that needs a local time
// overwrites these two members afterwards.
DateTime utcDate(int y, int mo, int d, int h, int mi, int s) {
  DateTime dt;
  dt.year = static_cast<int16_t>(y);
  dt.month = static_cast<uint8_t>(mo);
  dt.day = static_cast<uint8_t>(d);
  dt.hour = static_cast<uint8_t>(h);
  dt.minute = static_cast<uint8_t>(mi);
  dt.second = static_cast<uint8_t>(s);
  dt.zone = 0;
  dt.daylight = 0;
  return dt;
}

// A fresh document file with the document fields defined.
struct DocFile {
  // Take the TempDir declared before this object in a test: locals are destroyed in reverse order,
  // so the directory then outlives the open file. A failed open is reported by EXPECT and does not
  // stop the constructor.
  explicit DocFile(const lxtest::TempDir& dir) : path(dir.file("INDEX_D.IX")) {
    EXPECT_EQ(file.openFile(path.c_str(), 7 | 32, true), 0);
    DocInfo empty;
    empty.defineFields(file);
  }
  std::string path;
  vlrFile file;
};

TEST(DocInfoTest, DefinesTheDocumentFileFieldsInTableOrder) {
  lxtest::TempDir dir;
  DocFile doc(dir);
  const char* expected[] = {"FileName",  "DisplayName", "ShortName", "Title",    "ModDate", "UtcFileDate", "FileType",
                            "FileSize",  "WordCount",   "IndexedBy", "DocId",    "PathId",  "MapPtr",      "SubDocCt",
                            "CancelVer", "UserFields",  "HitPtr",    "HitCount", "Aborted"};
  // One letter per name in expected: four texts, the local date, the UTC date, nine numbers, the
  // user-field block, then HitPtr, HitCount and Aborted. A field added to the table needs a change
  // in both arrays and in the count of 19.
  const char types[] = "TTTTDULLLLLLLLLBLLL";
  ASSERT_EQ(doc.file.fieldCount(), 19);
  for (int i = 0; i < 19; ++i) {
    EXPECT_STREQ(doc.file.fieldDescriptor(i).name, expected[i]) << i;
    EXPECT_EQ(doc.file.fieldDescriptor(i).type, types[i]) << i;
  }
}

TEST(DocInfoTest, RecordRoundTripKeepsEveryField) {
  // EST5 is five hours behind UTC and has no daylight rule. The 03:30 UTC of 14 July set below is
  // therefore 22:30 on 13 July in local time, so a date stored without conversion shows in the day
  // as well as in the hour.
  lxtest::PinnedZone zone("EST5");
  lxtest::TempDir dir;
  DocFile doc(dir);
  DocInfo empty;
  // A record whose DocId is not yet in the file is appended, so number 0 has to exist before DocId
  // 1 can land on record 1.
  ASSERT_EQ(empty.write(doc.file), 0);  // record 0

  DocInfo in;
  in.FileName = "/docs/reports/Q3.txt";
  in.DisplayName = "Quarter three";
  in.ShortName = "Q3.txt";
  in.Title = "Third quarter";
  in.modDate = utcDate(2024, 7, 14, 3, 30, 15);
  in.FileType = 17;
  in.FileSize = 4096;
  in.WordCount = 812;
  in.DocId = 1;
  in.PathId = 3;
  in.CancelVer = 0;
  in.SubDocCt = 2;
  in.UserFields.add("Author");
  in.UserFields.add("Kim");
  in.UserFields.add("Dept");
  in.UserFields.add("Sales");
  WordMapEntry e;
  e.wordNumber = 100;
  e.inputOffset = 2000;
  e.page = 2;
  in.map.addEntry(e);
  // The same entry object is reused, so page stays 2 and only the two positions change. Entry
  // numbers run from 1 upwards, because addEntry was first called with word 100 and then with word
  // 300.
  e.wordNumber = 300;
  e.inputOffset = 6000;
  in.map.addEntry(e);
  ASSERT_EQ(in.write(doc.file), 0);
  // write stores the map as an object of its own and leaves its position in the source object, so
  // MapPtr can be checked before anything is read back.
  EXPECT_NE(in.MapPtr, 0u);

  DocInfo out;
  ASSERT_EQ(out.read(doc.file, 1), 0);
  EXPECT_STREQ(out.FileName, "/docs/reports/Q3.txt");
  EXPECT_STREQ(out.DisplayName, "Quarter three");
  EXPECT_STREQ(out.ShortName, "Q3.txt");
  EXPECT_STREQ(out.Title, "Third quarter");
  EXPECT_EQ(out.modDate.compare(in.modDate), 0);
  EXPECT_EQ(out.modDate.hour, 3);
  EXPECT_EQ(out.FileType, 17u);
  EXPECT_EQ(out.FileSize, 4096u);
  EXPECT_EQ(out.WordCount, 812u);
  EXPECT_EQ(out.DocId, 1u);
  EXPECT_EQ(out.PathId, 3u);
  EXPECT_EQ(out.SubDocCt, 2u);
  EXPECT_EQ(out.IndexedBy, 5255u);
  EXPECT_EQ(out.MapPtr, in.MapPtr);
  EXPECT_FALSE(out.isCancelled());
  EXPECT_FALSE(out.isAborted);
  ASSERT_EQ(out.UserFields.count(), 4);
  EXPECT_STREQ(out.UserFields.at(3), "Sales");
  ASSERT_EQ(out.map.count(), 2);
  EXPECT_EQ(out.map.entry(1).inputOffset, 6000u);
  EXPECT_EQ(out.recordNumber(), 1);

  // The local date field holds the same instant in the local zone.
  const int f = doc.file.findField("ModDate");
  DateTime local;
  doc.file.getDate(f, local);
  EXPECT_EQ(local.day, 13);
  EXPECT_EQ(local.hour, 22);

  // Record 0 is the empty record; a record past the end is refused.
  ASSERT_EQ(out.read(doc.file, 0), 0);
  // out still held record 1 before this read, so the empty name shows that read replaces old
  // values and does not merge with them.
  EXPECT_TRUE(out.FileName.isEmpty());
  EXPECT_EQ(out.IndexedBy, 5255u);
  EXPECT_EQ(out.read(doc.file, 9), -1);
}

TEST(DocInfoTest, DisplayNameEqualToFileNameIsStoredEmpty) {
  lxtest::TempDir dir;
  DocFile doc(dir);
  DocInfo in;
  in.FileName = "/a/b.txt";
  in.DisplayName = "/a/b.txt";
  in.DocId = 0;
  in.write(doc.file);
  // write changes the object it is given: a display name equal to the file name is emptied in the
  // source as well as in the record.
  EXPECT_TRUE(in.DisplayName.isEmpty());
  DocInfo out;
  out.read(doc.file, 0);
  EXPECT_TRUE(out.DisplayName.isEmpty());
  EXPECT_STREQ(out.FileName, "/a/b.txt");
}

TEST(DocInfoTest, ReplacingARecordMarksItCancelledAndAborted) {
  lxtest::TempDir dir;
  DocFile doc(dir);
  DocInfo d;
  d.FileName = "/x/y.txt";
  d.DocId = 0;
  d.write(doc.file);
  // The first write with DocId 1 appends and the next one replaces, which is why the count at the
  // end is 2 and not 3.
  d.DocId = 1;
  d.write(doc.file);
  d.CancelVer = 7;
  d.isAborted = true;
  d.write(doc.file);
  DocInfo out;
  ASSERT_EQ(out.read(doc.file, 1), 0);
  EXPECT_EQ(out.CancelVer, 7u);
  // CancelVer is the only thing set here; the flag comes from its being nonzero when the record is
  // read.
  EXPECT_TRUE(out.isCancelled());
  EXPECT_TRUE(out.isAborted);
  EXPECT_EQ(doc.file.getRecordCount(), 2);
}

TEST(DocInfoTest, ARecordWithoutTheUtcDateTakesTheLocalDate) {
  // In this zone notation the sign is reversed: CET-1 is one hour ahead of UTC. January keeps
  // daylight time out of the sum.
  lxtest::PinnedZone zone("CET-1");
  lxtest::TempDir dir;
  vlrFile file;
  ASSERT_EQ(file.openFile(dir.file("old.ix").c_str(), 7 | 32, true), 0);
  // Only three fields are defined, so UtcFileDate, Aborted, the map position and the rest are not
  // found by name, and read has to manage without them.
  file.addField("FileName", 'T');
  file.addField("ModDate", 'D');
  file.addField("DocId", 'L');
  file.clearRecord();
  file.setText(0, "/old.txt");
  DateTime local = utcDate(2020, 1, 10, 12, 0, 0);
  // utcDate gave zone 0. The process's own zone and daylight values turn the same clock reading
  // into a local time, as a ModDate field holds it.
  local.zone = static_cast<int16_t>(DateTime::zoneMinutes());
  local.daylight = static_cast<int16_t>(DateTime::daylightAdjustment());
  file.setDate(1, local);
  file.setLong(2, 0);
  file.putRecord(0);

  DocInfo out;
  ASSERT_EQ(out.read(file, 0), 0);
  EXPECT_STREQ(out.FileName, "/old.txt");
  EXPECT_EQ(out.modDate.hour, 11);  // 12:00 CET is 11:00 UTC
  EXPECT_FALSE(out.isAborted);
  EXPECT_EQ(out.map.count(), 0);
}

// The first value has 28672 - 17 = 28655 characters and its pair is kept whole. In the second case
// 20000 and 10000 together pass 28672, so the "mid" pair is dropped, yet "small" after it still
// fits: skipping one pair does not end the list.
TEST(DocInfoTest, UserFieldsOverTheLimitDropPairsThatDoNotFit) {
  lxtest::TempDir dir;
  DocFile doc(dir);
  const std::string big(20000, 'b');
  const std::string large(10000, 'l');
  struct Case {
    const char* what;
    std::string firstValue;
    std::string secondValue;
    int keptPairs;
  } cases[] = {
      {"at the limit all is kept", std::string(28672 - 2 - 4 - 3 - 8, 'x'), "", 1},
      {"a large pair goes, a later small one stays", big, large, 2},
  };
  for (const Case& c : cases) {
    DocInfo in;
    in.DocId = 0;
    in.UserFields.add("a");
    in.UserFields.add(c.firstValue.c_str());
    if (!c.secondValue.empty()) {
      in.UserFields.add("mid");
      in.UserFields.add(c.secondValue.c_str());
      in.UserFields.add("small");
      in.UserFields.add("v");
    }
    // This is the size of the list as given, taken before write. It shows which side of the limit
    // the case lies on and is compared with the size read back.
    const int before = in.UserFields.bytesUsed();
    ASSERT_EQ(in.write(doc.file), 0) << c.what;
    DocInfo out;
    out.read(doc.file, 0);
    // Names and values alternate, so a kept pair counts as two strings and a dropped pair must
    // take both of them with it.
    EXPECT_EQ(out.UserFields.count(), 2 * c.keptPairs) << c.what;
    if (c.secondValue.empty()) {
      EXPECT_EQ(out.UserFields.bytesUsed(), before) << c.what;
      EXPECT_LE(before, 28672) << c.what;
    } else {
      EXPECT_GT(before, 28672) << c.what;
      EXPECT_STREQ(out.UserFields.at(0), "a") << c.what;
      // Index 2 is the name of the second kept pair; "mid" would stand here if the large pair had
      // stayed.
      EXPECT_STREQ(out.UserFields.at(2), "small") << c.what;
    }
  }
}

// Both forms put the name at byte 9: five zero bytes and four hex digits, or "P" and eight digits.
// The cases 65534 and 65535 lie on either side of the change of form, giving FFFE at byte 5 and
// P0000FFFF at byte 0.
TEST(DocInfoTest, KeysForShortAndLongFolderIds) {
  struct Case {
    uint32_t pathId;
    const char* shortName;
    const char* lowerKey;  // an index made before names were exact
    int textOffset;
  } cases[] = {
      {0x12, "Report.DOC", "0012report.doc", 5},
      {65534, "a.txt", "FFFEa.txt", 5},
      {65535, "a.txt", "P0000FFFFa.txt", 0},
      {0x12345, "Report.doc", "P00012345report.doc", 0},
      {0xAB, "beef.txt", "00ABbeef.txt", 5},  // name starting with hex letters
      {7, "F", "0007f", 5},
  };
  for (const Case& c : cases) {
    for (const bool exact : {false, true}) {
      // The folder part is the same either way; an exact key keeps the name.
      std::string keyText(c.lowerKey, std::strlen(c.lowerKey) - std::strlen(c.shortName));
      // keyText holds just the folder part here, so its size is the offset of the name in
      // lowerKey. For 0012report.doc that is 14 - 10 = 4, and the name part is report.doc.
      keyText += exact ? c.shortName : c.lowerKey + keyText.size();
      DocInfo d;
      d.PathId = c.pathId;
      d.ShortName = c.shortName;
      d.makeKey(exact);
      EXPECT_STREQ(d.getKey(), keyText.c_str()) << c.lowerKey;
      EXPECT_EQ(d.getKey() - reinterpret_cast<const char*>(d.keyBytes()), c.textOffset) << c.lowerKey;
      // The folder id must be parsed at its fixed width. In 00ABbeef.txt a parse that ran on
      // through hex digits would give 0xABBEEF and not 0xAB.
      EXPECT_EQ(d.getKeyPathId(), c.pathId) << c.lowerKey;
      if (c.textOffset == 5) {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(d.keyBytes()[i], 0) << c.lowerKey;
      }

      DocInfo back;
      back.setKey(keyText.c_str());
      EXPECT_STREQ(back.getKey(), keyText.c_str());
      EXPECT_EQ(back.getKeyPathId(), c.pathId) << c.lowerKey;
      // All 265 bytes are compared, not just the text, so the bytes after the name must be zero by
      // either way of building the key.
      EXPECT_EQ(std::memcmp(back.keyBytes(), d.keyBytes(), DocInfo::kKeySize), 0) << c.lowerKey;
    }
  }
}

// Two names that differ only in case share one key in a lower-cased index but need two keys in an
// exact one. The folder id is the same for both, so the name alone decides.
TEST(DocInfoTest, KeysOfCaseTwinsDifferOnlyWhenExact) {
  DocInfo upper, lower;
  upper.PathId = lower.PathId = 3;
  upper.ShortName = "Report.txt";
  lower.ShortName = "report.txt";
  upper.makeKey(true);
  lower.makeKey(true);
  EXPECT_STRNE(upper.getKey(), lower.getKey());
  upper.makeKey(false);
  lower.makeKey(false);
  EXPECT_STREQ(upper.getKey(), lower.getKey());
}

TEST(DocInfoTest, KeyNameIsCutAt255Characters) {
  DocInfo d;
  d.PathId = 1;
  d.ShortName = std::string(400, 'N').c_str();
  d.makeKey(false);
  // 4 folder digits and 255 name characters. From byte 9 the name and its NUL fill the key
  // exactly: 9 + 255 + 1 = 265. Index 4 of the text is byte 9, where the cut name must also be
  // lower-cased.
  EXPECT_EQ(std::strlen(d.getKey()), 4u + 255u);
  EXPECT_EQ(d.getKey()[4], 'n');
}

TEST(DocInfoTest, CopyAndClear) {
  DocInfo a;
  a.FileName = "/f";
  a.Title = "t";
  a.DocId = 9;
  a.PathId = 2;
  a.ShortName = "f";
  a.isAborted = true;
  a.UserFields.add("k");
  a.UserFields.add("v");
  WordMapEntry e;
  e.wordNumber = 5;
  a.map.addEntry(e);
  // The key is a stored text, not worked out on demand, so it has to be made before copy for b to
  // receive it. After clear its bytes are zero and getKey gives an empty text.
  a.makeKey(true);
  DocInfo b;
  b.copy(a);
  EXPECT_STREQ(b.FileName, "/f");
  EXPECT_EQ(b.DocId, 9u);
  EXPECT_TRUE(b.isAborted);
  EXPECT_EQ(b.UserFields.count(), 2);
  EXPECT_EQ(b.map.count(), 1);
  EXPECT_STREQ(b.getKey(), "0002f");
  b.clear();
  EXPECT_TRUE(b.FileName.isEmpty());
  EXPECT_EQ(b.DocId, 0u);
  EXPECT_EQ(b.IndexedBy, 5255u);
  EXPECT_EQ(b.map.count(), 0);
  EXPECT_EQ(b.UserFields.count(), 0);
  EXPECT_STREQ(b.getKey(), "");
}

TEST(DocInfoTest, MakeFillsAResultItem) {
  DocInfo d;
  d.FileName = "/docs/sub/report.txt";
  d.Title = "Report";
  d.modDate = utcDate(2023, 2, 3, 4, 5, 6);
  d.FileSize = 77;
  d.FileType = 5;
  d.WordCount = 12;
  d.DocId = 4;
  d.UserFields.add("Author");
  d.UserFields.add("Lee");
  WordMapEntry e;
  e.wordNumber = 9;
  d.map.addEntry(e);
  CSearchResultsItem item;
  d.make(item, "/ix");
  // r refers to the record inside item, so it is valid only as long as item lives.
  const lxhSearchNotificationItem& r = item.record();
  EXPECT_STREQ(r.fileName, "/docs/sub/report.txt");
  EXPECT_STREQ(r.title, "Report");
  EXPECT_STREQ(r.location, "/docs/sub");
  EXPECT_STREQ(r.shortName, "report.txt");
  EXPECT_STREQ(r.indexPath, "/ix");
  // The string comparison ends at the first NUL, so it sees just the first name of the name and
  // value list.
  EXPECT_STREQ(r.userFields, "Author");
  FileDate date = r.modified;
  EXPECT_EQ(date.year, 2023);
  EXPECT_EQ(date.second, 6);
  // The unary plus passes a plain value: EXPECT_EQ takes its arguments by reference, and this way
  // no reference to the record's member itself is made.
  EXPECT_EQ(+r.size, 77);
  EXPECT_EQ(+r.typeId, 5);
  EXPECT_EQ(+r.wordCount, 12);
  EXPECT_EQ(+r.docId, 4);
  EXPECT_EQ(+r.indexedByBuild, 5255);
  ASSERT_EQ(+r.wordMapCount, 1);
  EXPECT_EQ(r.wordMap[0].wordNumber, 9u);
}

// The expected texts come from splitDocumentName itself, so make must agree with it for each name
// and display name. The cases cover container items, names without a folder, a trailing slash, a
// blank display name, a ">" that is part of a plain name, and an empty name.
TEST(DocInfoTest, MakeSplitsTheNameAsTheDocumentNameSplitDoes) {
  struct Case {
    const char* name;
    const char* display;
  };
  const Case cases[] = {
      {"/docs/a/report.txt", ""},
      {"/docs/a/report.txt", "/docs/a/report.txt"},  // shown as itself
      {"/docs/a/report.txt", "Annual report"},
      {"/docs/a/report.txt", "/shown/b/name.txt"},
      {"/docs/a/report.txt", "  "},
      {"/mail/box.zip>3|page.htm", ""},
      {"/mail/box.zip>3|docs/sub/page.htm", "/mail/box.zip>3|docs/sub/page.htm"},
      {"/report.txt", "/report.txt"},
      {"report.txt", "report.txt"},
      {"/docs/a/", ""},
      {"/docs/a>b.txt", "/docs/a>b.txt"},
      {"", ""},
  };
  for (const Case& c : cases) {
    DocInfo d;
    d.FileName = c.name;
    d.DisplayName = c.display;
    CSearchResultsItem item;
    d.make(item, "/ix");
    XString location, shortName;
    splitDocumentName(location, shortName, c.name, c.display);
    // A blank text is held as one space.
    EXPECT_STREQ(item.record().location, location.length() ? location.text() : " ") << c.name << " / " << c.display;
    EXPECT_STREQ(item.record().shortName, shortName.length() ? shortName.text() : " ") << c.name << " / " << c.display;
    EXPECT_STREQ(item.record().fileName, *c.name ? c.name : " ");
    EXPECT_STREQ(item.record().displayName, *c.display ? c.display : " ");
  }
}

// A results file with one found document of three hits.
TEST(RetrDocInfoTest, ResultsFileRoundTripWithHits) {
  lxtest::TempDir dir;
  vlrFile file;
  ASSERT_EQ(file.openFile(dir.file("SRCH1.SRS").c_str(), 7 | 32, false), 0);
  RetrDocInfo proto;
  proto.defineFields(file);
  // 21 rows and Aborted, which stays last: FromIndexPath is field 20 and Aborted field 21.
  ASSERT_EQ(file.fieldCount(), 22);
  EXPECT_STREQ(file.fieldDescriptor(20).name, "FromIndexPath");
  EXPECT_STREQ(file.fieldDescriptor(21).name, "Aborted");

  RetrDocInfo in;
  in.FileName = "/d/a.txt";
  in.DocId = 3;
  in.HitCount = 3;
  in.Score = 88;
  in.FoundBy = 2;
  in.FromIndexName = "Main";
  in.FromIndexPath = "/ix/main";
  in.hits.append(300);  // largest first
  in.hits.append(20);
  in.hits.append(1);
  ASSERT_EQ(in.write(file), 0);
  // DocId is still 3 and only the name changes. A DocInfo would be stored by its DocId; this type
  // is added as the next record, so the two become records 0 and 1.
  in.FileName = "/d/b.txt";
  ASSERT_EQ(in.write(file), 0);
  EXPECT_EQ(file.getRecordCount(), 2);  // appended, whatever DocId says

  RetrDocInfo out;
  ASSERT_EQ(out.read(file, 0), 0);
  EXPECT_STREQ(out.FileName, "/d/a.txt");
  EXPECT_EQ(out.DocId, 3u);
  EXPECT_EQ(out.HitCount, 3u);
  EXPECT_EQ(out.Score, 88u);
  EXPECT_STREQ(out.FromIndexName, "Main");
  EXPECT_STREQ(out.FromIndexPath, "/ix/main");
  EXPECT_EQ(out.FoundBy, 0u);  // not stored
  ASSERT_EQ(out.hits.getCount(), 3);
  EXPECT_EQ(out.hits.getFirst(), 300);

  // FoundBy came back as 0 because the file does not hold it. It is set again so that both
  // conversions below have an index number to carry over.
  out.FoundBy = 2;
  CSearchResultsItem item;
  out.make(item, true);
  EXPECT_EQ(+item.record().hitCount, 3);
  EXPECT_EQ(+item.record().score, 88);
  EXPECT_EQ(+item.record().indexNumber, 2);
  EXPECT_STREQ(item.record().indexPath, "/ix/main");
  const int32_t* h = item.record().hits;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h[0], 300);  // the list's order
  EXPECT_EQ(h[1], 20);
  EXPECT_EQ(h[2], 1);

  RetrievedFile rf;
  // The same list comes out in opposite orders: make keeps 300, 20, 1, while this walks from the
  // end and gives 1, 20, 300.
  out.makeRetrievedFile(rf);
  EXPECT_EQ(+rf.hitsListed, 3);
  EXPECT_EQ(+rf.hits[0], 1);  // from the list's end
  EXPECT_EQ(+rf.hits[2], 300);
  EXPECT_EQ(+rf.docId, 3);
  EXPECT_EQ(+rf.indexNumber, 2);
  EXPECT_EQ(+rf.score, 88);
  EXPECT_STREQ(rf.fileName, "/d/a.txt");
}

TEST(RetrDocInfoTest, MakeTakesTheLastHitsOfTheListUpToTheHitCount) {
  // Expected item hits for a list of `values` (largest first) and a hit count.
  struct Case {
    int32_t values;
    uint32_t hitCount;
  };
  // The end of the list is lined up with the end of the item's hits. With 3 values and a count of
  // 5 the item holds 0, 0, 30, 20, 10; with 5 and 3 it holds 30, 20, 10. With 1200 and 700 the
  // first 500 values are passed over and entry 0 is 7000.
  const Case cases[] = {{3, 3}, {3, 5}, {5, 3}, {1200, 1200}, {1200, 700}, {0, 2}};
  for (const Case& c : cases) {
    RetrDocInfo doc;
    for (int32_t v = c.values; v >= 1; --v) doc.hits.append(10 * v);  // spans several blocks past 511
    doc.HitCount = c.hitCount;
    CSearchResultsItem item;
    doc.make(item, true);
    const int32_t n = static_cast<int32_t>(c.hitCount);
    ASSERT_EQ(static_cast<int32_t>(item.hits().size()), n) << c.values;
    const int32_t* h = item.record().hits;
    ASSERT_NE(h, nullptr);
    for (int32_t k = 0; k < n; ++k) {
      // Entry k holds stored value k - (n - values), or 0 in front of the list.
      const int32_t stored = k - (n - c.values);
      const int32_t want = stored >= 0 ? 10 * (c.values - stored) : 0;
      ASSERT_EQ(h[k], want) << c.values << " / " << c.hitCount << " at " << k;
    }
  }
}

TEST(RetrDocInfoTest, AFileWithFewerFieldsLeavesTheExtrasEmpty) {
  lxtest::TempDir dir;
  DocFile doc(dir);
  DocInfo d;
  d.FileName = "/x.txt";
  d.DocId = 0;
  d.write(doc.file);
  RetrDocInfo out;
  // A leftover count, set on purpose: read must bring it to 0 from a file whose document had no
  // hits.
  out.HitCount = 5;
  ASSERT_EQ(out.read(doc.file, 0), 0);
  EXPECT_STREQ(out.FileName, "/x.txt");
  EXPECT_EQ(out.HitCount, 0u);
  EXPECT_EQ(out.hits.getCount(), 0);
  EXPECT_TRUE(out.FromIndexPath.isEmpty());
}

// The hits run from 400 down to 1 and are taken from the end, so slot 0 holds 1 and slot 125 holds
// 126. The hit count still says 400, so a reader has to use hitsListed to know how many slots are
// filled.
TEST(RetrDocInfoTest, RetrievedFileKeepsAt126HitsAndCutsTheName) {
  RetrDocInfo d;
  for (int32_t v = 400; v >= 1; --v) d.hits.append(v);
  d.HitCount = 400;
  d.FileName = std::string(600, 'f').c_str();
  RetrievedFile rf;
  d.makeRetrievedFile(rf);
  EXPECT_EQ(+rf.hitsListed, 126);
  EXPECT_EQ(+rf.hits[125], 126);
  EXPECT_EQ(+rf.hitCount, 400);
  EXPECT_EQ(std::strlen(rf.fileName), 255u);
}

// A missing display name falls back to the short name. For the container path the short name is
// all that follows the "|", so docs/r.doc keeps its folder and isExtracted is set.
TEST(DocInfoTest, SetFileInfoFromThePlainFileOrTheContainerItem) {
  struct Case {
    const char* name;
    const char* displayName;
    const char* shortName;
    const char* expectedDisplay;
    bool extracted;
  } cases[] = {
      {"/docs/report.txt", "", "report.txt", "report.txt", false},
      {"/docs/report.txt", "Monthly report", "report.txt", "Monthly report", false},
      {"/mail/box.zip>1f|docs/r.doc", "", "docs/r.doc", "docs/r.doc", true},
  };
  for (const Case& c : cases) {
    ImportFileInfo description;
    std::strcpy(description.fileInfo.name, c.name);
    std::strcpy(description.fileInfo.displayName, c.displayName);
    description.fileInfo.size = 1234;
    description.fileInfo.modified.year = 2021;
    description.fileInfo.modified.month = 5;
    description.fileInfo.modified.day = 6;
    DocInfo d;
    d.setFileInfo(description.fileInfo, 0);
    EXPECT_STREQ(d.FileName, c.name);
    EXPECT_STREQ(d.ShortName, c.shortName) << c.name;
    EXPECT_STREQ(d.DisplayName, c.expectedDisplay) << c.name;
    EXPECT_EQ(d.isExtracted, c.extracted) << c.name;
    EXPECT_EQ(d.FileSize, 1234u);
    EXPECT_EQ(d.FileType, 0u);
    EXPECT_EQ(d.modDate.year, 2021);
    EXPECT_EQ(d.modDate.day, 6);
  }
}

}  // namespace
