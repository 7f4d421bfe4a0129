/*
 * Writes small results files and listings into temporary folders and checks them both through
 * SearchResultsFile and as raw bytes, so that the stored layout is pinned as well as the
 * behaviour. A results file is built in a fixed order: create, the document records if any,
 * setHeader, close; after that it is reopened to be read, queried or sorted. The sort tests share
 * helpers that build the input, read back the order and count what is left in the folder.
 * verifySearchListing is tested apart, on a text listing.
 */
#include "SEARCH/search_results_file.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "INDEX/doc_info.h"
#include "IO/cite_table.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/xstring.h"
#include "support/failing_os_file.h"
#include "support/temp_dir.h"

namespace {

// The user area follows the record file's field descriptors.
int userAreaOffset(const std::string& raw) {
  // The 16-bit count at byte 52 gives the number of 32-byte descriptors after a 54-byte fixed
  // part: a count of 10 puts the user area at 54 + 320 = 374, and a count of 0 puts it at 54.
  return 54 + 32 * lx::getU16(reinterpret_cast<const uint8_t*>(raw.data()) + 52);
}

TEST(SearchResultsFile, HeaderRoundTripAndStoredBytes) {
  lxtest::TempDir dir;
  std::string name = dir.file("SRCH1.SRS");
  // At 300 characters the request is longer than the 255 the header keeps, and the different first
  // letter makes a copy that starts at the wrong place show up.
  std::string longRequest(300, 'q');
  longRequest[0] = 'A';
  int32_t before = static_cast<int32_t>(std::time(nullptr));
  {
    SearchResultsFile f;
    ASSERT_EQ(f.create(name.c_str()), 0);
    EXPECT_STREQ(f.title(), "SearchResults");
    f.setHeader(longRequest.c_str(), 42, 7, 900, 3);
    f.close();
  }
  std::string raw = lxtest::readFile(name);
  const int kUserArea = userAreaOffset(raw);
  EXPECT_GT(kUserArea, 54);  // the document fields are defined
  ASSERT_GE(raw.size(), static_cast<size_t>(kUserArea + 798));
  auto at = [&](int off) { return lx::getU32(reinterpret_cast<const uint8_t*>(raw.data()) + kUserArea + off); };
  EXPECT_EQ(at(0), 0xDDEE031Eu);
  EXPECT_EQ(raw.substr(kUserArea + 4, 255), longRequest.substr(0, 255));
  EXPECT_EQ(raw[kUserArea + 4 + 255], '\0');
  EXPECT_EQ(raw[kUserArea + 260], '\0');
  EXPECT_EQ(at(770), 3u);
  EXPECT_EQ(at(774), 42u);
  EXPECT_EQ(at(778), 7u);
  EXPECT_EQ(at(782), 900u);
  EXPECT_GE(static_cast<int32_t>(at(786)), before);
  EXPECT_EQ(at(790), 0u);
  EXPECT_EQ(at(794), 0xDDEE031Eu);

  SearchResultsFile g;
  ASSERT_EQ(g.open(name.c_str(), 1), 0);
  EXPECT_TRUE(g.isHeaderValid());
  EXPECT_EQ(std::string(g.header.request), longRequest.substr(0, 255));
  EXPECT_EQ(g.header.hitCount, 42);
  EXPECT_EQ(g.header.fileCount, 7);
  EXPECT_EQ(g.header.highestScore, 900);
  EXPECT_EQ(g.header.lowestScore, 3);
  EXPECT_EQ(g.header.reportFlag, 0);
  g.close();
}

TEST(SearchResultsFile, GetInfoFacts) {
  lxtest::TempDir dir;
  std::string name = dir.file("r.srs");
  {
    SearchResultsFile f;
    ASSERT_EQ(f.create(name.c_str()), 0);
    f.setHeader("cat and dog", 5, 2, 10, 1);
    f.close();
  }
  SearchResultsFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  char text[64];
  // Size 4 leaves room for three characters and the NUL, so the request comes back as "cat".
  ASSERT_EQ(f.getInfo(0, text, 4), 0);
  EXPECT_STREQ(text, "cat");
  EXPECT_EQ(f.getInfo(1, nullptr, 0), 0);
  ASSERT_EQ(f.getInfo(3, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), name);
  EXPECT_EQ(f.getInfo(5, nullptr, 0), static_cast<int32_t>(lxtest::readFile(name).size()));
  ASSERT_EQ(f.getInfo(8, text, sizeof text), 0);
  EXPECT_STREQ(text, "Search Results");
  char untouched[8] = "abcdefg";
  // A refused fact number must return -1 and leave the caller's buffer as it was.
  for (int fact : {2, 9, 12, -1}) {
    EXPECT_EQ(f.getInfo(fact, untouched, sizeof untouched), -1) << fact;
    EXPECT_STREQ(untouched, "abcdefg");
  }
  // The header record, never past the caller's size.
  uint8_t whole[804 + 8];
  // The fill value shows where writing stopped: eight spare bytes follow the 804 that are asked
  // for, and byte 804 must still be 0xAB. In memory the closing marker is at 800, not at the 794
  // of the stored form.
  std::memset(whole, 0xAB, sizeof whole);
  ASSERT_EQ(f.getInfo(10, whole, 804), 0);
  EXPECT_EQ(lx::getU32(whole), 0xDDEE031Eu);
  EXPECT_EQ(lx::getU32(whole + 800), 0xDDEE031Eu);
  EXPECT_EQ(whole[804], 0xAB);
  uint8_t part[16];
  std::memset(part, 0xAB, sizeof part);
  ASSERT_EQ(f.getInfo(10, part, 8), 0);
  EXPECT_EQ(lx::getU32(part), 0xDDEE031Eu);
  EXPECT_EQ(part[8], 0xAB);
  // Set only in the open object: the text of fact 8 follows the header in memory, with nothing
  // written to the file first.
  f.header.reportFlag = 1;
  ASSERT_EQ(f.getInfo(8, text, sizeof text), 0);
  EXPECT_STREQ(text, "Search Report");
  f.close();
}

TEST(SearchResultsFile, OtherRecordFilesAreRefused) {
  lxtest::TempDir dir;
  std::string name = dir.file("other.dat");
  {
    vlrFile v;
    ASSERT_EQ(v.open(name.c_str(), 7), 0);
    v.setTitle("SearchReport5");
    v.close();
  }
  SearchResultsFile f;
  EXPECT_EQ(f.open(name.c_str(), 1), -1);
  SearchResultsFile missing;
  EXPECT_EQ(missing.open(dir.file("none.srs").c_str(), 1), -1);
}

struct ListingCase {
  const char* name;
  std::vector<int32_t> hits;  // without the closing 0
  int32_t result;
  const char* error;
};

TEST(VerifySearchListing, ChecksNamesAndHits) {
  lxtest::TempDir dir;
  std::string listing = dir.write("list.txt",
                                  "* Lexhound Search Listing\r\n"
                                  "* Search Request:   \"dog\"\r\n"
                                  "    2 /docs/Alpha.txt\r\n"
                                  "     {12 40 }\r\n"
                                  "    1 /docs/beta.txt\r\n"
                                  "\r\n"
                                  "     {7 }\r\n"
                                  "    1 /docs/twice.txt\r\n"
                                  "     {1 }\r\n"
                                  "    1 /other/twice.txt\r\n"
                                  "     {1 }\r\n");
  const ListingCase cases[] = {
      {"alpha.txt", {12, 40}, 0, ""},
      {"beta.txt", {7}, 0, ""},
      {"alpha.txt", {12, 41}, -1, "Hits mismatch: 40 != 41 in     2 /docs/Alpha.txt"},
      {"alpha.txt", {12, 40, 50}, -1, "Hit not found: 50 in     2 /docs/Alpha.txt"},
      {"gamma.txt", {}, -1, "Not retrieved: gamma.txt"},
      {"~gamma.txt", {}, 0, ""},
      {"~beta.txt", {}, -1, "Item should not be retrieved: beta.txt"},
      {"twice.txt", {1}, -1, "Duplicate item: twice.txt in     1 /other/twice.txt"},
  };
  for (const ListingCase& c : cases) {
    // The expected hits are passed as a zero-ended array, so {12, 40, 50} becomes 12, 40, 50, 0;
    // the listing has run out after 40 and 50 is reported as not found.
    std::vector<int32_t> hits = c.hits;
    hits.push_back(0);
    XString error;
    EXPECT_EQ(verifySearchListing(listing.c_str(), c.name, hits.data(), error), c.result) << c.name;
    EXPECT_STREQ(error.text(), c.error) << c.name;
  }
  XString error;
  std::string missing = dir.file("none.txt");
  int32_t none[] = {0};
  EXPECT_EQ(verifySearchListing(missing.c_str(), "a", none, error), -1);
  EXPECT_EQ(std::string(error.text()), "Unable to open file " + missing);
}

}  // namespace

namespace {

// A closed results file of documents (short name, score), in that order.
void writeResults(const std::string& name, const std::vector<std::pair<std::string, int32_t>>& docs) {
  SearchResultsFile f;
  // A failed ASSERT leaves only this function and the calling test goes on, so a failure here can
  // bring further ones there.
  ASSERT_EQ(f.create(name.c_str()), 0);
  for (const auto& [shortName, score] : docs) {
    RetrDocInfo d;
    const std::string file = "/docs/" + shortName;
    d.FileName.assign(file.c_str());
    d.ShortName.assign(shortName.c_str());
    d.Score = static_cast<uint32_t>(score);
    d.HitCount = 1;
    fillCiteTableFromArray(&score, 1, d.hits);
    ASSERT_EQ(d.write(f), 0);
  }
  f.setHeader("sorted", 3, static_cast<int32_t>(docs.size()), 9, 1);
  f.close();
}

std::vector<std::string> shortNames(SearchResultsFile& f) {
  std::vector<std::string> out;
  // A read error ends the loop just as the end of the file does, and then shows up as a list that
  // is too short.
  for (int32_t r = f.readFirstItem(); r == 0; r = f.readNextItem()) out.push_back(f.item.ShortName.text());
  return out;
}

size_t filesIn(const std::string& folder) {
  size_t n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

TEST(SearchResultsFile, SortOrdersByKeyAndShortNameAndReplacesTheFileWhole) {
  lxtest::TempDir dir;
  const std::string name = dir.file("r.srs");
  // a and c share score 5 and are written with c first, so a sort that merely keeps ties as they
  // came would fail. The tie order stays a before c in both score directions.
  const std::vector<std::pair<std::string, int32_t>> docs = {{"c", 5}, {"b", 9}, {"a", 5}, {"d", 1}};
  struct Case {
    int32_t key, direction;
    std::vector<std::string> order;
  } cases[] = {
      {16, 0, {"b", "a", "c", "d"}},  // score descending, ties by short name
      {16, 2, {"d", "a", "c", "b"}},  // score ascending
      {0, 2, {"a", "b", "c", "d"}},   // short name
      {0, 0, {"d", "c", "b", "a"}},
  };
  for (const Case& c : cases) {
    // Written anew for each case; otherwise a case would start from the order the one before left
    // behind.
    writeResults(name, docs);
    SearchResultsFile f;
    ASSERT_EQ(f.open(name.c_str(), 1), 0);
    ASSERT_EQ(f.sort(c.key, c.direction), 0) << c.key << "/" << c.direction;
    EXPECT_EQ(shortNames(f), c.order) << c.key << "/" << c.direction;
    EXPECT_STREQ(f.header.request, "sorted");  // the header goes along
    EXPECT_EQ(f.header.fileCount, 4);
    f.close();
    EXPECT_EQ(filesIn(dir.path()), 1u) << "no work file is left beside the results";
  }
}

TEST(SearchResultsFile, AFailedSortLosesNothing) {
  lxtest::TempDir dir;
  const std::string name = dir.file("r.srs");
  const std::vector<std::pair<std::string, int32_t>> docs = {{"c", 5}, {"b", 9}, {"a", 7}};
  const std::vector<std::string> asWritten = {"c", "b", "a"};
  struct Case {
    const char* what;
    int openFailures;
    int64_t writeRoom;
  } cases[] = {{"the sorted copy cannot be made", 1, -1}, {"the sorted copy cannot be written", 0, 0}};
  for (const Case& c : cases) {
    writeResults(name, docs);
    const std::string before = lxtest::readFile(name);
    SearchResultsFile f;
    ASSERT_EQ(f.open(name.c_str(), 1), 0);
    {
      // The failures last for this block only, so the checks below read the file and folder with
      // ordinary calls.
      lxtest::FailingOsFileCalls calls;
      calls.openFailures = c.openFailures;
      calls.openErrno = EACCES;
      calls.writeRoom = c.writeRoom;
      EXPECT_EQ(f.sort(16, 0), -1) << c.what;
    }
    EXPECT_EQ(lxtest::readFile(name), before) << c.what;
    // Still open and readable as it was.
    if (!f.isOpen()) {
      // A failed sort may leave the object closed; the test then only asks that the file opens
      // again with its old contents.
      ASSERT_EQ(f.open(name.c_str(), 1), 0) << c.what;
    }
    EXPECT_EQ(shortNames(f), asWritten) << c.what;
    f.close();
    EXPECT_EQ(filesIn(dir.path()), 1u) << c.what;
  }
}

TEST(SearchResultsFile, GetInfoOfNameAndDateStaysInTheCallersSize) {
  lxtest::TempDir dir;
  const std::string name = dir.file("dated.srs");
  writeResults(name, {{"a", 1}});
  SearchResultsFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  // Size 5 allows four characters and the NUL, at indexes 0 to 4; index 5 is the guard byte that
  // must keep its x.
  char small[6];
  std::memset(small, 'x', sizeof small);
  ASSERT_EQ(f.getInfo(3, small, 5), 0);
  EXPECT_EQ(std::string(small), name.substr(0, 4));
  EXPECT_EQ(small[5], 'x');
  // A date needs room for a whole DateTime.
  uint8_t tooSmall[8];
  std::memset(tooSmall, 0xAB, sizeof tooSmall);
  EXPECT_EQ(f.getInfo(4, tooSmall, sizeof tooSmall), -1);
  for (uint8_t b : tooSmall) EXPECT_EQ(b, 0xAB);
  DateTime when;
  ASSERT_EQ(f.getInfo(4, &when, sizeof when), 0);
  DateTime now;
  now.setNow();
  EXPECT_EQ(when.year, now.year);
  EXPECT_EQ(when.month, now.month);
  f.close();
}
