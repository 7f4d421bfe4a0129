// ResultsWriter: takes every document a search finds and sends it to the
// destination the job chose: a results file, the caller's table of
// retrieved files, or an in-memory result set; with a limit, through a
// best-N filter. finish completes the destination: header, counts,
// request, order, the requested sort and the listing.
#pragma once

#include <cstdint>
#include <memory>

class BestNFilter;
class CSearchResults;
class RetrDocInfo;
class SearchResultsFile;
struct SearchSettings;
struct lxhSearchJob;

class ResultsWriter {
 public:
  // REQUIRES: job outlives the writer. May write the results-file name
  // used back into the job: a job without one takes the next name of the
  // settings' rotation of results files.
  explicit ResultsWriter(lxhSearchJob* job);
  ResultsWriter(lxhSearchJob* job, const SearchSettings& settings);
  ~ResultsWriter();  // closes the results file
  ResultsWriter(const ResultsWriter&) = delete;
  ResultsWriter& operator=(const ResultsWriter&) = delete;

  // A found document to the destination; nothing without one.
  void add(RetrDocInfo& doc) {
    if (active_) store(doc);
  }
  // -1 when the listing could not be written (message 143 posted).
  int finish();

  bool isActive() const { return active_ != 0; }
  // True when a found document of this score would be stored now: always
  // without a best-N filter.
  bool wouldStore(int32_t score) const;
  int32_t storedCount() const { return stored_; }
  int32_t hitTotal() const { return hits_; }
  int32_t highestScore() const { return highest_; }
  int32_t lowestScore() const { return lowest_; }
  bool isUnsorted() const { return unsorted_ != 0; }
  SearchResultsFile* resultsFile() const { return file_.get(); }
  CSearchResults* resultSet() const { return set_; }
  BestNFilter* filter() const { return filter_.get(); }

 private:
  void store(RetrDocInfo& doc);  // add's work
  int writeBufferListing();      // 0, or -1 after message 143

  int32_t active_ = 0;                       // there is a destination
  int32_t unsorted_ = 0;                     // no sort was asked for
  int32_t highest_ = 0;                      // highest score written
  int32_t lowest_ = 2147483647;              // lowest score written
  lxhSearchJob* job_;                        // not owned
  std::unique_ptr<SearchResultsFile> file_;  // results file, or null
  CSearchResults* set_ = nullptr;            // the job's live result set, or null
  std::unique_ptr<BestNFilter> filter_;      // best-N filter, or null
  int32_t stored_ = 0;                       // documents handed to the writer
  int32_t hits_ = 0;                         // their hits
};
