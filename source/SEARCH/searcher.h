// Searcher: runs one search job at a time. It builds the job's abort
// checker, results writer and search tree, searches every index of the
// job's list, funnels every found document through writeFound, and reports
// to the caller's callback: 2001 at the start, 2003 per index, 2004 per
// document, 2002 when everything was searched, 1003 at the end; each
// message but 1003 is followed by an immediate abort poll (1001).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "API/lxh_job_records.h"
#include "SEARCH/job_abort_checker.h"
#include "SEARCH/search_settings.h"

class BestNFilter;
class CiteTable;
class ResultsWriter;
class RetrDocInfo;
class SearchTree;
class SearcherIndex;
class TextDB;
class Alphabet;

class Searcher {
 public:
  static constexpr uint32_t kTag = 21;

  // The search limit is taken from settings.
  explicit Searcher(const SearchSettings& settings = SearchSettings());
  ~Searcher();
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // The live searcher behind a handle, or null.
  static Searcher* fromHandle(void* handle);
  static int32_t liveCount();

  // Runs the job on its searchHandle, or on a temporary searcher made with
  // settings. 0 when a document was found, else -1.
  static int16_t doSearchJob(lxhSearchJob& job, const SearchSettings& settings = SearchSettings());
  // The job with settings (but for the search limit, which is the searcher's).
  int16_t doSearch(lxhSearchJob& job, const SearchSettings& settings = SearchSettings());

  // 1 to stop, else 0.
  int checkAbort() {
    // The usual call: no poll due and no stop asked.
    if (checker_ && !checker_->timedOut && !checker_->answer && checker_->callCount < checker_->pollInterval) {
      ++checker_->callCount;
      return 0;
    }
    return checkAbortSlow();
  }
  // Adds a found document to the results and reports it. 0, or -1 when the
  // search is to stop.
  int32_t writeFound(RetrDocInfo& doc);
  void sendStatus(int32_t code, intptr_t word1, intptr_t word2, intptr_t word3);
  void sendMessage(ReportMessage& message);
  // Parses the job's request with alphabet into the tree. 0 or -1.
  int parseRequest(const Alphabet& alphabet);
  // The tree for an index of alphabet: the tree of the job's first parse
  // when no index has had it and parsing again would make the same tree,
  // else a new parse. 0 or -1.
  int parseForIndex(const Alphabet& alphabet);

  // A found document's hits and score reach someone: a destination keeps
  // them, or the callback is handed an item. When not, each document's hit
  // count is all a search has to find.
  bool keepsHits() const;
  // Hits that reach someone only for the documents a best-N filter keeps:
  // a document of a score keepsHitsOf refuses needs only its hit count.
  bool keepsOnlyKeptHits() const;
  bool keepsHitsOf(int32_t score) const;
  // The best-N filter that keepsHitsOf asks, when keepsOnlyKeptHits; else
  // null.
  const BestNFilter* keptHitsFilter() const;

  void searchIndexes(const char* indexes);
  void searchIndex(const char* folder);
  // Searches the files of the job's filesToSearch without an index: 0, or
  // -1 when nothing was scanned or the job was stopped.
  int searchFiles();

  lxhSearchJob* job() const { return job_; }
  // The settings of the current search.
  const SearchSettings& settings() const { return settings_; }
  SearchTree* tree() const { return tree_.get(); }
  TextDB& index();  // the searcher's own, made on first use
  // The searcher's own index with its guard, made on first use; result sets
  // the searcher fills keep it to read their records through.
  const std::shared_ptr<SearcherIndex>& sharedIndex();
  JobAbortChecker* abortChecker() const { return checker_.get(); }
  // The hit table of the index being searched, kept from search to search;
  // each search clears it before its first document.
  CiteTable& hitTable();
  // The record of a found document, kept likewise; an index search clears
  // it before it first fills it in.
  RetrDocInfo& foundRecord();
  int16_t indexNumber() const { return indexNumber_; }
  int32_t searchLimit() const { return searchLimit_; }
  void setSearchLimit(int32_t n) { searchLimit_ = n; }

 private:
  // The callback is handed each found document with its hits.
  bool callbackSeesHits() const;
  // writeFound's message for a document whose information is not delayed.
  __attribute__((noinline)) int32_t sendFound(RetrDocInfo& doc);
  int checkAbortSlow();
  int beginSearch();
  void checkDiagnosticRequest();

  std::unique_ptr<JobAbortChecker> checker_;  // of the current search
  uint32_t tag_ = kTag;                       // kTag while alive
  lxhSearchJob* job_ = nullptr;               // not owned
  std::shared_ptr<SearcherIndex> index_;      // reused for every index; null until used
  bool oneJob_ = false;                       // made for one job: indexes are parked after it
  std::unique_ptr<SearchTree> tree_;          // of the current request; kept for the next
  bool treeUnused_ = false;                   // tree_ is as parsed, no index has had it
  bool faulted_ = false;                      // an index was damaged or a check failed: the job fails
  int32_t searchLimit_ = 0;                   // documents before asking; 0 none
  SearchSettings settings_;                   // of the current search
  int16_t indexNumber_ = 0;                   // position in the job's list; -1 scanning files
  std::unique_ptr<ResultsWriter> writer_;     // of the current search
  std::string label_;                         // state-stack label of the search
  std::unique_ptr<CiteTable> hits_;           // made at the first index search
  std::unique_ptr<RetrDocInfo> found_;        // made at the first index search
};
