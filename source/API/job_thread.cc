/*
 * Runs index and search jobs on threads of their own and carries progress and stop requests
 * between worker and client. setJob points record_ at the engine's record, start launches startCB,
 * and that installs reportCB in the record before it calls doJob. While the job runs, the engine's
 * messages come in through reportCB, which passes them to report and answers abort polls. Clients
 * watch isDone and meanwhile read the locked snapshot or the atomic counters.
 */
#include "API/job_thread.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include "API/job_error_info.h"
#include "API/lxh_api.h"
#include "OBJECTS/debug_log.h"

namespace {

std::atomic<int32_t> gRunningWorkers{0};

// Live workers: untyped data is looked up here before it is read as one.
std::mutex gLiveLock;
std::unordered_set<const void*>& liveWorkers() {
  // Never freed, so the set is still there for a worker that is destroyed while the process exits.
  static auto* live = new std::unordered_set<const void*>;
  return *live;
}
std::function<void()> gStartHook;

constexpr const char* kStillRunning = "GetErrors called while thread still running";

}  // namespace

CJobThread::CJobThread() {
  std::lock_guard<std::mutex> hold(gLiveLock);
  liveWorkers().insert(this);
}

CJobThread::~CJobThread() {
  // Destroying a joinable std::thread ends the process, so the join is needed. It only waits:
  // without an earlier abort the job runs to its end.
  if (thread_.joinable()) thread_.join();
  tag_ = 0;
  std::lock_guard<std::mutex> hold(gLiveLock);
  liveWorkers().erase(this);
}

CJobThread* CJobThread::fromData(void* data) {
  {
    std::lock_guard<std::mutex> hold(gLiveLock);
    // Compares addresses only; the tag is read after the address is known to be a live worker's.
    if (!data || liveWorkers().count(data) == 0) return nullptr;
  }
  auto* worker = static_cast<CJobThread*>(data);
  return worker->tag_ == kTag ? worker : nullptr;
}

bool CJobThread::start() {
  try {
    thread_ = std::thread(&CJobThread::startCB, this);
  } catch (const std::system_error&) {
    debugLog("Unable to start the job thread");
    return false;
  }
  return true;
}

void CJobThread::abort(int32_t value) {
  // startCB leaves abort_ as it is, so a request made before the thread begins still counts at the
  // first poll.
  if (!isDone()) abort_.store(value, std::memory_order_release);
}

void CJobThread::startCB(void* worker) {
  CJobThread* self = fromData(worker);
  if (!self) return;
  // Set on the new thread: just after start returns, a worker can be neither running nor done, so
  // wait on isDone.
  self->running_.store(1, std::memory_order_release);
  self->done_.store(0, std::memory_order_release);
  ++gRunningWorkers;
  if (self->record_) {
    // Both fields must be in place before doJob, whose first message may come at once. The data
    // has to be the CJobThread address itself, as that is what fromData looks up.
    self->record_->pReportCallBack = &CJobThread::reportCB;
    self->record_->pReportData = self;
  }
  if (gStartHook) gStartHook();
  self->result_ = self->doJob();
  // Lowered before done_ is set, so a client that sees the worker done no longer finds it counted.
  --gRunningWorkers;
  self->running_.store(0, std::memory_order_release);
  self->done_.store(1, std::memory_order_release);
}

int32_t CJobThread::reportCB(void* data, ReportMessage* message) {
  CJobThread* self = fromData(data);
  if (!self || !message) return 0;
  self->report(*message);
  const int32_t flag = self->abortFlag();
  // Only an abort poll gets the flag. With abort_ at -2, a 3008 message is answered 0 and the next
  // 1001 is answered -2.
  if (message->code == lxhReportAbortQuery && flag != 0) {
    message->answer = flag;
    return flag;
  }
  message->answer = 0;
  return 0;
}

int32_t CJobThread::runningWorkers() { return gRunningWorkers.load(); }

void CJobThread::setStartHook(std::function<void()> hook) { gStartHook = std::move(hook); }

// ---- IndexStatusSnapshot

IndexStatusSnapshot::IndexStatusSnapshot() {
  std::memset(static_cast<void*>(&info_), 0, sizeof info_);
  std::memset(texts_, 0, sizeof texts_);
  bindTexts();
}

void IndexStatusSnapshot::bindTexts() {
  // One by one: the record is packed.
  info_.indexName = texts_[0];
  info_.indexPath = texts_[1];
  info_.indexRoot = texts_[2];
  info_.fileName = texts_[3];
  info_.fileLocation = texts_[4];
  info_.fileType = texts_[5];
  info_.additionalInfo = texts_[6];
}

void IndexStatusSnapshot::copyFrom(const IndexProgressInfo& progress) {
  const char* given[] = {progress.indexName, progress.indexPath, progress.indexRoot,     progress.fileName,
                         progress.fileLocation, progress.fileType, progress.additionalInfo};
  for (int i = 0; i < 7; ++i) {
    if (given[i] == texts_[i]) continue;  // copying a snapshot into itself
    std::snprintf(texts_[i], kTextSize, "%s", given[i] ? given[i] : "");
  }
  // Saved around the memcpy, so the field keeps the zero from the constructor. The memcpy also
  // brings in the source's text pointers, which is why bindTexts must run after it.
  const int32_t wordCount = info_.fileWordCount;
  std::memcpy(static_cast<void*>(&info_), &progress, sizeof info_);
  info_.fileWordCount = wordCount;
  bindTexts();
}

// ---- CIndexJobThread

bool CIndexJobThread::setJob(const VbIndexJob& vb) {
  if (!toEngineIndexJob(vb, engine_)) return false;
  // Needed before start: with a null record_, startCB installs no callback. The cast relies on the
  // job record beginning with the header's fields.
  record_ = reinterpret_cast<lxhJobHeader*>(&engine_.job);
  return true;
}

void CIndexJobThread::snapshot(IndexStatusSnapshot& out) {
  std::lock_guard<std::mutex> hold(lock_);
  out = snapshot_;
}

int16_t CIndexJobThread::doJob() {
  int16_t result = -1;
  lxhsDoIndexJob(&engine_.job, &result);
  return result;
}

void CIndexJobThread::report(const ReportMessage& message) {
  // Index messages carry the job's progress record.
  if (message.code < 3000 || message.code >= 4000 || message.word4 == 0) return;
  // The client's snapshot call may copy from snapshot_ at this moment. The message's word4 holds
  // the record's address as a number.
  std::lock_guard<std::mutex> hold(lock_);
  snapshot_.copyFrom(*reinterpret_cast<const IndexProgressInfo*>(message.word4));
}

// ---- CSearchJobThread

bool CSearchJobThread::setJob(VbSearchJob& vb) {
  if (!toEngineSearchJob(vb, engine_)) return false;
  record_ = reinterpret_cast<lxhJobHeader*>(&engine_.job);
  return true;
}

int16_t CSearchJobThread::doJob() { return static_cast<int16_t>(runEngineSearch(engine_.job, results_)); }

void CSearchJobThread::report(const ReportMessage& message) {
  if (message.code != lxhReportFound) return;
  // One message stands for one file: two messages with word1 3 and 5 give 8 hits in 2 files. The
  // counters move separately, so a reader may see the hits before the file.
  hits_.fetch_add(static_cast<int32_t>(message.word1), std::memory_order_release);
  files_.fetch_add(1, std::memory_order_release);
}

namespace lx {

void waitForWorker(CJobThread* worker) {
  if (!worker || worker->isDone()) return;
  // The worker must have been started, since only startCB sets done_ and the loop has no time
  // limit.
  worker->abort(kAbortKeep);
  while (!worker->isDone()) {
    debugLog("Waiting for the job thread to stop");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

IDispatch* jobErrors(const CJobThread* worker, const lxhErrorHandler& errors) {
  if (worker && !worker->isDone()) {
    lxhErrorHandler running(1, 256);
    running.addMessage(-1, kStillRunning, nullptr, nullptr);
    return newJobErrorInfo(running);
  }
  return newJobErrorInfo(errors);
}

}  // namespace lx
