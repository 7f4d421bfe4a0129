/*
 * Tells a long job whether to stop, by asking a callback and by comparing the elapsed whole
 * seconds with a limit.
 */
#include "INDEX/abort_checker.h"

#include <ctime>

AbortChecker::AbortChecker(Callback cb, void* data, int32_t interval, int32_t timeLimitSeconds)
    : callback(cb),
      callbackData(data),
      callCount(0),
      pollInterval(interval),
      answer(0),
      timeLimit(timeLimitSeconds),
      startTime(static_cast<int32_t>(std::time(nullptr))),
      timedOut(0) {}

void AbortChecker::setTimeLimit(int32_t seconds) {
  timeLimit = seconds;
  startTime = static_cast<int32_t>(std::time(nullptr));
  timedOut = 0;
}

int AbortChecker::poll() {
  callCount = 0;
  if (callback) answer = callback(callbackData);
  // A limit of 0 or less never expires; poll() leaves timedOut set until setTimeLimit() clears it.
  if (timeLimit > 0 && static_cast<int32_t>(std::time(nullptr)) - startTime >= timeLimit)
    timedOut = 1;
  return (timedOut || answer) ? 1 : 0;
}
