// SearchJob: the automation object that runs a search, on the caller's
// thread (Execute, found documents to the status handler) or on a worker
// thread (ExecuteInThread, counts refreshed by IsThreadDone). With
// ResultsInMemory the documents stay in a result set that Results copies.
#pragma once

#include <memory>
#include <string>

#include "API/automation_members.h"
#include "API/job_thread.h"
#include "API/lxh_error_handler.h"

class CSearchResults;

namespace lx {

class SearchJob : public AutomationObject {
 public:
  SearchJob();
  ~SearchJob() override;  // waits for a running worker after asking it to stop

  int16_t execute();
  void executeInThread();
  bool isThreadDone();
  void abortThread();
  // A SearchResults over a copy of the last run's set, or null (none kept,
  // or the worker still runs).
  IDispatch* results();
  IDispatch* errors();
  const CSearchJobThread* worker() const { return worker_.get(); }

 private:
  static const DispatchTable& table();
  bool busy();
  // The record of the properties (MaxFilesToRetrieve written back as the
  // job uses it); a new result set with ResultsInMemory.
  VbSearchJob makeRecord();

  int32_t hitCount_ = 0, fileCount_ = 0;
  IDispatch* statusHandler_ = nullptr;
  std::unique_ptr<CSearchResults> results_;
  std::unique_ptr<CSearchJobThread> worker_;
  bool executing_ = false;
  lxhErrorHandler errors_{20, 4096};

  std::string dirListName_, dirToSearch_, excludeFilters_, includeFilters_, indexesToSearch_, outputListingName_,
      request_;
  int32_t fuzziness_ = 0, maxFilesToRetrieve_ = 0, timeoutSeconds_ = 0;
  int32_t naturalLanguage_ = 0, outputListingHits_ = 0, phonicSearching_ = 0, resultsInMemory_ = 0, stemming_ = 0,
          synonyms_ = 0, userSynonyms_ = 0, wordNetRelated_ = 0, wordNetSynonyms_ = 0, delayDocInfo_ = 0;
};

}  // namespace lx
