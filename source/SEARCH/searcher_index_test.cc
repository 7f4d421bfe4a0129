#include "SEARCH/searcher_index.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "API/lxh_report_codes.h"
#include "API/lxh_results_api.h"
#include "API/lxh_search_notification_item.h"
#include "SEARCH/parked_indexes.h"
#include "support/engine_index.h"

namespace {

using Names = std::set<std::string>;

// A best-10 search job with delayed records into a new result set.
lxhSearchResultsHandle searchInto(const std::string& indexes, const std::string& request, void* searcher,
                                  lxhReportCallback callback = nullptr, void* data = nullptr) {
  lxhSearchJob job;
  std::snprintf(job.request, sizeof job.request, "%s", request.c_str());
  job.action.searchIndexes = 1;
  job.indexesToSearch = indexes.data();
  job.searchHandle = searcher;
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
  job.maxFilesToRetrieve = 10;
  job.sortType = stSortByHits;
  job.pReportCallBack = callback;
  job.pReportData = data;
  lxhSearchResultsHandle set = lxhSR_Alloc(10, 0);
  job.resultsHandle = set;
  int16_t r = 5;
  lxhsDoSearchJob(&job, &r);
  return set;
}

// Document n holds "all", "w<k>" for each k from 2 to 5 that divides n,
// and "n<n>".
std::map<std::string, std::string> numberedDocuments(int count) {
  std::map<std::string, std::string> docs;
  for (int n = 1; n <= count; ++n) {
    std::string text = "all n" + std::to_string(n);
    for (int k = 2; k <= 5; ++k)
      if (n % k == 0) text += " w" + std::to_string(k);
    docs["d" + std::to_string(n) + ".txt"] = text;
  }
  return docs;
}

// The names of the documents whose text holds word, from the texts.
Names holding(const std::map<std::string, std::string>& docs, const std::string& word) {
  Names names;
  for (const auto& [name, text] : docs)
    if ((" " + text + " ").find(" " + word + " ") != std::string::npos) names.insert(name);
  return names;
}

class SearcherIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    ASSERT_EQ(engine.make("Kept", docs), 0);
    indexes = engine.folder() + std::string(2, '\0');
    ParkedIndexes::clear();
  }
  void TearDown() override { ParkedIndexes::clear(); }
  const std::map<std::string, std::string> docs = numberedDocuments(8);
  lxtest::EngineIndex engine;
  std::string indexes;
};

TEST(SearcherIndex, APageGetsTheIndexOnlyWhileNobodyUsesIt) {
  SearcherIndex shared;
  ASSERT_TRUE(shared.tryTake());
  EXPECT_FALSE(shared.tryTake());
  shared.give();
  {
    const SearcherIndex::Use use(shared);
    EXPECT_FALSE(shared.tryTake());
  }
  // The searcher waits for a page that holds the index.
  ASSERT_TRUE(shared.tryTake());
  std::atomic<bool> searcherHasIt{false};
  std::thread searcher([&] {
    const SearcherIndex::Use use(shared);
    searcherHasIt = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(searcherHasIt);
  shared.give();
  searcher.join();
  EXPECT_TRUE(searcherHasIt);
  // Nothing open: no folder's records are read through it.
  ASSERT_TRUE(shared.tryTake());
  EXPECT_FALSE(shared.readsRecordsOf(""));
  shared.give();
}

// A kept searcher's page is read through the searcher's own index (no
// index is taken up and parked for it); once the searcher has moved to
// another folder or is gone, the page takes up an index of its own.
TEST_F(SearcherIndexTest, AKeptSearchersPageReadsThroughItsIndexWhileItCan) {
  void* searcher = lxhsCreateSearcher();
  ASSERT_NE(searcher, nullptr);
  EXPECT_EQ(lxtest::namesReadAndFreed(searchInto(indexes, "w2", searcher)), holding(docs, "w2"));
  Names either = holding(docs, "w3");
  either.merge(holding(docs, "w5"));
  EXPECT_EQ(lxtest::namesReadAndFreed(searchInto(indexes, "w3 or w5", searcher)), either);
  EXPECT_EQ(ParkedIndexes::count(), 0u);

  // The searcher searches another index before the first set's page.
  lxtest::EngineIndex other;
  ASSERT_EQ(other.make("Other", {{"x.txt", "all w2"}}), 0);
  const std::string otherIndexes = other.folder() + std::string(2, '\0');
  lxhSearchResultsHandle first = searchInto(indexes, "w4", searcher);
  EXPECT_EQ(lxtest::namesReadAndFreed(searchInto(otherIndexes, "w2", searcher)), Names{"x.txt"});
  EXPECT_EQ(ParkedIndexes::count(), 0u);
  EXPECT_EQ(lxtest::namesReadAndFreed(first), holding(docs, "w4"));
  EXPECT_EQ(ParkedIndexes::count(), 1u);

  // A set that outlives its searcher.
  ParkedIndexes::clear();
  lxhSearchResultsHandle last = searchInto(otherIndexes, "all", searcher);
  lxhsDeleteSearcher(searcher);
  EXPECT_EQ(lxtest::namesReadAndFreed(last), Names{"x.txt"});
  EXPECT_EQ(ParkedIndexes::count(), 1u);
}

// A page read while its searcher searches again (here in that search's
// own callback, on its thread) takes up an index of its own.
TEST_F(SearcherIndexTest, APageReadWhileItsSearcherSearchesTakesUpItsOwnIndex) {
  struct Page {
    lxhSearchResultsHandle set = nullptr;
    Names names;
    bool read = false;
    static int32_t call(void* data, ReportMessage* message) {
      auto* p = static_cast<Page*>(data);
      if (message->code == lxhReportSearching && !p->read) {
        p->read = true;
        p->names = lxtest::namesReadAndFreed(p->set);
      }
      return 0;
    }
  };
  void* searcher = lxhsCreateSearcher();
  Page page;
  page.set = searchInto(indexes, "w3", searcher);
  EXPECT_EQ(lxtest::namesReadAndFreed(searchInto(indexes, "w2", searcher, &Page::call, &page)), holding(docs, "w2"));
  EXPECT_TRUE(page.read);
  EXPECT_EQ(page.names, holding(docs, "w3"));
  EXPECT_EQ(ParkedIndexes::count(), 1u);
  lxhsDeleteSearcher(searcher);
}

// Pages read on one thread while the kept searcher that filled them runs
// its next jobs on another: every page gives the names its request finds.
TEST_F(SearcherIndexTest, PagesReadOnOneThreadWhileTheSearcherSearchesOnAnother) {
  const std::vector<std::string> words = {"all", "w2", "w3", "w4", "w5"};
  void* searcher = lxhsCreateSearcher();
  std::mutex lock;
  std::condition_variable ready;
  std::deque<std::pair<size_t, lxhSearchResultsHandle>> filled;
  bool done = false;
  constexpr int kJobs = 120;
  std::thread searching([&] {
    for (int j = 0; j < kJobs; ++j) {
      const size_t w = static_cast<size_t>(j) % words.size();
      lxhSearchResultsHandle set = searchInto(indexes, words[w], searcher);
      std::lock_guard<std::mutex> hold(lock);
      filled.emplace_back(w, set);
      ready.notify_one();
    }
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    ready.notify_one();
  });
  int pages = 0, wrong = 0;
  for (;;) {
    std::unique_lock<std::mutex> hold(lock);
    ready.wait(hold, [&] { return done || !filled.empty(); });
    if (filled.empty()) break;
    const auto [w, set] = filled.front();
    filled.pop_front();
    hold.unlock();
    const Names names = lxtest::namesReadAndFreed(set);
    ++pages;
    if (names != holding(docs, words[w])) ++wrong;
  }
  searching.join();
  lxhsDeleteSearcher(searcher);
  EXPECT_EQ(pages, kJobs);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
