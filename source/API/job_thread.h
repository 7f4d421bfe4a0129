// The worker threads of the automation job objects. A worker owns the
// engine's record of one job and runs it on a thread of its own; the client
// asks it to stop through the abort flag, which the report callback hands
// to the engine at its next abort poll (message 1001), and learns that it
// has finished from the done flag. The flags are atomic words: the worker's
// last writes are running := 0, then done := 1 (release), so a client that
// sees done also sees everything the job wrote. The thread is joined before
// the worker is freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "API/vb_interface.h"

class CSearchResults;

class CJobThread {
 public:
  static constexpr uint32_t kTag = 0x68526852;  // "RhRh"

  CJobThread();
  virtual ~CJobThread();  // joins the thread; the tag goes
  CJobThread(const CJobThread&) = delete;
  CJobThread& operator=(const CJobThread&) = delete;

  // Begins the thread at startCB; returns at once. False when no thread can
  // be made (the worker then stays not done and not running).
  bool start();
  // Asks the job to stop: -1 keep what is done, -2 at once. Ignored once done.
  void abort(int32_t value);
  bool isDone() const { return done_.load(std::memory_order_acquire) != 0; }
  bool isRunning() const { return running_.load(std::memory_order_acquire) != 0; }
  int32_t abortFlag() const { return abort_.load(std::memory_order_acquire); }
  // The job's result, once done.
  int16_t result() const { return result_; }

  static void startCB(void* worker);
  static int32_t reportCB(void* data, ReportMessage* message);

  // Workers whose job function runs, in the whole process.
  static int32_t runningWorkers();
  // Called by every worker thread before its job (tests hold workers there);
  // set it only while no worker runs.
  static void setStartHook(std::function<void()> hook);

 protected:
  // Runs the job on the worker's thread; its result.
  virtual int16_t doJob() = 0;
  // Every report message of the job.
  virtual void report(const ReportMessage&) {}

  // The header of the engine record that doJob runs (reportCB goes there).
  lxhJobHeader* record_ = nullptr;

 private:
  // The live worker that untyped data is, or null (its memory unread).
  static CJobThread* fromData(void* data);

  uint32_t tag_ = kTag;
  std::atomic<int32_t> abort_{0};
  std::atomic<int32_t> done_{0};
  std::atomic<int32_t> running_{0};
  int16_t result_ = -1;
  std::thread thread_;
};

// An index job's progress as the worker last reported it: the texts are
// the snapshot's own (cut to 511 characters).
class IndexStatusSnapshot {
 public:
  static constexpr int32_t kTextSize = 512;

  IndexStatusSnapshot();
  IndexStatusSnapshot(const IndexStatusSnapshot&) = delete;
  IndexStatusSnapshot& operator=(const IndexStatusSnapshot& other) {
    copyFrom(other.info_);
    return *this;
  }
  // Every numeric field but fileWordCount, and the seven texts.
  void copyFrom(const IndexProgressInfo& progress);
  const IndexProgressInfo& info() const { return info_; }

 private:
  void bindTexts();  // the info's texts point at the snapshot's own

  IndexProgressInfo info_;
  char texts_[7][kTextSize];
};

class CIndexJobThread final : public CJobThread {
 public:
  // Converts vb into the worker's own record (its lists copied); false when
  // the record is refused (the error is in vb's list).
  bool setJob(const VbIndexJob& vb);
  // The last progress, copied under the worker's lock.
  void snapshot(IndexStatusSnapshot& out);
  const lxhIndexJob& job() const { return engine_.job; }

 protected:
  int16_t doJob() override;
  void report(const ReportMessage& message) override;

 private:
  VbEngineIndexJob engine_;
  std::mutex lock_;
  IndexStatusSnapshot snapshot_;
};

class CSearchJobThread final : public CJobThread {
 public:
  // results: the set the search fills, or null (the engine's own search).
  explicit CSearchJobThread(CSearchResults* results) : results_(results) {}
  // As CIndexJobThread::setJob; vb's MaxFilesToRetrieve is held to the
  // engine's limits.
  bool setJob(VbSearchJob& vb);
  int32_t fileCount() const { return files_.load(std::memory_order_acquire); }
  int32_t hitCount() const { return hits_.load(std::memory_order_acquire); }
  const lxhSearchJob& job() const { return engine_.job; }

 protected:
  int16_t doJob() override;
  void report(const ReportMessage& message) override;

 private:
  VbEngineSearchJob engine_;
  std::atomic<int32_t> files_{0};
  std::atomic<int32_t> hits_{0};
  CSearchResults* results_;
};

namespace lx {

// Takes over a new worker (null when memory was short), converts vb into
// its record and starts it: the worker, or null with the reason in errors.
template <class Worker, class Record>
std::unique_ptr<Worker> startWorker(Worker* made, Record& vb, lxhErrorHandler& errors) {
  std::unique_ptr<Worker> worker(made);
  const char* failure = nullptr;
  if (!worker)
    failure = "Out of memory starting the job thread";
  else if (!worker->setJob(vb))
    return nullptr;  // the conversion put its reason in the errors
  else if (!worker->start())
    failure = "Unable to start the job thread";
  if (!failure) return worker;
  lxhErrorHandler::addMessage(&errors, 0, failure, nullptr, nullptr);
  return nullptr;
}

// Asks a worker that has not finished to stop and keep what is done, and
// waits until it has (a line in the debug log each half second).
void waitForWorker(CJobThread* worker);
// A new JobErrorInfo for a job's Errors: a copy of errors, or while the
// worker runs (the list is then its own) one message of code -1.
IDispatch* jobErrors(const CJobThread* worker, const lxhErrorHandler& errors);

}  // namespace lx
