// The cooperative stop check of a long job. Loops call checkAbort() often;
// only every pollInterval + 1st call asks the job's callback, and a time limit
// can stop the job as well. Once a stop is seen, every later call says stop.
#pragma once

#include <cstdint>

class AbortChecker {
 public:
  using Callback = int (*)(void* data);  // non-zero: stop

  // REQUIRES: interval >= 0. A time limit of 0 or below means none.
  explicit AbortChecker(Callback cb = nullptr, void* data = nullptr, int32_t interval = 100,
                        int32_t timeLimitSeconds = 0);
  virtual ~AbortChecker() = default;

  // 1 when the job is to stop, 0 to go on. Callers that want an immediate
  // poll set callCount = pollInterval first.
  virtual int checkAbort() {
    const int32_t n = callCount++;
    if (timedOut || answer) return 1;
    if (n < pollInterval) return 0;
    return poll();
  }

  // Starts the time limit anew from now.
  void setTimeLimit(int32_t seconds);

  // The poll itself: the callback asked, the time limit looked at.
  int poll() {
    callCount = 0;
    if (callback) answer = callback(callbackData);
    if (timeLimit > 0 && now() - startTime >= timeLimit) timedOut = 1;
    return (timedOut || answer) ? 1 : 0;
  }

  // Calendar seconds.
  static int32_t now();

  Callback callback;     // the job's abort question; may be null
  void* callbackData;    // passed to the callback
  int32_t callCount;     // calls since the last poll
  int32_t pollInterval;  // calls between polls
  int32_t answer;        // last answer of the callback; non-zero: stop
  int32_t timeLimit;     // seconds; 0 or below: none
  int32_t startTime;     // calendar seconds when the limit started
  int32_t timedOut;      // 1 once the limit has run out
};
