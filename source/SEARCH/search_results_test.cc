/*
 * Checks a set of search results from two sides: the CSearchResults object and the lxhSR_ calls,
 * whose handle is that same object. Documents are stored in the order they were added, and sorting
 * rearranges only a list of indexes: item(n) goes by storage index, getDocInfo(pos) by sorted
 * position, and order() maps one to the other. Texts left blank at search time are fetched from
 * the index when a document is read or sorted by them. The remaining tests cover copies, score
 * percents, the highlight file, the preparation of a search job and logging of records with bad
 * pointers.
 */
#include "SEARCH/search_results.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "API/lxh_results_api.h"
#include "support/temp_dir.h"

namespace {

// Trailing members have defaults, so a test names just the values its case depends on.
struct Doc {
  const char* shortName;
  int32_t score;
  int32_t hits;
  int16_t index = 0;
  const char* title = "";
  int32_t size = 0;
  FileDate date{};
  const char* userFields = nullptr;  // double-NUL pairs
};

// The item is a local that dies on return, so the set has to take over its contents in append.
// File name and display name are both "/docs/" plus the short name, which later tests rely on.
void addDoc(CSearchResults& set, const Doc& d) {
  CSearchResultsItem it;
  std::string file = std::string("/docs/") + d.shortName;
  it.setFields(file.c_str(), d.title, file.c_str(), d.userFields, "/docs", d.shortName, "/ix");
  lxhSearchNotificationItem& r = it.record();
  r.score = d.score;
  r.hitCount = d.hits;
  r.indexNumber = d.index;
  r.size = d.size;
  r.modified = d.date;
  // Hit k has the value 10 * (k + 1), so a reader can check a hit from its position: the third is
  // 30.
  for (int32_t i = 0; i < d.hits; ++i) it.addHit(10 * (i + 1));
  it.bindFields();
  set.append(it);
}

// Reads by position, so the names come back in the current sort order and not in the order of
// adding.
std::vector<std::string> namesInOrder(CSearchResults& set) {
  std::vector<std::string> out;
  for (int32_t pos = 0; pos < set.documentCount(); ++pos) {
    CSearchResultsItem it;
    EXPECT_EQ(set.getDocInfo(pos, it), 0);
    out.push_back(it.record().shortName);
  }
  return out;
}

// The casts fit plain int arguments into the narrower date members; callers pass values in range.
FileDate date(int y, int mo, int d, int h, int mi, int s) {
  FileDate f;
  f.year = static_cast<uint16_t>(y);
  f.month = static_cast<uint8_t>(mo);
  f.day = static_cast<uint8_t>(d);
  f.hour = static_cast<uint8_t>(h);
  f.minute = static_cast<uint8_t>(mi);
  f.second = static_cast<uint8_t>(s);
  return f;
}

using Names = std::vector<std::string>;

// Takes a storage index, so sorting does not change which document is meant.
int32_t percentOf(const CSearchResults& set, int32_t n) { return set.item(n).record().scorePercent; }

TEST(CSearchResults, CapacityZeroKeepsEveryDocumentInTheOrderFound) {
  // A capacity of 0 means no limit, not an empty set.
  CSearchResults set(0, 0);
  for (const char* n : {"c", "a", "b"}) addDoc(set, {n, 1, 1});
  EXPECT_EQ(set.documentCount(), 3);
  EXPECT_EQ(namesInOrder(set), (Names{"c", "a", "b"}));
  EXPECT_EQ(set.order(), (std::vector<int32_t>{0, 1, 2}));
}

TEST(CSearchResults, SortKeysAndDirections) {
  CSearchResults set(0, 0);
  // Each key gives these three documents a different arrangement somewhere in the table. gamma has
  // the earliest date but the latest time of day (23:00), which tells date and time sorting apart.
  addDoc(set, {"beta", 30, 3, 0, "Zulu", 500, date(2020, 5, 1, 9, 0, 0), "Author\0Smith\0"});
  addDoc(set, {"Alpha", 10, 1, 1, "yankee", 100, date(2021, 1, 1, 8, 0, 0), "author\0jones\0"});
  addDoc(set, {"gamma", 20, 2, 2, "X-ray", 300, date(2019, 12, 31, 23, 0, 0), nullptr});
  // Without stSortAscending a sort is descending, and with no key flag it goes by raw score. The
  // field name matches in any case ("AUTHOR" finds "author"), while the values are compared by
  // bytes unless stSortCaseInsensitive is given.
  struct Case {
    int32_t flags;
    const char* field;
    Names expect;
  } cases[] = {
      {stSortByName | stSortAscending, nullptr, {"Alpha", "beta", "gamma"}},  // bytes: 'A' < 'b'
      {stSortByName, nullptr, {"gamma", "beta", "Alpha"}},
      {stSortBySize | stSortAscending, nullptr, {"Alpha", "gamma", "beta"}},
      {stSortBySize, nullptr, {"beta", "gamma", "Alpha"}},
      {stSortByDate | stSortAscending, nullptr, {"gamma", "beta", "Alpha"}},
      {stSortByTime | stSortAscending, nullptr, {"Alpha", "beta", "gamma"}},
      {stSortByIndex | stSortAscending, nullptr, {"beta", "Alpha", "gamma"}},
      {stSortByTitle | stSortAscending, nullptr, {"gamma", "beta", "Alpha"}},  // 'X' < 'Z' < 'y'
      {stSortByTitle | stSortAscending | stSortCaseInsensitive, nullptr, {"gamma", "Alpha", "beta"}},
      {stSortByUserField | stSortAscending, "AUTHOR", {"gamma", "beta", "Alpha"}},  // missing = ""; 'S' < 'j'
      {stSortByUserField | stSortAscending | stSortCaseInsensitive, "author", {"gamma", "Alpha", "beta"}},
      {stSortDescending, nullptr, {"beta", "gamma", "Alpha"}},  // raw score
      {stSortAscending, nullptr, {"Alpha", "gamma", "beta"}},
  };
  // One set is sorted again and again, so every row starts from the order the previous row left
  // behind.
  for (const Case& c : cases) {
    set.sort(c.flags, c.field);
    EXPECT_EQ(namesInOrder(set), c.expect) << "flags " << c.flags;
  }
}

TEST(CSearchResults, NumericTextSort) {
  CSearchResults set(0, 0);
  // The space is part of the value, and it also keeps the compiler from reading \010 as a single
  // octal character.
  addDoc(set, {"a", 1, 1, 0, "", 0, {}, "N\0 10\0"});
  addDoc(set, {"b", 1, 1, 0, "", 0, {}, "N\0-2\0"});
  addDoc(set, {"c",
               1,
               1,
               0,
               "",
               0,
               {},
               "N\0"
               "9x\0"});
  // As numbers the values are 10, -2 and 9: the leading space is skipped and reading "9x" stops at
  // the x. The field "n" still finds "N".
  set.sort(stSortByUserField | stSortAscending | stSortNumeric, "n");
  EXPECT_EQ(namesInOrder(set), (Names{"b", "c", "a"}));
  set.sort(stSortByUserField | stSortAscending, "n");  // as bytes: " 10" < "-2" < "9x"
  EXPECT_EQ(namesInOrder(set), (Names{"a", "b", "c"}));
}

TEST(CSearchResults, TiesOfTextsGoLowerScoreFirstThenShortName) {
  CSearchResults set(0, 0);
  // Added in an order that is wrong for both directions, so the tie rules have to move them.
  addDoc(set, {"d", 50, 1, 0, "same"});
  addDoc(set, {"C", 20, 1, 0, "same"});
  addDoc(set, {"b", 20, 1, 0, "same"});
  addDoc(set, {"a", 90, 1, 0, "other"});
  set.sort(stSortByTitle, nullptr);  // descending: "same" before "other"
  // Within "same" the scores go 20, 20, 50, upward although the titles run downward. b precedes C
  // because case is ignored; by bytes 'C' would come first.
  EXPECT_EQ(namesInOrder(set), (Names{"b", "C", "d", "a"}));
  // Only the groups change places; the order inside "same" stays as it was.
  set.sort(stSortByTitle | stSortAscending, nullptr);
  EXPECT_EQ(namesInOrder(set), (Names{"a", "b", "C", "d"}));
}

TEST(CSearchResults, TiesOfNumbersAndDates) {
  CSearchResults set(0, 0);
  // b is added first, so a sort that merely left equal items alone would fail here.
  addDoc(set, {"b", 5, 1, 0, "", 7, date(2020, 1, 1, 0, 0, 0)});
  addDoc(set, {"A", 5, 1, 0, "", 7, date(2020, 1, 1, 0, 0, 0)});
  set.sort(stSortBySize, nullptr);
  EXPECT_EQ(namesInOrder(set), (Names{"A", "b"}));  // short names, case ignored, both directions
  set.sort(stSortBySize | stSortAscending, nullptr);
  EXPECT_EQ(namesInOrder(set), (Names{"A", "b"}));
  set.sort(stSortByDate, nullptr);  // file names by bytes: "/docs/A" < "/docs/b"
  EXPECT_EQ(namesInOrder(set), (Names{"A", "b"}));
}

TEST(CSearchResults, SortByHitsUsesHitCountsOrScorePercent) {
  // Every score equals its hit count, so nothing is weighted: sortState stays 0 and the hit counts
  // decide.
  CSearchResults plain(0, 0);
  addDoc(plain, {"a", 2, 2});
  addDoc(plain, {"b", 9, 9});
  addDoc(plain, {"c", 5, 5});
  plain.sort(stSortByHits, nullptr);
  EXPECT_EQ(plain.sortState, 0);
  EXPECT_EQ(namesInOrder(plain), (Names{"b", "c", "a"}));

  CSearchResults weighted(0, 0);
  addDoc(weighted, {"a", 100, 1});  // many weighted points, few hits
  addDoc(weighted, {"b", 10, 9});
  addDoc(weighted, {"c", 50, 5});
  // Scores now differ from the hit counts. By hits the order would be b, c, a; sortState 1 says
  // that the scores decided, which gives a, c, b.
  weighted.sort(stSortByHits, nullptr);
  EXPECT_EQ(weighted.sortState, 1);
  EXPECT_EQ(namesInOrder(weighted), (Names{"a", "c", "b"}));
}

TEST(CSearchResults, SortingAnEmptySetDoesNothing) {
  CSearchResults set(0, 0);
  set.sort(stSortByName, nullptr);
  EXPECT_EQ(set.documentCount(), 0);
  CSearchResultsItem it;
  // Position 0 is already out of range in an empty set, which is an ordinary failure result.
  EXPECT_EQ(set.getDocInfo(0, it), -1);
}

// The percent is (score - lowest + 1) * 100 / (highest - lowest + 1) in whole numbers, with lowest
// and highest taken per index. The added 1 keeps the lowest score above zero here and avoids
// dividing by zero when an index has one document: 1 * 100 / 1 = 100.
TEST(CSearchResults, CalcScoresPerIndex) {
  CSearchResults set(0, 0);
  addDoc(set, {"a", 10, 1, 0});
  addDoc(set, {"b", 30, 1, 0});
  addDoc(set, {"c", 20, 1, 0});
  // Must not touch index 0: with 7 as the lowest score there, "a" would get 4 * 100 / 24 = 16
  // instead of 4.
  addDoc(set, {"d", 7, 1, 1});    // alone in its index
  addDoc(set, {"e", 99, 1, -1});  // no index: no percent
  set.calcScores();
  EXPECT_EQ(percentOf(set, 0), 4);    // 1 * 100 / 21
  EXPECT_EQ(percentOf(set, 1), 100);  // 21 * 100 / 21
  EXPECT_EQ(percentOf(set, 2), 52);   // 11 * 100 / 21
  EXPECT_EQ(percentOf(set, 3), 100);
  EXPECT_EQ(percentOf(set, 4), -1);
  EXPECT_EQ(set.scoresComputed, 1);
}

TEST(CSearchResults, CopySortsAndReadsIndependently) {
  CSearchResults set(0, 0);
  addDoc(set, {"a", 1, 1});
  addDoc(set, {"b", 3, 1});
  set.request.assign("dog and cat");
  set.hitCount = 2;
  set.fileCount = 7;
  // copy() hands over a new object that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<CSearchResults> copy(set.copy());
  ASSERT_TRUE(copy);
  // Sorting the copy must leave the source's order list alone, as the two name lists below show.
  copy->sort(stSortDescending, nullptr);
  EXPECT_EQ(namesInOrder(*copy), (Names{"b", "a"}));
  EXPECT_EQ(namesInOrder(set), (Names{"a", "b"}));
  EXPECT_STREQ(copy->request.text(), "dog and cat");
  EXPECT_EQ(copy->fileCount, 7);
  CSearchResultsItem it;
  ASSERT_EQ(copy->getDocInfo(1, it), 0);
  EXPECT_STREQ(it.record().fileName, "/docs/a");
  // Compares addresses: equal texts at different places prove that nothing is shared with the
  // source.
  EXPECT_NE(it.record().fileName, set.item(0).record().fileName);
}

TEST(CSearchResults, ACopyOutlivesItsSourceWhoseMemoryTheNextSetReuses) {
  // Sets of many items and long names take several blocks; a freed set's
  // blocks go to the next set made, never to one still alive.
  auto fill = [](CSearchResults& set, const std::string& tag, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      // The name lives for one round of the loop, while the set keeps the document. Up to 199
      // added letters make the items' sizes vary.
      const std::string name = tag + std::to_string(i) + std::string(static_cast<size_t>(i % 200), 'x');
      addDoc(set, {name.c_str(), i, 1 + i % 7});
    }
  };
  const int32_t n = 3000;
  auto first = std::make_unique<CSearchResults>(0, 0);
  fill(*first, "a", n);
  first->sort(stSortByName | stSortAscending, nullptr);
  std::unique_ptr<CSearchResults> copy(first->copy());
  ASSERT_TRUE(copy);
  // The source goes away before next is filled. If the copy still pointed into the source's
  // blocks, its names would now be overwritten by texts that start with "b".
  first.reset();
  CSearchResults next(0, 0);
  fill(next, "b", n);
  ASSERT_EQ(copy->documentCount(), n);
  ASSERT_EQ(next.documentCount(), n);
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i)
    names.push_back("a" + std::to_string(i) + std::string(static_cast<size_t>(i % 200), 'x'));
  // std::string compares by bytes, the same rule as stSortByName, so the expected order is worked
  // out independently of the set.
  std::sort(names.begin(), names.end());
  for (int32_t pos = 0; pos < n; ++pos) {
    // A plain record holds pointers, so reading its texts and hits here reaches memory that the
    // copy has to keep alive by itself.
    lxhSearchNotificationItem r;
    ASSERT_EQ(copy->getDocInfo(pos, r), 0);
    ASSERT_EQ(std::string(r.shortName), names[static_cast<size_t>(pos)]) << pos;
    ASSERT_EQ(std::string(r.fileName), "/docs/" + names[static_cast<size_t>(pos)]);
    ASSERT_NE(+r.hits, nullptr);
    const int32_t hits = r.hitCount;
    for (int32_t k = 0; k < hits; ++k) ASSERT_EQ(r.hits[k], 10 * (k + 1));
    // next was not sorted, so storage index and position agree and the name can be built from pos.
    const lxhSearchNotificationItem& own = next.item(pos).record();
    ASSERT_EQ(std::string(own.shortName), "b" + std::to_string(pos) + std::string(static_cast<size_t>(pos % 200), 'x'));
  }
}

TEST(CSearchResults, SetItemGrowsAndKeepsTheMapOnlyWhenAsked) {
  WordMapEntry map[2];
  map[0].wordNumber = 0;
  map[1].wordNumber = 40;
  map[1].inputOffset = 900;
  int32_t hits[] = {3, 44};
  lxhSearchNotificationItem r;
  r.fileName = "/d/x.pdf";
  r.hitCount = 2;
  r.hits = hits;
  r.wordMap = map;
  r.wordMapCount = 2;
  for (int32_t flags : {0, 1}) {
    CSearchResults set(5, flags);
    // Setting index 2 in an empty set creates indexes 0 and 1 too, so the count becomes 3. The
    // capacity of 5 adds no items.
    set.setItem(2, r);
    EXPECT_EQ(set.itemCount(), 3);
    // Flag 1 asks for the word map to be kept. The hits are stored with either flag.
    EXPECT_EQ(set.item(2).wordMap().size(), flags ? 2u : 0u);
    EXPECT_EQ(set.item(2).hits().size(), 2u);
    EXPECT_STREQ(set.item(2).record().fileName, "/d/x.pdf");
  }
}

TEST(CSearchResults, PdfHighlightFileOfAnItem) {
  lxtest::TempDir dir;
  // map[0] keeps its default values and appears in the file as "0 0".
  WordMapEntry map[2];
  map[1].wordNumber = 40;
  map[1].inputOffset = 900;
  int32_t hits[] = {3, 44};
  lxhSearchNotificationItem r;
  r.fileName = "/d/x.pdf";
  r.hitCount = 2;
  r.hits = hits;
  r.wordMap = map;
  r.wordMapCount = 2;
  CSearchResults withMap(0, 1), withoutMap(0, 0);
  withMap.setItem(0, r);
  withoutMap.setItem(0, r);
  std::string a = dir.file("a.txt"), b = dir.file("b.txt"), c = dir.file("c.txt");
  ASSERT_EQ(withMap.makePdfHighlightFile(0, a.c_str()), 0);
  // A count line precedes the hits and the map lines, and lines end in CR LF. A map line has the
  // input offset first and then the word number, so entry 1 reads "900 40".
  EXPECT_EQ(lxtest::readFile(a),
            "Lexhound Highlight File\r\n[File]\r\n/d/x.pdf\r\n[Hits]\r\n2\r\n3\r\n44\r\n"
            "[PageMap]\r\n2\r\n0 0\r\n900 40\r\n");
  // A set that dropped the map still writes the file, with a map count of 0.
  ASSERT_EQ(withoutMap.makePdfHighlightFile(0, b.c_str()), 0);
  EXPECT_NE(lxtest::readFile(b).find("[PageMap]\r\n0\r\n"), std::string::npos);
  // Out of range: an empty item.
  ASSERT_EQ(withMap.makePdfHighlightFile(5, c.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(c), "Lexhound Highlight File\r\n[File]\r\n\r\n[Hits]\r\n0\r\n[PageMap]\r\n0\r\n");
  // The directory does not exist, so the file cannot be created and the call reports -1.
  EXPECT_EQ(withMap.makePdfHighlightFile(0, dir.file("no/such/dir").c_str()), -1);
}

// Exports.

TEST(ResultSetExports, BadHandlesAreRefused) {
  // -5 is a value no count can have, so a refused call that still wrote to docs would be noticed.
  int32_t docs = -5;
  EXPECT_EQ(lxhSR_GetCounts(nullptr, &docs, nullptr, nullptr), -1);
  // Readable memory that lxhSR_Alloc did not return; being non-null is not enough to pass as a
  // handle.
  int foreign[200] = {};
  EXPECT_EQ(lxhSR_GetCounts(foreign, &docs, nullptr, nullptr), -1);
  lxhSearchResultsHandle h = lxhSR_Alloc(0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(lxhSR_GetCounts(h, &docs, nullptr, nullptr), 0);
  EXPECT_EQ(docs, 0);
  // From here on h is passed only as a value. No other set is made before the checks end, since a
  // new one could get the same address and make the handle valid again.
  lxhSR_Free(h);
  docs = -5;
  EXPECT_EQ(lxhSR_GetCounts(h, &docs, nullptr, nullptr), -1);  // freed: refused, memory not read
  EXPECT_EQ(docs, -5);
  lxhSR_Free(h);  // a second free does nothing
  EXPECT_EQ(lxhSR_Copy(h), nullptr);
  lxhSearchNotificationItem item;
  EXPECT_EQ(lxhSR_GetDocInfo(h, 0, &item), -1);
  char buf[8];
  EXPECT_EQ(lxhSR_GetDocInfoStrings(h, 0, buf, sizeof buf), -1);
  EXPECT_EQ(lxhSR_Sort(foreign, stSortByName, nullptr), -1);
}

TEST(ResultSetExports, CountsRequestAndDocInfo) {
  lxhSearchResultsHandle h = lxhSR_Alloc(0, 0);
  // The handle is the object's address, so a test can fill the set directly and read it back
  // through the exports.
  auto* set = static_cast<CSearchResults*>(h);
  addDoc(*set, {"one", 4, 2});
  addDoc(*set, {"two", 8, 3});
  set->request.assign("alpha w/5 beta");
  set->fileCount = 12;
  set->hitCount = 5;
  int32_t docs = 0, files = 0, hits = 0;
  // Any of the three outputs may be null; the two calls together cover each one being left out.
  EXPECT_EQ(lxhSR_GetCounts(h, &docs, nullptr, nullptr), 0);
  EXPECT_EQ(lxhSR_GetCounts(h, nullptr, &files, &hits), 0);
  EXPECT_EQ(docs, 2);
  EXPECT_EQ(files, 12);
  EXPECT_EQ(hits, 5);
  // Room for five characters and the NUL: the request is cut to "alpha", and the call still counts
  // as a success.
  char req[6];
  EXPECT_EQ(lxhSR_GetSearchRequest(h, req, sizeof req), 0);
  EXPECT_STREQ(req, "alpha");
  EXPECT_EQ(lxhSR_Sort(h, stSortDescending, nullptr), 0);
  lxhSearchNotificationItem item;
  ASSERT_EQ(lxhSR_GetDocInfo(h, 0, &item), 0);
  // Position 0 after the descending sort: 8 comes before 4.
  EXPECT_STREQ(item.shortName, "two");
  EXPECT_EQ(int32_t{item.hitCount}, 3);
  const int32_t* itemHits = item.hits;
  ASSERT_NE(itemHits, nullptr);
  EXPECT_EQ(itemHits[2], 30);
  // The test did not call calcScores itself, so the exports have to. With scores 4 and 8 the
  // higher gets 5 * 100 / 5 = 100.
  EXPECT_EQ(int32_t{item.scorePercent}, 100);
  EXPECT_EQ(lxhSR_GetDocInfo(h, 2, &item), -1);
  // An older, shorter record gets only its own bytes.
  struct {
    lxhSearchNotificationItem rec;
    char guard[8];
  } shortRec;
  // Fills record and guard with a known byte, so anything written past the announced size can be
  // seen.
  std::memset(static_cast<void*>(&shortRec), 0x5A, sizeof shortRec);
  // structSize is the caller's statement of how many bytes it can take. It must be set before the
  // call, and it still reads 20 afterwards.
  shortRec.rec.structSize = 20;
  ASSERT_EQ(lxhSR_GetDocInfo(h, 1, &shortRec.rec), 0);
  EXPECT_EQ(int32_t{shortRec.rec.structSize}, 20);
  EXPECT_STREQ(shortRec.rec.fileName, "/docs/one");
  // Byte 20 is the first one beyond the announced size and must keep its fill.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&shortRec)[20], 0x5A);
  lxhSR_Free(h);
}

// The list ends at the first empty string, so an empty value in the middle would cut it short.
std::vector<std::string> splitList(const char* text) {
  std::vector<std::string> out;
  for (const char* s = text; *s; s += std::strlen(s) + 1) out.emplace_back(s);
  return out;
}

TEST(ResultSetExports, DocInfoStringsWholePairsOnly) {
  // Fixes the time zone, so date texts do not depend on the machine; tzset makes the running
  // process take up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  lxhSearchResultsHandle h = lxhSR_Alloc(0, 0);
  auto* set = static_cast<CSearchResults*>(h);
  addDoc(*set, {"one", 4, 2, 0, "The Title", 77, date(2021, 3, 4, 5, 6, 7), "Author\0Smith\0"});
  char big[2048];
  ASSERT_EQ(lxhSR_GetDocInfoStrings(h, 0, big, sizeof big), 0);
  std::vector<std::string> all = splitList(big);
  // An ASSERT, because the fixed positions below would otherwise read past the end of a short
  // list.
  ASSERT_GE(all.size(), 30u);
  EXPECT_EQ(all[0], "_filename");
  EXPECT_EQ(all[1], "/docs/one");
  EXPECT_EQ(all[4], "_title");
  EXPECT_EQ(all[5], "The Title");
  EXPECT_EQ(all[8], "_score");
  // The percent, not the raw score of 4: a document alone in its index gets 100.
  EXPECT_EQ(all[9], "100");
  EXPECT_EQ(all[12], "_size");
  EXPECT_EQ(all[13], "77");
  EXPECT_EQ(all[20], "_genericDate");
  EXPECT_EQ(all[21], "M03/D04/Y2021");
  // User pairs come after the named ones, so they are found from the end.
  EXPECT_EQ(all[all.size() - 2], "Author");
  EXPECT_EQ(all.back(), "Smith");

  // Exactly the first two pairs fit: their bytes plus the final NUL must
  // stay below the size.
  int32_t twoPairs = 0;
  // Adds one NUL per string. The first pair alone takes 10 + 10 = 20 bytes for "_filename" and
  // "/docs/one".
  for (int i = 0; i < 4; ++i) twoPairs += static_cast<int32_t>(all[i].size()) + 1;
  std::vector<char> buf(static_cast<size_t>(twoPairs + 2), '#');
  // twoPairs + 1 bytes are needed, which is below the given size of twoPairs + 2, so both pairs go
  // in.
  ASSERT_EQ(lxhSR_GetDocInfoStrings(h, 0, buf.data(), twoPairs + 2), 0);
  EXPECT_EQ(splitList(buf.data()), (std::vector<std::string>(all.begin(), all.begin() + 4)));
  EXPECT_EQ(buf[static_cast<size_t>(twoPairs)], '\0');
  EXPECT_EQ(buf[static_cast<size_t>(twoPairs + 1)], '#');  // nothing past what was needed
  // Now the need equals the size, which is not below it, so the second pair is left out whole.
  // Four extra bytes behind the stated size catch an overrun.
  std::vector<char> exact(static_cast<size_t>(twoPairs + 1) + 4, '#');
  ASSERT_EQ(lxhSR_GetDocInfoStrings(h, 0, exact.data(), twoPairs + 1), 0);
  EXPECT_EQ(splitList(exact.data()).size(), 2u);  // the second pair no longer fits
  for (size_t i = static_cast<size_t>(twoPairs + 1); i < exact.size(); ++i) EXPECT_EQ(exact[i], '#');

  char tiny[6];
  std::memset(tiny, '#', sizeof tiny);
  // No pair fits in 4 bytes. The result is an empty list, two NULs, and still a success; byte 4
  // lies outside the given size.
  ASSERT_EQ(lxhSR_GetDocInfoStrings(h, 0, tiny, 4), 0);
  EXPECT_EQ(tiny[0], '\0');
  EXPECT_EQ(tiny[1], '\0');
  EXPECT_EQ(tiny[4], '#');
  lxhSR_Free(h);
}

TEST(ResultSetExports, MakeReportRefusesAMissingJob) {
  lxhSearchResultsHandle h = lxhSR_Alloc(0, 0);
  // The handle is valid, so the refusal comes from the null job alone.
  EXPECT_EQ(lxhSR_MakeReport(h, nullptr), -1);
  lxhSR_Free(h);
}

}  // namespace

// Items stored with only their index and document id are read from the
// index's document file when asked for.
#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "OBJECTS/engine_dirs.h"

namespace {

// Stands in for the index code's sleep, so the test does not wait.
void noPause(int32_t) {}

TEST(CSearchResults, DocumentInformationIsReadFromTheIndex) {
  lxtest::TempDir work;
  lx::setIndexSleep(&noPause);
  // Points the engine at the temporary directory and empties the library, so state from elsewhere
  // does not affect the lookup. These settings are global and are put back at the end of the test.
  lx::setPrivateDirectory(work.path().c_str());
  lx::indexLibrary().clear();
  std::string dir = work.file("ix");
  {
    // The inner block ends the lives of the maker and the database before the result set opens the
    // same index.
    IndexMaker maker(nullptr);
    maker.addToLibrary = 0;
    ASSERT_EQ(maker.make(dir.c_str(), "Docs", false), 0);
    TextDB db;
    ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
    for (uint32_t id : {1u, 2u}) {
      DocInfo d;
      std::string name = "/data/doc" + std::to_string(id) + ".txt";
      d.FileName = name.c_str();
      d.DisplayName = name.c_str();
      PathName(name.c_str()).getFileName(d.ShortName);
      d.Title = id == 1 ? "First" : "Second";
      d.FileSize = 100 * id;
      // The path id comes from the database and is stored inside the document's information, so it
      // has to be known before putDocInfo.
      d.PathId = static_cast<uint32_t>(db.getPathId(name.c_str()));
      d.DocId = id;
      ASSERT_EQ(db.putDocInfo(id, d, false), 0);
      ASSERT_EQ(db.addDocName(d), 0);
      // Raised with each document, so the count matches the highest id written so far.
      db.info().DocCount = id;
    }
    db.close(ixfAllFiles);
  }
  CSearchResults set(0, 0);
  // Out of id order on purpose: position 0 is document 2. Id 9 was not written to the index.
  for (int32_t id : {2, 1, 9}) {
    CSearchResultsItem it;
    // Only the index path is given. The blank file name marks the item as lacking its information,
    // and path and docId are what the lookup has to go by.
    it.setFields("", "", "", nullptr, "", "", dir.c_str());
    it.record().docId = id;
    it.record().score = 10 * id;
    it.record().hitCount = 1;
    it.bindFields();
    set.append(it);
  }
  CSearchResultsItem got;
  ASSERT_EQ(set.getDocInfo(0, got), 0);
  EXPECT_STREQ(got.record().fileName, "/data/doc2.txt");
  EXPECT_STREQ(got.record().title, "Second");
  // 100 * id from the index, so the size belongs to document 2.
  EXPECT_EQ(int32_t{got.record().size}, 200);
  EXPECT_EQ(int32_t{got.record().score}, 20);          // what the search found stays
  set.sort(stSortByTitle | stSortAscending, nullptr);  // the unread item's empty title first
  // Sorting by title has to read the titles from the index first. The order is then 9 (blank), 1
  // ("First"), 2 ("Second"), which puts document 1 at position 1.
  ASSERT_EQ(set.getDocInfo(1, got), 0);
  EXPECT_STREQ(got.record().title, "First");
  // A document the index does not hold stays without information.
  CSearchResultsItem none;
  int32_t missingPos = -1;
  // order() turns the position into a storage index; getDocInfo below needs the position.
  for (int32_t pos = 0; pos < 3; ++pos)
    if (set.item(set.order()[static_cast<size_t>(pos)]).record().docId == 9) missingPos = pos;
  ASSERT_GE(missingPos, 0);
  EXPECT_EQ(set.getDocInfo(missingPos, none), -1);
  // Undoes the global settings, so later tests do not use a directory that goes away with work.
  lx::setPrivateDirectory(nullptr);
  lx::setIndexSleep(nullptr);
}

}  // namespace

namespace {

TEST(CSearchResults, SearchPreparesTheJobForResultsInMemory) {
  CSearchResults set(0, 0);
  // Leftovers of an earlier search, which search() must clear before the new one starts.
  set.request.assign("old");
  set.fileCount = 9;
  // The closing NUL of the literal completes the double NUL that ends the list of two paths.
  const char indexes[] = "/ix/one\0/ix/two\0";
  lxhSearchJob job;
  job.indexesToSearch = indexes;
  int32_t r = set.search(job);  // the engine is not initialised here: the job fails
  EXPECT_EQ(r, -1);
  // The job is prepared before it is run, so handle, flag and index list are in place even though
  // the run failed.
  EXPECT_EQ(static_cast<void*>(job.resultsHandle), static_cast<void*>(&set));
  EXPECT_NE(job.output.listingFlags & lxhSearchJob::kResultsInMemory, 0);
  ASSERT_EQ(set.indexList.count(), 2);
  EXPECT_STREQ(set.indexList.at(1), "/ix/two");
  EXPECT_EQ(set.fileCount, 0);
  EXPECT_STREQ(set.request.text(), "");
}

}  // namespace

namespace {

// Handles pass freely between both sets of names: one made by _lxhSR_Alloc works with
// lxhSR_GetCounts, and once _lxhSR_Free has run, the plain name refuses it too.
TEST(ResultSetExports, SecondNamesAreTheSameFunctions) {
  lxhSearchResultsHandle h = _lxhSR_Alloc(0, 0);
  ASSERT_NE(h, nullptr);
  int32_t docs = -1;
  EXPECT_EQ(lxhSR_GetCounts(h, &docs, nullptr, nullptr), 0);
  EXPECT_EQ(_lxhSR_GetCounts(h, &docs, nullptr, nullptr), 0);
  EXPECT_EQ(docs, 0);
  _lxhSR_Free(h);
  EXPECT_EQ(lxhSR_GetCounts(h, &docs, nullptr, nullptr), -1);
}

TEST(CSearchResults, LogDocInfoProbesTheCallersRecordBeforeReadingIt) {
  // A page that cannot be read: every pointer into it is bad.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  // Used only for computing addresses; reading through it in the test would crash.
  const char* gone = static_cast<const char*>(page);
  CSearchResults set(0, 0);
  addDoc(set, {"kept.txt", 5, 2});
  lxtest::TempDir logs;
  const std::string log = logs.file("engine.log");
  auto logged = [&](const lxhSearchNotificationItem* record) {
    lxhsDebugLogEx(log.c_str(), 0);
    set.logDocInfo(0, record);
    lxhsDebugLogEx("", 0);
    return lxtest::readFile(log);
  };
  // Only fileName can be read. The other pointers lead to different places in the closed page, and
  // each has to be tested by itself before use.
  lxhSearchNotificationItem bad;
  bad.fileName = "/docs/readable.txt";
  bad.displayName = gone;
  bad.title = gone + 16;
  bad.userFields = gone + 32;
  bad.hitDetails = gone + 64;
  bad.hits = reinterpret_cast<const int32_t*>(gone + 128);
  // A count of 3 invites reading three hits, so the hits pointer has to be probed before the count
  // is acted on.
  bad.hitCount = 3;
  bad.location = gone + 256;
  std::string text = logged(&bad);
  EXPECT_NE(text.find("filename/docs/readable.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("displayName = bad pointer"), std::string::npos) << text;
  EXPECT_NE(text.find("title = bad pointer"), std::string::npos) << text;
  // Logging goes on after the bad pointers, and the readable file name of the caller's record
  // still appears among the fields.
  EXPECT_NE(text.find("Item fields:"), std::string::npos) << text;
  EXPECT_NE(text.find("_filename = /docs/readable.txt"), std::string::npos) << text;
  // The record itself out of reach: said so, nothing of it read.
  text = logged(reinterpret_cast<const lxhSearchNotificationItem*>(gone));
  EXPECT_NE(text.find("Pointer is invalid"), std::string::npos) << text;
  EXPECT_EQ(text.find("StructSize"), std::string::npos) << text;
  EXPECT_NE(text.find("_filename = /docs/kept.txt"), std::string::npos) << text;  // the set's own item
  // Released only after the last use of gone. The checks above are EXPECTs, so a failure among
  // them still reaches this line.
  munmap(page, 4096);
}

}  // namespace
