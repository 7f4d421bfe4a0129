/*
 * Fills search jobs through their lists and texts, then checks the packed record those lists feed
 * and what a search writes back into it. The first tests work on the record alone: binding its
 * pointers, its result table and clearing. The later ones build a small index of three documents,
 * run CSearchJob::execute on it and compare counts, names and log lines with what those documents
 * hold. A search follows one order: fill the lists and the request, execute, then read the counts
 * from the same job.
 */
#include "SEARCH/search_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "OBJECTS/debug_log.h"
#include "SEARCH/searcher.h"
#include "support/engine_index.h"

namespace {

// A field of the packed record by value.
const void* ptr(const void* p) { return p; }

// Unpacks strings stored end to end, each with its own terminator and an empty one as the end
// mark: "a\0bc\0\0" gives {a, bc}. A null pointer gives an empty vector, as does a list that
// starts with its end mark.
std::vector<std::string> textsOf(const char* multi) {
  std::vector<std::string> out;
  for (const char* p = multi; p && *p; p += std::strlen(p) + 1) out.push_back(p);
  return out;
}

TEST(SearchJobData, BindFieldsPointsTheRecordAtItsOwnStorage) {
  SearchJobData job;
  // The braces copy the field: EXPECT_EQ takes its arguments by reference, and a reference cannot
  // bind to a field of a packed record.
  EXPECT_EQ(int32_t{job.structSize}, static_cast<int32_t>(sizeof(lxhSearchJob)));
  job.indexes().add("/ix/one");
  job.indexes().add("/ix/two");
  job.directories().add("/docs");
  job.includeFilters().add("*.txt");
  job.excludeFilters().add("*.bak");
  job.requestText().assign("apple and pear");
  job.conditions().assign("size > 10");
  // Enough folders to move the list's text elsewhere.
  for (int i = 0; i < 200; ++i) job.spare().add("a folder name long enough to grow the list");
  job.bindFields();
  EXPECT_EQ(ptr(job.indexesToSearch), ptr(job.indexes().text()));
  EXPECT_EQ(textsOf(job.indexesToSearch), (std::vector<std::string>{"/ix/one", "/ix/two"}));
  EXPECT_EQ(textsOf(job.filesToSearch.dirs), std::vector<std::string>{"/docs"});
  EXPECT_EQ(textsOf(job.filesToSearch.includeFilters), std::vector<std::string>{"*.txt"});
  EXPECT_EQ(textsOf(job.filesToSearch.excludeFilters), std::vector<std::string>{"*.bak"});
  EXPECT_STREQ(job.request2, "apple and pear");
  EXPECT_STREQ(job.fileConditions, "size > 10");  // the text lives in the record itself
  EXPECT_EQ(ptr(job.resultsBuffer), nullptr);
  EXPECT_EQ(int16_t{job.maxFilesToRetrieve}, 0);

  // A list that grew past its first text is found again after binding.
  for (int i = 0; i < 100; ++i) job.indexes().add("/ix/a further folder with a long enough name");
  // The record holds plain pointers into the lists, so they go stale when a list grows and moves
  // its text; bindFields sets them anew.
  job.bindFields();
  EXPECT_EQ(ptr(job.indexesToSearch), ptr(job.indexes().text()));
  EXPECT_EQ(textsOf(job.indexesToSearch).size(), 102u);
}

TEST(SearchJobData, FileTableIsMadeReplacedAndDropped) {
  SearchJobData job;
  job.allocFileTable(5);
  ASSERT_NE(job.fileTable(), nullptr);
  EXPECT_EQ(ptr(job.resultsBuffer), ptr(job.fileTable()));
  EXPECT_EQ(job.fileTable()->maxCount, 5);
  EXPECT_EQ(int16_t{job.maxFilesToRetrieve}, 5);
  job.allocFileTable(12);
  EXPECT_EQ(job.fileTable()->maxCount, 12);
  EXPECT_EQ(int16_t{job.maxFilesToRetrieve}, 12);
  // Zero and negative sizes ask for no table: 0 drops the one of 12, and -3 finds none to drop.
  // Pointer and limit in the record follow.
  for (int32_t n : {0, -3}) {
    job.allocFileTable(n);
    EXPECT_EQ(job.fileTable(), nullptr);
    EXPECT_EQ(ptr(job.resultsBuffer), nullptr);
    EXPECT_EQ(int16_t{job.maxFilesToRetrieve}, 0);
  }
}

TEST(SearchJobData, ClearEmptiesRecordTextsListsAndTableCount) {
  SearchJobData job;
  job.allocFileTable(4);
  job.fileTable()->count = 3;
  job.indexes().add("/ix");
  job.requestText().assign("kiwi");
  job.conditions().assign("date > 1/1/2020");
  std::strcpy(job.request, "old");
  job.sortType = 7;
  job.fileCount = 9;
  job.searchFlags = lxhSearchJob::lxhSearchHitWords;
  job.clear();
  EXPECT_EQ(int32_t{job.structSize}, static_cast<int32_t>(sizeof(lxhSearchJob)));
  EXPECT_STREQ(job.request, "");
  EXPECT_STREQ(job.fileConditions, "");
  EXPECT_STREQ(job.request2, "");
  EXPECT_EQ(int16_t{job.sortType}, 0);
  EXPECT_EQ(int32_t{job.fileCount}, 0);
  EXPECT_EQ(int16_t{job.searchFlags}, 0);
  EXPECT_EQ(job.indexes().count(), 0);
  EXPECT_TRUE(textsOf(job.indexesToSearch).empty());
  // The table stays, emptied.
  ASSERT_NE(ptr(job.resultsBuffer), nullptr);
  EXPECT_EQ(job.fileTable()->count, 0);
  EXPECT_EQ(int16_t{job.maxFilesToRetrieve}, 4);
  // The text over the record's own field still works after clearing.
  job.conditions().assign("size < 5");
  EXPECT_STREQ(job.fileConditions, "size < 5");
}

TEST(CSearchJob, FlagsChooseTheActionsAndTheJobOwnsItsSearcher) {
  // Searchers that live outside this test may be counted too, so the checks use the difference
  // from this start value.
  const int32_t before = Searcher::liveCount();
  void* handle = nullptr;
  {
    // Each row builds its own job, which ends with the loop pass, so the live count stays at
    // before + 1 instead of climbing row by row. The last row, 3, expects both actions.
    struct Case {
      int32_t flags;
      int16_t files, indexes;
    } cases[] = {{0, 0, 0}, {CSearchJob::kSearchFiles, 1, 0}, {CSearchJob::kSearchIndexes, 0, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
      CSearchJob job(c.flags);
      EXPECT_EQ(int16_t{job.action.searchFiles}, c.files) << c.flags;
      EXPECT_EQ(int16_t{job.action.searchIndexes}, c.indexes) << c.flags;
      ASSERT_NE(job.searcher(), nullptr);
      EXPECT_EQ(ptr(job.searchHandle), ptr(job.searcher()));
      EXPECT_EQ(Searcher::fromHandle(job.searchHandle), job.searcher());
      EXPECT_EQ(Searcher::liveCount(), before + 1);
    }
    CSearchJob job(CSearchJob::kSearchIndexes);
    // Kept past the job's life. Afterwards it is just a value to look up, and fromHandle must
    // answer null for it rather than hand back a dead searcher.
    handle = job.searchHandle;
    job.clear();
    EXPECT_EQ(ptr(job.searchHandle), handle);  // clearing keeps the searcher
  }
  EXPECT_EQ(Searcher::liveCount(), before);
  EXPECT_EQ(Searcher::fromHandle(handle), nullptr);
}

// Searches through CSearchJob::execute on an index made by the index job.
class CSearchJobRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    // Counts the tests rely on: apple occurs three times in orchard and once in garden, pear once
    // in orchard and twice in market, and fig, leek and kiwi once in one document each. Changing
    // these texts changes the expected numbers below. A fatal failure here keeps the test body
    // from running.
    ASSERT_EQ(engine.make("Produce", {{"orchard.txt", "apple pear apple plum apple\n"},
                                      {"market.txt", "pear kiwi pear fig\n"},
                                      {"garden.txt", "leek apple carrot\n"}}),
              0);
  }
  lxtest::EngineIndex engine;
};

TEST_F(CSearchJobRun, ExecuteSearchesWithTheBoundFieldsAndReusesItsSearcher) {
  CSearchJob job(CSearchJob::kSearchIndexes);
  job.indexes().add(engine.folder().c_str());
  job.requestText().assign("apple");
  // The record's request field is not what is searched: request2 wins.
  std::strcpy(job.request, "kiwi");
  void* searcher = job.searchHandle;
  const int32_t live = Searcher::liveCount();
  EXPECT_EQ(job.execute(), 0);
  EXPECT_EQ(int32_t{job.fileCount}, 2);  // orchard and garden
  EXPECT_EQ(int32_t{job.hitCount}, 4);
  EXPECT_EQ(ptr(job.searchHandle), searcher);
  EXPECT_EQ(Searcher::liveCount(), live);

  // A second search on the same job and searcher, into a table in memory.
  job.requestText().assign("pear");
  job.allocFileTable(8);
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  EXPECT_EQ(job.execute(), 0);
  EXPECT_EQ(ptr(job.searchHandle), searcher);
  EXPECT_EQ(int32_t{job.fileCount}, 2);
  ASSERT_NE(job.fileTable(), nullptr);
  ASSERT_EQ(job.fileTable()->count, 2);
  std::vector<std::string> names;
  int32_t hits = 0;
  for (int32_t i = 0; i < job.fileTable()->count; ++i) {
    // sortOrder holds positions in fileTable, so the results are read through it rather than
    // straight from the array.
    const RetrievedFile& f = job.fileTable()->fileTable[job.fileTable()->sortOrder[i]];
    names.push_back(f.fileName);
    hits += f.hitCount;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{engine.document("market.txt"), engine.document("orchard.txt")}));
  EXPECT_EQ(hits, 3);

  // Nothing found: -1.
  job.requestText().assign("banana");
  EXPECT_EQ(job.execute(), -1);
  EXPECT_EQ(int32_t{job.fileCount}, 0);
}

TEST_F(CSearchJobRun, ExecuteMarksTheSearchInTheDebugLog) {
  lxtest::TempDir logs;
  const std::string log = logs.file("engine.log");
  lxhsDebugLogEx(log.c_str(), 0);
  CSearchJob job(CSearchJob::kSearchIndexes);
  job.indexes().add(engine.folder().c_str());
  job.requestText().assign("fig");
  const int16_t r = job.execute();
  // Comes before the first check, so an ASSERT that leaves the test early cannot skip it.
  lxhsDebugLogEx("", 0);
  EXPECT_EQ(r, 0);
  const std::string text = lxtest::readFile(log);
  const size_t before = text.find("CSearchJob::execute");
  const size_t search = text.find("lxhsDoSearchJob...");
  const size_t supplied = text.find("Searcher::doSearchJob -- using supplied searcher");
  const size_t after = text.find("after search");
  ASSERT_NE(before, std::string::npos) << text;
  ASSERT_NE(search, std::string::npos);
  ASSERT_NE(supplied, std::string::npos);  // the job's own searcher
  ASSERT_NE(after, std::string::npos);
  // find gives the first position of each line in the log, so a smaller number means written
  // earlier.
  EXPECT_LT(before, search);
  EXPECT_LT(supplied, after);
}

TEST_F(CSearchJobRun, ExecuteAfterClearNeedsItsListsAgain) {
  CSearchJob job(CSearchJob::kSearchIndexes);
  job.indexes().add(engine.folder().c_str());
  job.requestText().assign("leek");
  EXPECT_EQ(job.execute(), 0);
  job.clear();
  // Set again after clear, so that the -1 below comes from the missing index and not from a job
  // without an action. The request is still there for the third search, which just adds the index
  // back.
  job.action.searchIndexes = 1;
  job.requestText().assign("leek");
  EXPECT_EQ(job.execute(), -1);  // no index named any more
  job.indexes().add(engine.folder().c_str());
  EXPECT_EQ(job.execute(), 0);
  EXPECT_EQ(int32_t{job.fileCount}, 1);
}

}  // namespace

TEST_F(CSearchJobRun, QuotedWordsAreSearchedAsAPhrase) {
  // The numbers are copied out because the job and its record end when run returns. A new job for
  // each request keeps one search from influencing the next.
  struct Found {
    int16_t result;
    int32_t files, hits;
  };
  auto run = [&](const char* request) {
    CSearchJob job(CSearchJob::kSearchIndexes);
    job.indexes().add(engine.folder().c_str());
    job.requestText().assign(request);
    const int16_t r = job.execute();
    return Found{r, int32_t{job.fileCount}, int32_t{job.hitCount}};
  };
  // The same documents and hits as the unquoted phrase.
  for (const char* phrase : {"apple", "apple pear", "pear apple", "apple carrot", "pear kiwi pear"}) {
    const Found quoted = run(("\"" + std::string(phrase) + "\"").c_str());
    const Found plain = run(phrase);
    EXPECT_EQ(quoted.result, plain.result) << phrase;
    EXPECT_EQ(quoted.files, plain.files) << phrase;
    EXPECT_EQ(quoted.hits, plain.hits) << phrase;
  }
  const Found one = run("\"apple pear\"");
  EXPECT_EQ(one.result, 0);
  EXPECT_EQ(one.files, 1);  // only the orchard has the words side by side
  // Both words are in the index, but apple is in orchard and garden while kiwi is in market, so no
  // document has both.
  const Found none = run("\"apple kiwi\"");
  EXPECT_EQ(none.result, -1);
  EXPECT_EQ(none.files, 0);
}
