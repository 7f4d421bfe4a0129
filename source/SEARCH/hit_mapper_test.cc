/*
 * Runs HitMapper over a short text whose words, line feeds and form feeds can be counted by hand,
 * and compares the filled table with positions found by searching that text. The fixture writes
 * the text to a temporary file and lends its job, path and error handler to the tests; its map()
 * helper points the job at a table and runs the mapper on the default alphabet. The tests cover
 * both sort orders, two hyphen modes, starting from a word-map point, words past the end and a
 * stop by the callback.
 */
#include "SEARCH/hit_mapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "IMPORT/alphabet.h"
#include "IO/word_map_entry.h"
#include "support/temp_dir.h"

namespace {

// Words, by default: 1 alpha, 2 beta, 3 gamma, 4 delta, 5 epsilon,
// 6 zeta, 7 eta (with a joining hyphen mode beta-gamma is one word).
const std::string kText = "alpha beta-gamma delta\n\nepsilon\fzeta, eta\n";

// What the table must hold for a word: found by its text, with the line and
// form feeds before it.
MapHitsEntry expectedFor(int32_t number, const std::string& word) {
  // The first match counts, so the search text must occur in kText and not turn up earlier inside
  // another word: "eta" would be found within "beta", which is why callers search for "eta\n". For
  // "epsilon" the offset is 24, with two line feeds and no form feed before it.
  const size_t at = kText.find(word);
  MapHitsEntry e{number, static_cast<int32_t>(at), 0, 0};
  for (size_t i = 0; i < at; ++i) {
    e.paragraph += kText[i] == '\n';
    e.page += kText[i] == '\f';
  }
  return e;
}

void expectEntry(const MapHitsEntry& got, const MapHitsEntry& want, const char* what) {
  EXPECT_EQ(got.wordNumber, want.wordNumber) << what;
  EXPECT_EQ(got.byteOffset, want.byteOffset) << what << " word " << want.wordNumber;
  EXPECT_EQ(got.page, want.page) << what << " word " << want.wordNumber;
  EXPECT_EQ(got.paragraph, want.paragraph) << what << " word " << want.wordNumber;
}

class HitMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.write("doc.txt", kText);
    // The job keeps a bare pointer, so the path is a fixture member that lives as long as the job.
    job.filename = path.c_str();
    job.errorHandler = &errors;
  }
  void TearDown() override { job.table = nullptr; }  // the tables are the tests'
  int32_t map(std::vector<MapHitsEntry>& table, const WordMapEntry* points = nullptr, int32_t n = 0) {
    job.table = table.data();
    job.nTableEntries = static_cast<int32_t>(table.size());
    return HitMapper(job, lx::defaultAlphabet(), points, n).run();
  }
  lxtest::TempDir dir;
  std::string path;
  MapHitsJob job;
  lxhErrorHandler errors{4, 512};
};

}  // namespace

TEST_F(HitMapping, AscendingAndDescendingTablesAlike) {
  const Alphabet& standard = lx::defaultAlphabet();
  // The first case counts beta and gamma as two words, which holds only while the default alphabet
  // treats the hyphen as kHyphen.
  ASSERT_EQ(standard.charClass[static_cast<uint8_t>('-')], lxhAlphabet::kHyphen);
  // The hyphen option is set on a copy, because the default alphabet is shared with the other
  // tests.
  lxhAlphabet joining(standard);
  joining.setHyphenOption(1);  // hyphens neither start nor end a word
  struct Case {
    const char* what;
    const lxhAlphabet* alphabet;
    std::vector<MapHitsEntry> want;
  };
  const Case cases[] = {
      {"a hyphen breaks words, as the indexer counts them by default",
       &standard,
       {expectedFor(1, "alpha"), expectedFor(2, "beta"), expectedFor(3, "gamma"), expectedFor(4, "delta"),
        expectedFor(5, "epsilon"), expectedFor(6, "zeta"), expectedFor(7, "eta\n")}},
      {"a hyphen joins a compound in hyphen mode 1",
       &joining,
       {expectedFor(1, "alpha"), expectedFor(2, "beta"), expectedFor(3, "delta"), expectedFor(4, "epsilon"),
        expectedFor(5, "zeta"), expectedFor(6, "eta\n")}},
  };
  for (const Case& c : cases) {
    std::vector<MapHitsEntry> ascending, descending;
    // The -1 values cannot be right answers, so a field that the mapper leaves unset is noticed
    // even where 0 is expected.
    for (const MapHitsEntry& e : c.want) ascending.push_back({e.wordNumber, -1, -1, -1});
    for (auto i = c.want.rbegin(); i != c.want.rend(); ++i) descending.push_back({i->wordNumber, -1, -1, -1});
    job.table = ascending.data();
    job.nTableEntries = static_cast<int32_t>(ascending.size());
    ASSERT_EQ(HitMapper(job, *c.alphabet, nullptr, 0).run(), 0);
    job.table = descending.data();
    ASSERT_EQ(HitMapper(job, *c.alphabet, nullptr, 0).run(), 0);
    for (size_t i = 0; i < c.want.size(); ++i) {
      expectEntry(ascending[i], c.want[i], c.what);
      // The descending table mirrors the wanted order: with seven words, word 1 sits at index 6.
      expectEntry(descending[c.want.size() - 1 - i], c.want[i], c.what);
    }
  }
  EXPECT_EQ(errors.count, 0);
}

TEST_F(HitMapping, ResumeFromAMapPointEqualsAScanFromTheStart) {
  std::vector<MapHitsEntry> fromStart = {{5, 0, 0, 0}, {6, 0, 0, 0}};
  ASSERT_EQ(map(fromStart), 0);
  // A point after "delta": four words before it, no feeds yet.
  WordMapEntry point;
  point.wordNumber = 4;
  // This is offset 17 + 5 = 22, the first line feed after "delta". Resuming there with four words
  // counted, the scan still passes both feeds before word 5.
  point.inputOffset = static_cast<uint32_t>(kText.find("delta") + 5);
  std::vector<MapHitsEntry> resumed = {{5, 0, 0, 0}, {6, 0, 0, 0}};
  ASSERT_EQ(map(resumed, &point, 1), 0);
  for (size_t i = 0; i < resumed.size(); ++i) expectEntry(resumed[i], fromStart[i], "resumed");
  // The point's own counters are where the count starts.
  point.page = 10;
  point.paragraph = 20;
  // The entries from the run before are used again; their word numbers are intact and the other
  // fields get overwritten.
  ASSERT_EQ(map(resumed, &point, 1), 0);
  EXPECT_EQ(resumed[0].page, fromStart[0].page + 10);
  EXPECT_EQ(resumed[0].paragraph, fromStart[0].paragraph + 20);
  // A point beyond the hit is not used.
  std::vector<MapHitsEntry> early = {{2, 0, 0, 0}};
  // The point stands at word 4, above the target 2, so the scan has to begin at the start of the
  // file and the counters 10 and 20 must not show.
  ASSERT_EQ(map(early, &point, 1), 0);
  expectEntry(early[0], expectedFor(2, "beta"), "before the point");
}

TEST_F(HitMapping, UnreadableFileAndHitsPastTheEnd) {
  // The text has seven words, so 99 and 100 are never reached. The fillers 7 and 8 differ to show
  // that neither entry was written or mixed up with the other.
  std::vector<MapHitsEntry> table = {{2, 7, 7, 7}, {99, 7, 7, 7}, {100, 8, 8, 8}};
  job.filename = "/nonexistent/doc.txt";
  job.table = table.data();
  job.nTableEntries = 3;
  EXPECT_EQ(HitMapper(job, lx::defaultAlphabet(), nullptr, 0).run(), HitMapper::kNotOpened);
  EXPECT_EQ(table[0].byteOffset, 7);
  job.filename = path.c_str();
  ASSERT_EQ(map(table), 0);
  expectEntry(table[0], expectedFor(2, "beta"), "inside");
  expectEntry(table[1], {99, 7, 7, 7}, "past the end");
  expectEntry(table[2], {100, 8, 8, 8}, "past the end");
}

// Word 1 starts at the first byte, and the mapper asks about a stop right after filling its entry.
// The file is far shorter than kPollBytes, so no question comes earlier. The result is still 0,
// and word 4 keeps its fillers.
TEST_F(HitMapping, StopAfterAFilledEntryLeavesTheRest) {
  job.pReportCallBack = [](void*, ReportMessage* m) -> int32_t { return m->code == 1001 ? -1 : 0; };
  std::vector<MapHitsEntry> table = {{1, 9, 9, 9}, {4, 9, 9, 9}};
  ASSERT_EQ(map(table), 0);
  expectEntry(table[0], expectedFor(1, "alpha"), "filled before the stop");
  expectEntry(table[1], {4, 9, 9, 9}, "after the stop");
}

TEST_F(HitMapping, FoundDocumentRecordSuppliesTheWordMap) {
  WordMapEntry point;
  point.wordNumber = 4;
  point.inputOffset = static_cast<uint32_t>(kText.find("delta") + 5);
  // The text has no form feed before "epsilon", so a page of 4 can come from this point alone; the
  // second run, without the record, must bring it back to 0.
  point.page = 4;
  lxhSearchNotificationItem item;
  item.wordMap = &point;
  item.wordMapCount = 1;
  std::vector<MapHitsEntry> table = {{5, 0, 0, 0}};
  job.table = table.data();
  job.nTableEntries = 1;
  ASSERT_EQ(mapHitsInFile(job, &item), 0);
  EXPECT_EQ(table[0].page, expectedFor(5, "epsilon").page + 4);
  ASSERT_EQ(mapHitsInFile(job, nullptr), 0);
  expectEntry(table[0], expectedFor(5, "epsilon"), "without a record");
  job.table = nullptr;
}
