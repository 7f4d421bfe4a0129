// IndexJob: the automation object that runs an index job, on the caller's
// thread (Execute, progress to the status handler) or on a worker thread
// (ExecuteInThread, progress in the Status properties that IsThreadDone
// refreshes).
#pragma once

#include <memory>
#include <string>

#include "API/automation_members.h"
#include "API/job_thread.h"
#include "API/lxh_error_handler.h"

namespace lx {

class IndexJob : public AutomationObject {
 public:
  IndexJob();
  ~IndexJob() override;  // waits for a running worker after asking it to stop

  int16_t execute();
  void executeInThread();
  bool isThreadDone();
  // -1 stop and keep what is done, -2 at once; nothing without a worker.
  void abortThread(int32_t value);
  // A JobErrorInfo of the last run's errors (one message while a worker runs).
  IDispatch* errors();
  const CIndexJobThread* worker() const { return worker_.get(); }

 private:
  static const DispatchTable& table();
  // True while executing, after a fresh look at the worker.
  bool busy();
  // The record of the properties; texts point into them.
  VbIndexJob makeRecord();

  IDispatch* statusHandler_ = nullptr;  // counted references, or null
  IDispatch* dataSource_ = nullptr;
  std::unique_ptr<CIndexJobThread> worker_;
  bool executing_ = false;
  IndexStatusSnapshot snapshot_;
  lxhErrorHandler errors_{20, 4096};

  int32_t actionAdd_ = 0, actionCompress_ = 0, actionCreate_ = 0, actionRemoveDeleted_ = 0, actionRemoveListed_ = 0;
  int32_t allowConcurrentAccess_ = 0, createAccentSensitive_ = 0, createAddToLibrary_ = 0, createCaseSensitive_ = 0,
          createRelativePaths_ = 0;
  std::string indexName_, indexPath_, storedFields_, toAddDir_, toAddDirListName_, toAddExcludeFilters_,
      toAddFileListName_, toAddIncludeFilters_, toRemoveListName_;
  int32_t statusIndexingStep_ = 0, statusPercentDone_ = 0, statusDiskAvailKB_ = 0, statusWordsInIndex_ = 0,
          statusDocsInIndex_ = 0, statusBytesIndexedKB_ = 0, statusBytesToIndexKB_ = 0,
          statusCurrentFilePercentDone_ = 0;
  std::string statusCurrentFileLocation_, statusCurrentFileName_, statusCurrentFileType_;
};

}  // namespace lx
