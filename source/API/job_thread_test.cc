/*
 * Tests the worker base class on a real thread, with a scripted job in the engine's place, and the
 * progress snapshot by itself. ScriptedWorker sends its codes through the callback that startCB
 * put into its header, so messages take the same path through reportCB and report as an engine
 * job's. The worker thread writes plain vectors, which the test reads only after waitDone has seen
 * the done flag.
 */
#include "API/job_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A worker whose job sends the messages it is given, as the engine would,
// and keeps each answer.
class ScriptedWorker final : public CJobThread {
 public:
  explicit ScriptedWorker(std::vector<int32_t> codes) : codes_(std::move(codes)) {
    // startCB fills in the callback only through record_; without this line doJob would call a
    // null pointer.
    record_ = &header_;
  }
  std::vector<int32_t> answers, reported;

 protected:
  int16_t doJob() override {
    for (int32_t code : codes_) {
      ReportMessage m(code);
      const int32_t r = header_.pReportCallBack(header_.pReportData, &m);
      EXPECT_EQ(r, m.answer) << code;
      answers.push_back(r);
    }
    // Differs from the -1 that result_ starts with, so the test can tell that doJob's value was
    // stored.
    return 5;
  }
  void report(const ReportMessage& message) override { reported.push_back(message.code); }

 private:
  std::vector<int32_t> codes_;
  lxhJobHeader header_{};
};

void waitDone(const CJobThread& w) {
  while (!w.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(JobThread, RunsTheJobAndAnswersAbortPollsOnly) {
  struct Case {
    int32_t abort;
    std::vector<int32_t> answers;  // to 1001, 3008, 1001
  };
  // The middle code is a progress message, not a poll, so its answer stays 0 even when a stop was
  // asked for.
  for (const Case& c : {Case{0, {0, 0, 0}}, Case{-1, {-1, 0, -1}}, Case{-2, {-2, 0, -2}}}) {
    ScriptedWorker w({lxhReportAbortQuery, lxhReportFileProgress, lxhReportAbortQuery});
    EXPECT_FALSE(w.isDone());
    if (c.abort) w.abort(c.abort);  // before the thread begins
    ASSERT_TRUE(w.start());
    waitDone(w);
    EXPECT_FALSE(w.isRunning());
    EXPECT_EQ(w.result(), 5);
    EXPECT_EQ(w.answers, c.answers) << c.abort;
    EXPECT_EQ(w.reported, (std::vector<int32_t>{lxhReportAbortQuery, lxhReportFileProgress, lxhReportAbortQuery}));
    // Once done, a request to stop is ignored.
    w.abort(kAbortNow);
    EXPECT_EQ(w.abortFlag(), c.abort);
  }
  // Needs no further wait, because startCB lowers the count before it sets done.
  EXPECT_EQ(CJobThread::runningWorkers(), 0);
}

TEST(JobThread, ReportCallbackRefusesWhatIsNoWorker) {
  uint32_t notAWorker[16] = {};
  ReportMessage m(lxhReportAbortQuery);
  // A marker: a refused call must return before it writes the answer, so the 9 has to survive.
  m.answer = 9;
  EXPECT_EQ(CJobThread::reportCB(nullptr, &m), 0);
  EXPECT_EQ(CJobThread::reportCB(notAWorker, &m), 0);
  EXPECT_EQ(m.answer, 9);
  // The thread entry ignores it too.
  CJobThread::startCB(notAWorker);
  for (uint32_t word : notAWorker) EXPECT_EQ(word, 0u);
}

TEST(IndexStatusSnapshotTest, CopiesNumbersAndOwnTextsButNotTheWordCount) {
  IndexProgressInfo p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  // Longer than the 512-byte text buffer, so 511 characters and the terminator are expected back.
  const std::string longName(700, 'n');
  std::string location = "/data/docs";
  p.step = ixStepReadingFiles;
  p.percentDone = 40;
  p.docsInIndex = 12;
  p.KBIndexed = 33;
  // Must not arrive: the snapshot keeps its own count, which is 0 from construction.
  p.fileWordCount = 77;
  // All 16 bits must survive the copy; read back as int16_t they are -1.
  p.filePercentDone = 0xFFFF;
  p.fileName = longName.c_str();
  p.fileLocation = location.c_str();
  // A null text has to come out as an empty string, so readers of the snapshot need no null check.
  p.fileType = nullptr;
  IndexStatusSnapshot s;
  s.copyFrom(p);
  location = "changed";  // the snapshot's texts are its own
  // Fields are read into values: the record is packed.
  const IndexProgressInfo& got = s.info();
  EXPECT_EQ(+got.step, ixStepReadingFiles);
  EXPECT_EQ(+got.percentDone, 40);
  EXPECT_EQ(+got.docsInIndex, 12);
  EXPECT_EQ(+got.KBIndexed, 33);
  EXPECT_EQ(+got.fileWordCount, 0);
  EXPECT_EQ(static_cast<int16_t>(got.filePercentDone), -1);
  EXPECT_EQ(std::string(got.fileName), longName.substr(0, IndexStatusSnapshot::kTextSize - 1));
  EXPECT_EQ(std::string(got.fileLocation), "/data/docs");
  EXPECT_EQ(std::string(got.fileType), "");
  IndexStatusSnapshot copy;
  copy = s;
  EXPECT_EQ(std::string(copy.info().fileLocation), "/data/docs");
  // Equal addresses would mean that the copy still pointed into s, and would dangle once s was
  // gone.
  EXPECT_NE(static_cast<const void*>(copy.info().fileLocation), static_cast<const void*>(got.fileLocation));
  EXPECT_EQ(+copy.info().docsInIndex, 12);
}

}  // namespace
