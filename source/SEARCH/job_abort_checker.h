// The stop check of the search-side jobs (search, conversion, reports, hit
// mapping): an AbortChecker whose poll function receives the job record,
// and which records the first run-out of the time limit as error 13,
// "Operation timed out", in the job's error list.
//
// The poll function answers the caller's abort answer (0 go on, -1 or -2
// stop) and keeps it in the job's abortState; checkAbort itself only says
// go on (0) or stop (1).
#pragma once

#include <cstdint>

#include "API/lxh_job_records.h"
#include "OBJECTS/abort_checker.h"

struct lxhErrorHandler;

class JobAbortChecker final : public AbortChecker {
 public:
  using PollFn = int (*)(void* job);  // non-zero: stop

  // Interval 100, counter 0; the limit starts now. errorList and poll may
  // be null.
  JobAbortChecker(void* job, PollFn pollFn, lxhErrorHandler* errorList, int32_t timeLimitSeconds);

  // For any job record with the common header (structSize, callback, data,
  // abortState, errorHandler, timeoutSeconds).
  template <typename Job>
  static JobAbortChecker forJob(Job& job, PollFn pollFn) {
    return JobAbortChecker(&job, pollFn, job.errorHandler, job.timeoutSeconds);
  }

  // Limit := seconds from now; clears the timed-out flag only.
  void setTimeout(int32_t seconds) { setTimeLimit(seconds); }

  // 0 go on, 1 stop. A stop for the time limit is recorded once.
  int checkAbort() override {
    if (AbortChecker::checkAbort() == 0) return 0;
    if (errorList && timedOut && !timeoutRecorded) recordTimeout();
    return 1;
  }

  void* job() const { return callbackData; }

  lxhErrorHandler* errorList;  // the job's errorHandler; may be null
  int32_t timeoutRecorded;     // 1 once error 13 was recorded

 private:
  void recordTimeout();
};

namespace lx {

// The poll function every engine job installs: message 1001 with every
// other word 0 to the job's report callback; the answer is stored and
// returned. Without a callback the stored answer is returned.
inline int32_t askCallbackAbort(lxhReportCallback callback, void* data, int32_t& answer) {
  if (!callback) return answer;
  ReportMessage message(lxhReportAbortQuery);
  answer = callback(data, &message);
  return answer;
}
template <typename Job>
int32_t askCallbackAbort(Job& job) {
  return askCallbackAbort(job.pReportCallBack, job.pReportData, job.abortState);
}

// A JobAbortChecker poll function for any record that begins with the job
// header: message 1001 to its callback, the answer kept in abortState.
int pollJobHeader(void* job);

}  // namespace lx
