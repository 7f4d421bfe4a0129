#include "OBJECTS/task_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OBJECTS/message_channel.h"

namespace {

// A view the test drives: it reports a stop request when told to.
struct FakeView : StatusView {
  int refreshes = 0;
  int stop = 0;
  int resumes = 0;
  static int deleted;
  ~FakeView() override { ++deleted; }
  void refresh() override { ++refreshes; }
  int stopRequested() override { return stop; }
  void resume() override {
    ++resumes;
    stop = 0;
  }
};
int FakeView::deleted = 0;

FakeView* gLastView = nullptr;
int gReleases = 0;
StatusView* makeFake(StatusHandler*) { return gLastView = new FakeView; }
void releaseFake(StatusHandler*) { ++gReleases; }

struct Questions {
  int asked = 0;
  int answer = 1;
  std::string last;
  static int32_t ask(void* ctx, const char* text) {
    auto* q = static_cast<Questions*>(ctx);
    ++q->asked;
    q->last = text;
    return q->answer;
  }
};

class TaskControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::userChannel().getHandlers(saved_);
    MessageHandlers h = saved_;
    h.question = &Questions::ask;
    h.context = &questions_;
    lx::userChannel().setHandlers(h);
    setGlobalAbortFlag(0);
    FakeView::deleted = 0;
    gReleases = 0;
  }
  void TearDown() override {
    lx::userChannel().setHandlers(saved_);
    setStatusViewHooks(nullptr, nullptr);
    setGlobalAbortFlag(0);
  }
  MessageHandlers saved_;
  Questions questions_;
};

TEST_F(TaskControlTest, DefaultHooksShowNothingAndNeverStop) {
  WaitBox box(WaitBoxSize{60, 4}, 7, "Copy", "WB_SMALL");
  EXPECT_EQ(box.view(), nullptr);
  box.setLine(2, "hello");
  box.setLine(9, "ignored");  // only refreshes
  EXPECT_STREQ(box.box().message[2], "hello");
  EXPECT_EQ(box.checkAbort(), 0);
  EXPECT_EQ(questions_.asked, 0);
  EXPECT_STREQ(box.box().title, "Copy");
  EXPECT_EQ(box.box().size.columns, 60);
}

TEST_F(TaskControlTest, ConfirmedStopIsKeptAndSetsTheGlobalFlag) {
  setStatusViewHooks(&makeFake, &releaseFake);
  {
    WaitBox box(WaitBoxSize{60, 2}, 7, "Copy", "WB_SMALL");
    ASSERT_EQ(box.view(), gLastView);
    FakeView* view = gLastView;
    EXPECT_EQ(box.checkAbort(), 0);  // no request yet
    view->stop = 1;
    EXPECT_EQ(box.checkAbort(), 1);
    EXPECT_EQ(questions_.asked, 1);
    EXPECT_NE(questions_.last.find("0007"), std::string::npos);  // the numbered question
    EXPECT_EQ(globalAbortFlag(), 1);
    EXPECT_EQ(box.checkAbort(), 1);  // asked once only
    EXPECT_EQ(questions_.asked, 1);
    box.setLineFormatted(0, "%d of %d", 3, 9);
    EXPECT_STREQ(box.box().message[0], "3 of 9");
    EXPECT_GE(view->refreshes, 2);
  }
  EXPECT_EQ(FakeView::deleted, 1);
  EXPECT_EQ(gReleases, 1);
}

TEST_F(TaskControlTest, DeclinedStopResumesAndQuestionZeroNeverAsks) {
  setStatusViewHooks(&makeFake, &releaseFake);
  questions_.answer = 0;
  WaitBox box(WaitBoxSize{60, 2}, 7, "Copy", "WB_SMALL");
  gLastView->stop = 1;
  EXPECT_EQ(box.checkAbort(), 0);
  EXPECT_EQ(gLastView->resumes, 1);
  EXPECT_EQ(globalAbortFlag(), 0);

  WaitBox silent(WaitBoxSize{60, 2}, 0, "Quiet", "WB_SMALL");
  gLastView->stop = 1;
  EXPECT_EQ(silent.checkAbort(), 0);
  EXPECT_EQ(questions_.asked, 1);
}

TEST(GenericTask, DescribesTheLinesItShows) {
  struct Lines : StatusLine {
    Lines() : StatusLine(8) {}
    void show() override { shown.push_back(plainText()); }
    std::vector<std::string> shown;
  } line;
  GenericTask task(8, 2, 0, nullptr);
  EXPECT_STREQ(task.title, "");
  std::strcpy(task.message[0], "one");
  std::strcpy(task.message[1], "two");
  std::strcpy(task.message[2], "three");
  task.describe(line);
  EXPECT_EQ(line.shown, (std::vector<std::string>{"one     ", "two     "}));

  std::string longTitle(200, 't');
  GenericTask clipped(8, 9, 0, longTitle.c_str());
  EXPECT_EQ(std::string(clipped.title).size(), 79u);
  EXPECT_EQ(clipped.linesShown, 4);
}

}  // namespace
