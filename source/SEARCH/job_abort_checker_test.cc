/*
 * Drives the stop check with a counting report callback and a search job on the stack, and checks
 * when it polls, what it answers and what it leaves in the job and the error list. Calls are
 * counted to show the interval: 100 answer without a poll and the next one polls. Tests that need
 * no counting set callCount to the interval so that the next call polls, and move startTime back
 * instead of sleeping.
 */
#include "SEARCH/job_abort_checker.h"

#include <gtest/gtest.h>

#include <ctime>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"

namespace {

struct Caller {
  int32_t answer = 0;  // what the report callback answers to 1001
  int32_t polls = 0;   // 1001 messages seen
  int32_t otherCodes = 0;
};

// A message that is not a plain 1001 goes to otherCodes and gets 0, so it can neither pass for a
// poll nor stop the job.
int32_t reportCallback(void* data, ReportMessage* message) {
  auto* caller = static_cast<Caller*>(data);
  if (message->code != lxhReportAbortQuery || message->word1 || message->word2 || message->word3 || message->word4) {
    ++caller->otherCodes;
    return 0;
  }
  ++caller->polls;
  return caller->answer;
}

// The poll every engine job installs: ask the callback with 1001, keep the
// answer in abortState; without a callback answer what is kept.
int pollJob(void* job) {
  // The cast is to the search job, so this function may only be given an lxhSearchJob.
  auto* header = static_cast<lxhSearchJob*>(job);
  if (!header->pReportCallBack) return header->abortState;
  ReportMessage message(lxhReportAbortQuery);
  header->abortState = header->pReportCallBack(header->pReportData, &message);
  return header->abortState;
}

TEST(JobAbortChecker, WithoutCallbackOrLimitNeverStops) {
  lxhSearchJob job;
  JobAbortChecker checker = JobAbortChecker::forJob(job, pollJob);
  EXPECT_EQ(checker.pollInterval, 100);
  // Enough calls to pass several polls, each answering the job's stored abortState.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(checker.checkAbort(), 0) << i;
}

TEST(JobAbortChecker, CallbackStopIsAskedOnThe101stCallAndKeptInTheJob) {
  Caller caller;
  caller.answer = -2;
  lxhSearchJob job;
  job.pReportCallBack = reportCallback;
  job.pReportData = &caller;
  JobAbortChecker checker = JobAbortChecker::forJob(job, pollJob);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(checker.checkAbort(), 0) << i;
  EXPECT_EQ(caller.polls, 0);
  EXPECT_EQ(checker.checkAbort(), 1);
  EXPECT_EQ(caller.polls, 1);
  EXPECT_EQ(job.abortState, -2);
  // Stopped for good, without asking again.
  caller.answer = 0;
  // The callback would now say go on, and 300 calls span more than two intervals, so a renewed
  // poll would show in the count.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(checker.checkAbort(), 1);
  EXPECT_EQ(caller.polls, 1);
  EXPECT_EQ(caller.otherCodes, 0);
}

TEST(JobAbortChecker, GoOnAnswersPollEvery101Calls) {
  Caller caller;
  lxhSearchJob job;
  job.pReportCallBack = reportCallback;
  job.pReportData = &caller;
  JobAbortChecker checker = JobAbortChecker::forJob(job, pollJob);
  // The counter starts over after a poll that says go on: calls 101, 202 and 303 poll.
  for (int i = 0; i < 303; ++i) ASSERT_EQ(checker.checkAbort(), 0);
  EXPECT_EQ(caller.polls, 3);
}

TEST(JobAbortChecker, ForcedPollAsksAtOnce) {
  Caller caller;
  lxhSearchJob job;
  job.pReportCallBack = reportCallback;
  job.pReportData = &caller;
  JobAbortChecker checker = JobAbortChecker::forJob(job, pollJob);
  checker.callCount = checker.pollInterval;
  EXPECT_EQ(checker.checkAbort(), 0);
  EXPECT_EQ(caller.polls, 1);
  // The previous poll reset the counter, so it has to be raised again to force another.
  checker.callCount = checker.pollInterval;
  caller.answer = -1;
  EXPECT_EQ(checker.checkAbort(), 1);
  EXPECT_EQ(caller.polls, 2);
  EXPECT_EQ(job.abortState, -1);
}

TEST(JobAbortChecker, TimeLimitStopsAtThePollAndIsRecordedOnce) {
  lxhErrorHandler errors(10, 1000);
  lxhSearchJob job;
  job.errorHandler = &errors;
  job.timeoutSeconds = 1;
  JobAbortChecker checker = JobAbortChecker::forJob(job, pollJob);
  EXPECT_EQ(checker.timeLimit, 1);
  // Within the interval nothing is looked at.
  checker.startTime = static_cast<int32_t>(std::time(nullptr)) - 5;
  // The limit of 1 second is already exceeded by about 4, yet the clock is read only with the poll
  // on call 101.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(checker.checkAbort(), 0);
  EXPECT_EQ(int32_t{errors.count}, 0);
  EXPECT_EQ(checker.checkAbort(), 1);
  ASSERT_EQ(int32_t{errors.count}, 1);
  EXPECT_EQ(errors.getCode(0), 13);
  EXPECT_STREQ(errors.getMessage(0), "$E 0013 Operation timed out");
  for (int i = 0; i < 250; ++i) ASSERT_EQ(checker.checkAbort(), 1);
  EXPECT_EQ(int32_t{errors.count}, 1);
  EXPECT_EQ(checker.timeoutRecorded, 1);
}

TEST(JobAbortChecker, TimeLimitWithoutErrorListStillStops) {
  // With no job, poll function or error list, only the clock can stop this checker, and checkAbort
  // must skip the recording.
  JobAbortChecker checker(nullptr, nullptr, nullptr, 2);
  checker.startTime -= 10;
  checker.callCount = checker.pollInterval;
  EXPECT_EQ(checker.checkAbort(), 1);
  EXPECT_EQ(checker.timedOut, 1);
}

TEST(JobAbortChecker, SetTimeoutRestartsTheLimit) {
  lxhErrorHandler errors(10, 1000);
  JobAbortChecker checker(nullptr, nullptr, &errors, 1);
  checker.startTime -= 10;
  checker.callCount = checker.pollInterval;
  EXPECT_EQ(checker.checkAbort(), 1);
  checker.setTimeout(60);
  EXPECT_EQ(checker.timedOut, 0);
  // Without this the call would answer 0 merely for being inside the interval, proving nothing
  // about the new limit.
  checker.callCount = checker.pollInterval;
  EXPECT_EQ(checker.checkAbort(), 0);
  // Still the one message from the first run-out; setTimeout leaves timeoutRecorded set, so a
  // second run-out would add none.
  EXPECT_EQ(int32_t{errors.count}, 1);
}

}  // namespace
