/*
 * Counts how often the stop check asks its callback, and checks that a stop lasts and that the
 * time limit works without a callback.
 */
#include "OBJECTS/abort_checker.h"

#include <gtest/gtest.h>

namespace {

struct Asker {
  int calls = 0;
  // calls is raised before the comparison and so starts at 1; -1 is never reached.
  int stopAt = -1;  // call number that answers stop
  static int ask(void* data) {
    auto* a = static_cast<Asker*>(data);
    return ++a->calls == a->stopAt ? -1 : 0;
  }
};

TEST(AbortChecker, AsksTheCallbackOnEveryIntervalPlusFirstCall) {
  Asker asker;
  AbortChecker c(&Asker::ask, &asker, 100);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(c.checkAbort(), 0);
  EXPECT_EQ(asker.calls, 0);
  EXPECT_EQ(c.checkAbort(), 0);  // the 101st call polls
  EXPECT_EQ(asker.calls, 1);
  // The poll set callCount back to 0, so 100 calls pass quietly and the 101st asks again.
  for (int i = 0; i < 101; ++i) c.checkAbort();
  EXPECT_EQ(asker.calls, 2);
}

TEST(AbortChecker, AStopStaysRecordedWithoutAskingAgain) {
  Asker asker;
  asker.stopAt = 1;
  // With an interval of 2 the third call is the first to poll.
  AbortChecker c(&Asker::ask, &asker, 2);
  EXPECT_EQ(c.checkAbort(), 0);
  EXPECT_EQ(c.checkAbort(), 0);
  EXPECT_EQ(c.checkAbort(), 1);
  EXPECT_EQ(c.answer, -1);
  EXPECT_EQ(c.checkAbort(), 1);
  EXPECT_EQ(c.checkAbort(), 1);
  EXPECT_EQ(c.checkAbort(), 1);
  EXPECT_EQ(asker.calls, 1);
}

TEST(AbortChecker, ForcedPollAndTimeLimit) {
  Asker asker;
  AbortChecker c(&Asker::ask, &asker, 100);
  c.callCount = c.pollInterval;
  EXPECT_EQ(c.checkAbort(), 0);
  EXPECT_EQ(asker.calls, 1);

  // An interval of 0 makes every call poll until a stop is recorded.
  AbortChecker noCallback(nullptr, nullptr, 0);
  EXPECT_EQ(noCallback.checkAbort(), 0);
  noCallback.setTimeLimit(1);
  noCallback.startTime -= 5;  // the limit ran out long ago
  EXPECT_EQ(noCallback.checkAbort(), 1);
  EXPECT_EQ(noCallback.timedOut, 1);
  // Drops the recorded time-out and, being 0, sets no new limit.
  noCallback.setTimeLimit(0);
  EXPECT_EQ(noCallback.checkAbort(), 0);
}

}  // namespace
