#include "SEARCH/parked_indexes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "API/lxh_results_api.h"
#include "API/lxh_search_notification_item.h"
#include "INDEX/text_db.h"
#include "IO/file.h"
#include "IO/open_mode.h"
#include "support/engine_index.h"
#include "support/temp_dir.h"

namespace {

// The names found by a search job of its own searcher.
std::set<std::string> namesFound(const std::string& folder, const std::string& request) {
  std::set<std::string> names;
  for (const auto& [r, found] : lxtest::foundNames(folder, {request})) names = found;
  return names;
}

// No file of the index in folder is held: no share lock on any, and the
// index not locked.
bool heldByNothing(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (lx::fileInUse(entry.path().c_str())) return false;
  return TextDB::isLocked(folder.c_str()) == 0;
}

class ParkedIndexesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    ASSERT_EQ(engine.make("Parked", {{"a.txt", "alpha beta"}, {"b.txt", "beta delta"}}), 0);
    ParkedIndexes::clear();
  }
  void TearDown() override { ParkedIndexes::clear(); }
  // Adds the documents to the index in an update of its own.
  int16_t update(const std::map<std::string, std::string>& documents) {
    lxtest::TempDir more;
    for (const auto& [file, text] : documents) more.write(file, text);
    lxhIndexJob job;
    std::snprintf(job.indexPath, sizeof job.indexPath, "%s", engine.folder().c_str());
    std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", more.path().c_str());
    job.add = 1;
    int16_t r = 5;
    lxhsDoIndexJob(&job, &r);
    return r;
  }
  lxtest::EngineIndex engine;
};

TEST_F(ParkedIndexesTest, SearchesOfOneJobShareTheParkedIndexAndSeeEveryUpdate) {
  EXPECT_EQ(namesFound(engine.folder(), "beta"), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(ParkedIndexes::count(), 1u);
  EXPECT_TRUE(heldByNothing(engine.folder()));  // parked without a lock
  const int32_t handles = File::openFileCount();
  EXPECT_EQ(namesFound(engine.folder(), "alpha"), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(ParkedIndexes::count(), 1u);  // taken up and parked again
  EXPECT_EQ(File::openFileCount(), handles);
  EXPECT_TRUE(heldByNothing(engine.folder()));

  // An update beside the parked index, then words old and new.
  ASSERT_EQ(update({{"c.txt", "alpha gamma"}}), 0);
  EXPECT_EQ(namesFound(engine.folder(), "alpha"), (std::set<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(namesFound(engine.folder(), "gamma"), (std::set<std::string>{"c.txt"}));
  EXPECT_EQ(namesFound(engine.folder(), "delta"), (std::set<std::string>{"b.txt"}));

  // The folder removed (nothing holds it) and an index made there again.
  std::filesystem::remove_all(engine.folder());
  EXPECT_TRUE(lxtest::searchIndex(engine.folder(), "alpha").documents.empty());
  ASSERT_EQ(engine.make("Parked", {{"d.txt", "alpha omega"}}), 0);
  EXPECT_EQ(namesFound(engine.folder(), "alpha").count("d.txt"), 1u);
  EXPECT_EQ(namesFound(engine.folder(), "omega").count("d.txt"), 1u);
}

TEST_F(ParkedIndexesTest, AResultSetReadsItsRecordsThroughTheParkedIndex) {
  int32_t handles = -1;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const std::string indexes = engine.folder() + std::string(2, '\0');
    lxhSearchJob job;
    std::snprintf(job.request, sizeof job.request, "%s", "beta");
    job.action.searchIndexes = 1;
    job.indexesToSearch = indexes.data();
    job.output.listingFlags = lxhSearchJob::kResultsInMemory;
    job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
    lxhSearchResultsHandle set = lxhSR_Alloc(0, 0);
    job.resultsHandle = set;
    int16_t r = 5;
    lxhsDoSearchJob(&job, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(lxtest::namesReadAndFreed(set), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ParkedIndexes::count(), 1u);
    EXPECT_TRUE(heldByNothing(engine.folder()));
    if (pass == 0) handles = File::openFileCount();
    EXPECT_EQ(File::openFileCount(), handles);
  }
}

// A page of a result set read while the key and reference files stay
// parked, an update between the search and the page, and the searches
// after it: each sees the index as it stands.
TEST_F(ParkedIndexesTest, APageReadBetweenSearchesAndUpdatesGivesTheNamesFound) {
  const std::string indexes = engine.folder() + std::string(2, '\0');
  auto search = [&](const char* request) {
    lxhSearchJob job;
    std::snprintf(job.request, sizeof job.request, "%s", request);
    job.action.searchIndexes = 1;
    job.indexesToSearch = indexes.data();
    job.output.listingFlags = lxhSearchJob::kResultsInMemory;
    job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
    job.maxFilesToRetrieve = 10;
    job.sortType = stSortByHits;
    lxhSearchResultsHandle set = lxhSR_Alloc(10, 0);
    job.resultsHandle = set;
    int16_t r = 5;
    lxhsDoSearchJob(&job, &r);
    EXPECT_EQ(r, 0) << request;
    return set;
  };
  EXPECT_EQ(lxtest::namesReadAndFreed(search("beta")), (std::set<std::string>{"a.txt", "b.txt"}));
  const int32_t handles = File::openFileCount();
  EXPECT_EQ(lxtest::namesReadAndFreed(search("alpha")), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(File::openFileCount(), handles);
  EXPECT_TRUE(heldByNothing(engine.folder()));

  lxhSearchResultsHandle before = search("delta");
  ASSERT_EQ(update({{"c.txt", "alpha gamma delta"}}), 0);
  EXPECT_EQ(lxtest::namesReadAndFreed(before), (std::set<std::string>{"b.txt"}));
  EXPECT_EQ(lxtest::namesReadAndFreed(search("delta")), (std::set<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(lxtest::namesReadAndFreed(search("gamma")), (std::set<std::string>{"c.txt"}));
  EXPECT_EQ(namesFound(engine.folder(), "alpha"), (std::set<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(ParkedIndexes::count(), 1u);
  EXPECT_EQ(File::openFileCount(), handles);
  EXPECT_TRUE(heldByNothing(engine.folder()));
}

}  // namespace
