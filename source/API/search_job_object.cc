/*
 * Runs a search with the settings an automation client has stored as properties. A shared dispatch
 * table ties names and DISPIDs to fields and methods; Execute and ExecuteInThread both have
 * makeRecord turn the fields into one VbSearchJob. The direct run takes its counts from that
 * record, the threaded one from the worker whenever isThreadDone is asked. Both runs use the same
 * executing_ flag, error handler and result set, so busy() is checked before a run may touch them.
 */
#include "API/search_job_object.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "API/automation_jobs.h"
#include "API/search_results_object.h"
#include "API/vb_interface.h"
#include "OBJECTS/debug_log.h"
#include "SEARCH/search_results.h"

namespace lx {

namespace {

using automation::readOnlyLong;
using automation::storedLong;
using automation::storedSwitch;
using automation::storedText;

}  // namespace

// Built on first use and shared by all SearchJob objects. The entries hold member pointers and
// functions, not values, so a call works on the object passed to it.
const DispatchTable& SearchJob::table() {
  using J = SearchJob;
  static const DispatchTable t = {
      storedText<J>("DirListName", 1, &J::dirListName_),
      storedText<J>("DirToSearch", 2, &J::dirToSearch_),
      storedText<J>("ExcludeFilters", 3, &J::excludeFilters_),
      storedLong<J>("Fuzziness", 4, &J::fuzziness_),
      storedText<J>("IncludeFilters", 5, &J::includeFilters_),
      storedText<J>("IndexesToSearch", 6, &J::indexesToSearch_),
      storedLong<J>("MaxFilesToRetrieve", 7, &J::maxFilesToRetrieve_),
      storedSwitch<J>("NaturalLanguage", 8, &J::naturalLanguage_),
      storedSwitch<J>("OutputListingHits", 9, &J::outputListingHits_),
      storedText<J>("OutputListingName", 10, &J::outputListingName_),
      storedSwitch<J>("PhonicSearching", 11, &J::phonicSearching_),
      storedText<J>("Request", 12, &J::request_),
      storedSwitch<J>("ResultsInMemory", 13, &J::resultsInMemory_),
      storedSwitch<J>("Stemming", 14, &J::stemming_),
      storedSwitch<J>("Synonyms", 15, &J::synonyms_),
      storedSwitch<J>("UserSynonyms", 16, &J::userSynonyms_),
      storedSwitch<J>("WordNetRelated", 17, &J::wordNetRelated_),
      storedSwitch<J>("WordNetSynonyms", 18, &J::wordNetSynonyms_),
      readOnlyLong<J>("FileCount", 19, &J::fileCount_),
      readOnlyLong<J>("HitCount", 20, &J::hitCount_),
      automation::storedObject<J>("StatusHandler", 21, &J::statusHandler_),
      automation::newObject<J>("Results", 22, MemberKind::kReadOnly, [](J& j) { return j.results(); }, false),
      {"Execute", 23, MemberKind::kMethod, VT_I2, {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         *out = variantOfI2(static_cast<J&>(self).execute());
         return S_OK;
       },
       nullptr},
      {"IsThreadDone", 24, MemberKind::kReadOnly, VT_I2, {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         *out = variantOfI2(static_cast<J&>(self).isThreadDone() ? -1 : 0);
         return S_OK;
       },
       nullptr},
      automation::newObject<J>("Errors", 25, MemberKind::kReadOnly, [](J& j) { return j.errors(); }, true),
      storedLong<J>("TimeoutSeconds", 26, &J::timeoutSeconds_),
      automation::action<J>("ExecuteInThread", 27, [](J& j) { j.executeInThread(); }),
      automation::action<J>("AbortThread", 28, [](J& j) { j.abortThread(); }),
      storedSwitch<J>("DelayDocInfo", 29, &J::delayDocInfo_),
  };
  return t;
}

SearchJob::SearchJob() : AutomationObject(table(), kIidSearchJob) {}

SearchJob::~SearchJob() {
  // The worker was given a raw pointer to results_, so it has to end and be destroyed before the
  // set is freed.
  waitForWorker(worker_.get());
  worker_.reset();
  results_.reset();
  if (statusHandler_) statusHandler_->Release();
}

bool SearchJob::busy() {
  // A worker that ends does not clear executing_ itself. Without this poll, a client that never
  // reads IsThreadDone could not start a second run.
  if (executing_) isThreadDone();
  return executing_;
}

VbSearchJob SearchJob::makeRecord() {
  // A negative limit counts by its size and is written back: -50 becomes 50. INT32_MIN has no
  // positive counterpart, and negating it would overflow, so it becomes INT32_MAX.
  if (maxFilesToRetrieve_ < 0) maxFilesToRetrieve_ = maxFilesToRetrieve_ == INT32_MIN ? INT32_MAX : -maxFilesToRetrieve_;
  // A set in memory needs a capacity, so a limit of 0 becomes 256 here; without ResultsInMemory
  // the 0 is passed on as it is.
  if (resultsInMemory_ && maxFilesToRetrieve_ == 0) maxFilesToRetrieve_ = 256;
  VbSearchJob vb;
  // The record only borrows the characters of these strings. Its pointers hold until a property is
  // assigned or the object is destroyed.
  vb.Request = request_.c_str();
  vb.DirToSearch = dirToSearch_.c_str();
  vb.DirListName = dirListName_.c_str();
  vb.IncludeFilters = includeFilters_.c_str();
  vb.ExcludeFilters = excludeFilters_.c_str();
  vb.IndexesToSearch = indexesToSearch_.c_str();
  vb.OutputListingName = outputListingName_.c_str();
  vb.SearchFlags = (fuzziness_ ? lxhSearchFuzzy : 0) | (phonicSearching_ ? lxhSearchPhonic : 0) |
                   (stemming_ ? lxhSearchStemming : 0) | (naturalLanguage_ ? lxhSearchNaturalLanguage : 0) |
                   (synonyms_ ? lxhSearchSynonyms : 0) | (userSynonyms_ ? lxhSearchUserSynonyms : 0) |
                   (wordNetSynonyms_ ? lxhSearchWordNetSynonyms : 0) |
                   (wordNetRelated_ ? lxhSearchWordNetRelated : 0) | (delayDocInfo_ ? lxhSearchDelayDocInfo : 0);
  vb.Fuzziness = fuzziness_;
  vb.ListingFlags = (resultsInMemory_ ? lxhResultsInMemory : 0) | (outputListingHits_ ? 2 : 0);
  vb.MaxFilesToRetrieve = maxFilesToRetrieve_;
  if (resultsInMemory_) {
    // The old set is freed before the new one is allocated, so the two are never in memory
    // together. If the allocation fails, results_ and ResultsHandle are both null.
    results_.reset();
    // Room for no more than a search keeps: a larger limit reserves none.
    const int32_t capacity = std::min(maxFilesToRetrieve_, kVbMostFilesToRetrieve);
    results_.reset(new (std::nothrow) CSearchResults(capacity, CSearchResults::kKeepHitMap));
    vb.ResultsHandle = results_.get();
  }
  errors_.clear();
  vb.ErrorHandler = &errors_;
  vb.TimeoutSeconds = timeoutSeconds_;
  return vb;
}

// Returns -1 when a run is still going on, else the result of the search narrowed to 16 bits.
int16_t SearchJob::execute() {
  if (busy()) {
    debugLog("SearchJob.Execute: the job is already executing");
    return -1;
  }
  executing_ = true;
  // A request that begins "))sleep" is searched as it stands: no pause.
  VbSearchJob vb = makeRecord();
  const VbHandlerVariant status(statusHandler_);
  lxhvbSearch(&vb, status.get());
  fileCount_ = vb.FileCount;
  hitCount_ = vb.HitCount;
  executing_ = false;
  return static_cast<int16_t>(vb.Result);
}

void SearchJob::executeInThread() {
  if (busy()) {
    debugLog("SearchJob.ExecuteInThread: the job is already executing");
    return;
  }
  // The old worker goes first: makeRecord may free the result set that worker points to, and it
  // clears the errors.
  worker_.reset();
  VbSearchJob vb = makeRecord();
  worker_ = startWorker(new (std::nothrow) CSearchJobThread(results_.get()), vb, errors_);
  // When no worker could be started, the flag stays false and the client can try again.
  executing_ = worker_ != nullptr;
}

// False also when there has been no worker at all. The counts are refreshed while the search runs,
// so a client can poll for progress.
bool SearchJob::isThreadDone() {
  if (!worker_) return false;
  // Done is read before the counts. In the reverse order the worker could finish in between, and
  // true would come with counts that are not final.
  const bool done = worker_->isDone();
  fileCount_ = worker_->fileCount();
  hitCount_ = worker_->hitCount();
  if (done) executing_ = false;
  return done;
}

void SearchJob::abortThread() {
  // This only passes the request on; executing_ stays set until isThreadDone finds that the worker
  // has ended.
  if (worker_) worker_->abort(kAbortKeep);
}

IDispatch* SearchJob::results() {
  if (!results_) return nullptr;
  if (worker_ && !worker_->isDone()) {
    debugLog("SearchJob.Results: the search thread still runs");
    return nullptr;
  }
  results_->readAllDocInfo();
  // The client gets a copy of its own, because the next run with ResultsInMemory frees results_.
  CSearchResults* copy = results_->copy();
  if (!copy) return nullptr;
  return newSearchResults(copy);
}

IDispatch* SearchJob::errors() { return jobErrors(worker_.get(), errors_); }

IDispatch* newSearchJob() { return new (std::nothrow) SearchJob; }

}  // namespace lx
