// Runs a fixed set of requests against an index through the C interface,
// the documents of each kept in memory in a result set, as a program that
// shows them would, and prints the documents, hits and median time of each.
// A plain program: each figure is one whole job, set-up and index opening
// included, and each way's jobs run one after another (as the peers' own
// benchmarks run theirs). Four ways keep every document: a searcher made
// by each job; one searcher kept for every job; that searcher with the
// documents' records read only for the first page shown (delayed document
// information, ten documents read); and that searcher counting the found
// documents in its message callback, no result set and no records (a count
// of the hits, as a caller that only shows how many documents match).
// Two more are what a search page needs, with a new searcher per job and
// with the kept one: sorted by hits, a result set that keeps the 10 best
// documents (the best-N filter), their names read and the exact total.
//   usage: search_bench INDEX_FOLDER [CORPUS_FOLDER [REPEATS [REQUEST]]]
// With a corpus folder and no index there yet, the corpus is indexed first
// (through the engine's own format recognition); a request given runs
// instead of the fixed set (for profiling one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_results_api.h"
#include "bench/corpus_index_job.h"

namespace {

bool indexCorpus(const std::string& corpus, const std::string& index) {
  lxhIndexJob job;
  lxbench::prepareCorpusJob(job, corpus, index);
  int16_t r = 0;
  lxhsDoIndexJob(&job, &r);
  return r == 0;
}

struct Outcome {
  int32_t documents = 0;  // found (the exact total)
  int32_t kept = 0;       // in the result set
  int32_t hits = 0;
  double ms = 0;
};

constexpr int32_t kPage = 10;

enum class Mode { kSet, kDelayed, kCount, kTop };

// One job: a fresh result set that keeps every document, searched through
// lxhsDoSearchJob; searcher is a handle from lxhsCreateSearcher, or null
// for a searcher made by the job. kDelayed: the records are read afterwards
// for the first page only; kCount: no result set, the callback counts;
// kTop: a set of kPage, sorted by hits, the names of its documents read
// (their lengths added to names).
Outcome runOnce(const char* request, const std::string& indexes, void* searcher, Mode mode = Mode::kSet,
                size_t* names = nullptr) {
  lxhErrorHandler errors(20, 4000);
  lxhSearchJob job;
  std::snprintf(job.request, sizeof job.request, "%s", request);
  job.indexesToSearch = indexes.c_str();
  job.action.searchIndexes = 1;
  job.errorHandler = &errors;
  job.searchHandle = searcher;
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  if (mode != Mode::kSet) job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
  if (mode == Mode::kTop) {
    job.maxFilesToRetrieve = kPage;
    job.sortType = stSortByHits;
  }
  lxhSearchResultsHandle set = mode == Mode::kCount ? nullptr : lxhSR_Alloc(mode == Mode::kTop ? kPage : 0, 0);
  job.resultsHandle = set;
  int32_t counted[2] = {0, 0};
  if (mode == Mode::kCount) {
    job.pReportCallBack = &lxbench::countFound;
    job.pReportData = counted;
  }
  int16_t r = 0;
  const auto start = std::chrono::steady_clock::now();
  lxhsDoSearchJob(&job, &r);
  if (mode == Mode::kTop) lxhSR_Sort(set, stSortByHits, nullptr);
  if (mode == Mode::kDelayed || mode == Mode::kTop) {
    lxhSearchNotificationItem item;
    for (int32_t i = 0; i < kPage; ++i) {
      if (lxhSR_GetDocInfo(set, i, &item) != 0) break;
      if (names && item.fileName) *names += std::strlen(item.fileName);
    }
  }
  Outcome out;
  out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (set) {
    lxhSR_GetCounts(set, &out.kept, &out.documents, &out.hits);
    lxhSR_Free(set);
  } else {
    out.documents = counted[0];
    out.hits = counted[1];
  }
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: search_bench INDEX_FOLDER [CORPUS_FOLDER [REPEATS [REQUEST]]]\n");
    return 2;
  }
  const std::string index = argv[1];
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;

  lxhInitInfo init;
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  if (!std::filesystem::exists(std::filesystem::path(index) / "INDEX_K.IX")) {
    if (argc < 3 || !indexCorpus(argv[2], index)) {
      std::fprintf(stderr, "no index in %s\n", index.c_str());
      return 1;
    }
  }
  std::string indexes = index;
  indexes.push_back('\0');  // a string set: one folder

  std::vector<const char*> requests = {"license",    "zymurgy", "free software foundation", "gnu and bsd",
                                       "gnu or bsd", "copy*",   "gnu w/5 license"};
  if (argc > 4) requests = {argv[4]};
  void* searcher = lxhsCreateSearcher();
  std::printf("%-28s %9s %9s %10s %10s %10s %10s %10s %10s\n", "request", "documents", "hits", "ms, new", "ms, kept",
              "ms, delay", "ms, count", "top10 new", "top10 kept");
  for (const char* q : requests) {
    runOnce(q, indexes, nullptr);  // warm-up
    runOnce(q, indexes, searcher);
    runOnce(q, indexes, searcher, Mode::kDelayed);
    runOnce(q, indexes, searcher, Mode::kCount);
    runOnce(q, indexes, nullptr, Mode::kTop);
    runOnce(q, indexes, searcher, Mode::kTop);
    std::vector<double> fresh, reused, delayed, counted, topFresh, topKept;
    Outcome count;
    Outcome last;
    Outcome top;
    size_t names = 0;
    for (int i = 0; i < repeats; ++i) {
      last = runOnce(q, indexes, nullptr);
      fresh.push_back(last.ms);
    }
    for (int i = 0; i < repeats; ++i) reused.push_back(runOnce(q, indexes, searcher).ms);
    for (int i = 0; i < repeats; ++i) delayed.push_back(runOnce(q, indexes, searcher, Mode::kDelayed).ms);
    for (int i = 0; i < repeats; ++i) {
      count = runOnce(q, indexes, searcher, Mode::kCount);
      counted.push_back(count.ms);
    }
    for (int i = 0; i < repeats; ++i) topFresh.push_back(runOnce(q, indexes, nullptr, Mode::kTop).ms);
    for (int i = 0; i < repeats; ++i) {
      names = 0;
      top = runOnce(q, indexes, searcher, Mode::kTop, &names);
      topKept.push_back(top.ms);
    }
    std::printf("%-28s %9d %9d %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", q, last.documents, last.hits,
                median(fresh), median(reused), median(delayed), median(counted), median(topFresh), median(topKept));
    if (count.documents != last.documents || count.hits != last.hits)
      std::printf("  (the count found %d documents, %d hits)\n", count.documents, count.hits);
    if (top.documents != last.documents || top.hits != last.hits)
      std::printf("  (the top 10 counted %d documents, %d hits)\n", top.documents, top.hits);
    if (top.kept != std::min(kPage, last.documents) || (last.documents > 0 && names == 0))
      std::printf("  (the top 10 kept %d documents, %zu bytes of names)\n", top.kept, names);
  }
  lxhsDeleteSearcher(searcher);
  lxhsDoShutDown(&r);
  return 0;
}
