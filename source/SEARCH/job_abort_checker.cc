/*
 * Carries out the two steps behind the inline stop check: recording a run-out time limit and
 * asking a job's callback whether to stop.
 */
#include "SEARCH/job_abort_checker.h"

#include "API/lxh_error_handler.h"

namespace {
constexpr int32_t kErrorTimeout = 13;
constexpr int32_t kJobPollInterval = 100;
}  // namespace

JobAbortChecker::JobAbortChecker(void* job, PollFn pollFn, lxhErrorHandler* errors, int32_t timeLimitSeconds)
    : AbortChecker(pollFn, job, kJobPollInterval, timeLimitSeconds), errorList(errors), timeoutRecorded(0) {}

// Needs a non-null errorList, which checkAbort tests first; the flag set here keeps later stopped
// calls from adding the message again.
void JobAbortChecker::recordTimeout() {
  errorList->addMessage(kErrorTimeout, "Operation timed out", nullptr, nullptr);
  timeoutRecorded = 1;
}

int lx::pollJobHeader(void* job) {
  auto* header = static_cast<lxhJobHeader*>(job);
  int32_t answer = header->abortState;  // copied: the record is packed
  const int32_t r = askCallbackAbort(header->pReportCallBack, header->pReportData, answer);
  header->abortState = answer;
  return r;
}
