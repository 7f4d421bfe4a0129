/*
 * Starts the time limit of a stop check at construction and lets it be started again later.
 */
#include "OBJECTS/abort_checker.h"

#include <ctime>

AbortChecker::AbortChecker(Callback cb, void* data, int32_t interval, int32_t timeLimitSeconds)
    : callback(cb),
      callbackData(data),
      callCount(0),
      pollInterval(interval),
      answer(0),
      timeLimit(timeLimitSeconds),
      startTime(now()),
      timedOut(0) {}

// Only the time-out is withdrawn; a stop answered by the callback stays.
void AbortChecker::setTimeLimit(int32_t seconds) {
  timeLimit = seconds;
  startTime = now();
  timedOut = 0;
}

int32_t AbortChecker::now() { return static_cast<int32_t>(std::time(nullptr)); }
