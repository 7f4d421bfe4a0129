/*
 * Runs an index job from properties set through automation, either inside execute or on a worker
 * started by executeInThread. Both paths first ask busy(), then have makeRecord() turn the
 * properties into one record, and they share errors_ and executing_. After a threaded start the
 * client polls isThreadDone, which copies the worker's progress into the Status fields and drops
 * executing_ once the worker has finished.
 */
#include "API/index_job_object.h"

#include <new>

#include "API/automation_jobs.h"
#include "API/vb_interface.h"
#include "OBJECTS/debug_log.h"

namespace lx {

namespace {

using automation::storedLong;
using automation::storedSwitch;
using automation::storedText;

}  // namespace

const DispatchTable& IndexJob::table() {
  using J = IndexJob;
  // Built on first use and shared by the IndexJob objects; entries hold pointers to members, so
  // the values stay in each object. The numbers are dispatch ids that clients may have bound to,
  // so an existing member must keep its own. Status entries are plain stored fields: reading one
  // gives the value last copied in and does not look at the worker.
  static const DispatchTable t = {
      storedSwitch<J>("ActionAdd", 1, &J::actionAdd_),
      storedSwitch<J>("ActionCompress", 2, &J::actionCompress_),
      storedSwitch<J>("ActionCreate", 3, &J::actionCreate_),
      storedSwitch<J>("ActionRemoveDeleted", 4, &J::actionRemoveDeleted_),
      storedSwitch<J>("ActionRemoveListed", 5, &J::actionRemoveListed_),
      storedSwitch<J>("AllowConcurrentAccess", 6, &J::allowConcurrentAccess_),
      storedSwitch<J>("CreateAccentSensitive", 7, &J::createAccentSensitive_),
      storedSwitch<J>("CreateAddToLibrary", 8, &J::createAddToLibrary_),
      storedSwitch<J>("CreateCaseSensitive", 9, &J::createCaseSensitive_),
      storedSwitch<J>("CreateRelativePaths", 10, &J::createRelativePaths_),
      storedText<J>("IndexName", 11, &J::indexName_),
      storedText<J>("IndexPath", 12, &J::indexPath_),
      storedText<J>("StoredFields", 13, &J::storedFields_),
      storedText<J>("ToAddDir", 14, &J::toAddDir_),
      storedText<J>("ToAddDirListName", 15, &J::toAddDirListName_),
      storedText<J>("ToAddExcludeFilters", 16, &J::toAddExcludeFilters_),
      storedText<J>("ToAddFileListName", 17, &J::toAddFileListName_),
      storedText<J>("ToAddIncludeFilters", 18, &J::toAddIncludeFilters_),
      storedText<J>("ToRemoveListName", 19, &J::toRemoveListName_),
      automation::storedObject<J>("DataSourceToIndex", 20, &J::dataSource_),
      automation::storedObject<J>("StatusHandler", 21, &J::statusHandler_),
      {"Execute", 22, MemberKind::kMethod, VT_I2, {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         *out = variantOfI2(static_cast<J&>(self).execute());
         // The call itself succeeds even when the job is refused or fails; that outcome travels in
         // the returned number, -1 for a job already executing.
         return S_OK;
       },
       nullptr},
      {"IsThreadDone", 23, MemberKind::kReadOnly, VT_BOOL, {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         *out = variantOfBool(static_cast<J&>(self).isThreadDone());
         // Reading this property has a side effect: it is what brings the Status properties up to
         // date.
         return S_OK;
       },
       nullptr},
      automation::newObject<J>("Errors", 24, MemberKind::kReadOnly, [](J& j) { return j.errors(); }, true),
      storedLong<J>("StatusIndexingStep", 25, &J::statusIndexingStep_),
      storedLong<J>("StatusPercentDone", 26, &J::statusPercentDone_),
      storedText<J>("StatusCurrentFileLocation", 27, &J::statusCurrentFileLocation_),
      storedText<J>("StatusCurrentFileName", 28, &J::statusCurrentFileName_),
      storedText<J>("StatusCurrentFileType", 29, &J::statusCurrentFileType_),
      storedLong<J>("StatusDiskAvailKB", 30, &J::statusDiskAvailKB_),
      storedLong<J>("StatusWordsInIndex", 31, &J::statusWordsInIndex_),
      storedLong<J>("StatusDocsInIndex", 32, &J::statusDocsInIndex_),
      storedLong<J>("StatusBytesIndexedKB", 33, &J::statusBytesIndexedKB_),
      storedLong<J>("StatusBytesToIndexKB", 34, &J::statusBytesToIndexKB_),
      storedLong<J>("StatusCurrentFilePercentDone", 35, &J::statusCurrentFilePercentDone_),
      automation::action<J>("ExecuteInThread", 36, [](J& j) { j.executeInThread(); }),
      automation::action<J>("AbortThread", 37, [](J& j) { j.abortThread(kAbortKeep); }),
      automation::action<J>("AbortThreadImmediate", 38, [](J& j) { j.abortThread(kAbortNow); }),
  };
  return t;
}

IndexJob::IndexJob() : AutomationObject(table(), kIidIndexJob) {}

IndexJob::~IndexJob() {
  // The wait comes before anything is released. The strings declared after worker_ are destroyed
  // ahead of it, so leaving the worker to its own destructor would let a running thread outlast
  // them.
  waitForWorker(worker_.get());
  worker_.reset();
  if (statusHandler_) statusHandler_->Release();
  if (dataSource_) dataSource_->Release();
}

bool IndexJob::busy() {
  // After a threaded run nothing but isThreadDone lowers executing_. Testing the flag alone would
  // refuse new runs until the client happened to poll, even with the worker long finished.
  if (executing_) isThreadDone();
  return executing_;
}

// The record borrows the strings' buffers, so it is good only while those properties stay
// unchanged. Call this after the busy() check, because it empties errors_, which a running job may
// still be filling.
VbIndexJob IndexJob::makeRecord() {
  VbIndexJob vb;
  vb.IndexName = indexName_.c_str();
  vb.IndexPath = indexPath_.c_str();
  // Several actions may be combined in one run: with ActionCreate and ActionAdd set, the value is
  // vbActionCreate | vbActionAdd.
  vb.Action = (actionCreate_ ? vbActionCreate : 0) | (actionAdd_ ? vbActionAdd : 0) |
              (actionCompress_ ? vbActionCompress : 0) | (actionRemoveListed_ ? vbActionRemoveListed : 0) |
              (actionRemoveDeleted_ ? vbActionRemoveDeleted : 0);
  vb.Flags = (createCaseSensitive_ ? vbIndexCaseSensitive : 0) | (createAccentSensitive_ ? vbIndexAccentSensitive : 0) |
             (createRelativePaths_ ? vbIndexRelativePaths : 0) | (createAddToLibrary_ ? vbIndexAddToLibrary : 0) |
             (allowConcurrentAccess_ ? vbIndexConcurrentAccess : 0);
  vb.ToAddDir = toAddDir_.c_str();
  vb.ToAddDirListName = toAddDirListName_.c_str();
  vb.ToAddIncludeFilters = toAddIncludeFilters_.c_str();
  vb.ToAddExcludeFilters = toAddExcludeFilters_.c_str();
  vb.ToRemoveListName = toRemoveListName_.c_str();
  vb.ToAddFileListName = toAddFileListName_.c_str();
  vb.StoredFields = storedFields_.c_str();
  vb.DataSource = dataSource_;
  // Each run has its own errors, so a later run's are never lost past the limit.
  errors_.clear();
  vb.ErrorHandler = &errors_;
  return vb;
}

int16_t IndexJob::execute() {
  if (busy()) {
    debugLog("IndexJob.Execute: the job is already executing");
    return -1;
  }
  executing_ = true;
  VbIndexJob vb = makeRecord();
  const VbHandlerVariant status(statusHandler_);
  lxhvbIndex(&vb, status.get());
  executing_ = false;
  // Narrowed to 16 bits because the Execute member is declared as VT_I2.
  return static_cast<int16_t>(vb.Result);
}

void IndexJob::executeInThread() {
  if (busy()) {
    debugLog("IndexJob.ExecuteInThread: the job is already executing");
    return;
  }
  // The finished worker is dropped first, so errors() no longer draws on it if this start is
  // refused below.
  worker_.reset();
  VbIndexJob vb = makeRecord();
  // This check follows makeRecord() on purpose: the record clears errors_, so a message added
  // earlier would be wiped before the client could read it.
  if (dataSource_) {
    // The worker never calls client objects: a data source would index nothing.
    lxhErrorHandler::addMessage(&errors_, 0, "A data source is indexed only by Execute, not by ExecuteInThread",
                                "DataSourceToIndex", nullptr);
    return;
  }
  worker_ = startWorker(new (std::nothrow) CIndexJobThread, vb, errors_);
  // A null worker means the start failed; leaving the flag down lets the next call try again.
  executing_ = worker_ != nullptr;
}

bool IndexJob::isThreadDone() {
  // Before the first threaded run there is nothing to report: the answer is false and the Status
  // fields keep their values.
  if (!worker_) return false;
  // isDone is read before the snapshot. In the other order the worker could finish in between, and
  // the client would get true together with figures from before the end.
  const bool done = worker_->isDone();
  worker_->snapshot(snapshot_);
  if (done) executing_ = false;
  const IndexProgressInfo& s = snapshot_.info();
  statusIndexingStep_ = s.step;
  statusPercentDone_ = s.percentDone;
  statusCurrentFileName_ = s.fileName;
  statusCurrentFileLocation_ = s.fileLocation;
  statusCurrentFileType_ = s.fileType;
  statusCurrentFilePercentDone_ = static_cast<int16_t>(s.filePercentDone);
  statusDiskAvailKB_ = s.diskAvailKB;
  statusWordsInIndex_ = s.wordsInIndex;
  statusDocsInIndex_ = s.docsInIndex;
  statusBytesIndexedKB_ = s.KBIndexed;
  statusBytesToIndexKB_ = s.KBToIndex;
  return done;
}

// The request does not lower executing_; the job counts as busy until isThreadDone sees the worker
// finished.
void IndexJob::abortThread(int32_t value) {
  if (worker_) worker_->abort(value);
}

IDispatch* IndexJob::errors() { return jobErrors(worker_.get(), errors_); }

IDispatch* newIndexJob() { return new (std::nothrow) IndexJob; }

}  // namespace lx
