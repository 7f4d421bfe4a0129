/*
 * Checks the scripted backend with real threads, and the message box sink and filter splitting of
 * the backend base. The worker dialog is the main fixture: its thread asks through a message box,
 * posts progress and finally posts its result, while the test's thread runs the modal dialog and
 * serves those requests. Other tests use small local models to see whether initialisation or a
 * script ran. Most outcomes are read back from the backend's records, results and faults.
 */
#include "publishing/ui/scripted_backend.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/message_box.h"

namespace {

using ui::DialogModel;
using ui::ScriptedBackend;

constexpr uint32_t kStatus = ui::kWmUser + 1;
constexpr uint32_t kDone = ui::kWmUser + 2;

// A progress dialog: its worker asks a question, reports by posted messages
// and ends the dialog with the answer; Cancel stops the worker and waits for
// it while the user-interface thread keeps serving it.
class WorkerDialog : public DialogModel {
 public:
  explicit WorkerDialog(int32_t steps) : DialogModel(5711), steps_(steps) {}
  ~WorkerDialog() override {
    // Destroying a joinable std::thread terminates the program; after a normal end or a cancel the
    // thread is already joined and this is skipped.
    if (worker_.joinable()) worker_.join();
  }

  void OnInitDialog() override {
    worker_ = std::thread([this] {
      // The worker is held here until the user-interface thread has served the box, so that thread
      // must keep running tasks meanwhile.
      int32_t answer = backend()->messageBox({u"Go on?", u"Worker", lx::MB_YESNO});
      for (int32_t i = 1; i <= steps_ && !cancel_; ++i) PostMessage(kStatus, static_cast<uint64_t>(i));
      if (!cancel_) PostMessage(kDone, answer == lx::IDYES ? ui::kIdOk : ui::kIdCancel);
      // Set as the worker's last act, after its final use of the backend, so finished() means that
      // a join will return promptly.
      doneFlag_ = true;
    });
  }
  void OnMessage(uint32_t message, uint64_t wParam, int64_t) override {
    if (message == kStatus) setText(5718, u"step " + std::u16string(1, static_cast<char16_t>(u'0' + wParam)));
    if (message == kDone) {
      // The worker has only its flag left to set once it has posted kDone, so this join is short.
      // It comes before EndDialog so that the dialog never ends with its thread still running.
      worker_.join();
      EndDialog(static_cast<int32_t>(wParam));
    }
  }
  void OnCancel() override {
    cancel_ = true;
    // Joining straight away would block the very thread the worker's box needs; pumping until
    // finished() lets the worker get past the box and see cancel_.
    backend()->pumpUntil([this] { return finished(); });
    worker_.join();
    EndDialog(ui::kIdCancel);
  }
  bool finished() const { return doneFlag_; }

  std::atomic<bool> cancel_{false};
  std::atomic<bool> doneFlag_{false};

 private:
  int32_t steps_;
  std::thread worker_;
};

TEST(ScriptedBackend, AWorkersQuestionAndMessagesReachTheDialogOnTheUserInterfaceThread) {
  ScriptedBackend ui;
  ui.answerBox(lx::IDYES);
  // An empty script returns at once, and the backend then pumps until the worker's kDone ends the
  // dialog.
  ui.expectDialog(5711, [](DialogModel&) {});  // the user just watches
  WorkerDialog dialog(3);
  EXPECT_EQ(ui.runModal(dialog), ui::kIdOk);
  // Tasks run in posting order, so the three status messages are handled before kDone and the last
  // text remains.
  EXPECT_EQ(dialog.text(5718), u"step 3");
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, u"Go on?");
  EXPECT_TRUE(ui.faults().empty());

  ui.answerBox(lx::IDNO);
  ui.expectDialog(5711, [](DialogModel&) {});
  WorkerDialog refused(1);
  EXPECT_EQ(ui.runModal(refused), ui::kIdCancel);
}

TEST(ScriptedBackend, CancelWhileTheWorkerWaitsForABoxDoesNotDeadlock) {
  ScriptedBackend ui;
  // No box answer is queued, so a box takes its default button; the result is still Cancel,
  // because OnCancel ends the dialog itself.
  ui.expectDialog(5711, [](DialogModel& m) { m.userClicks(ui::kIdCancel); });
  WorkerDialog dialog(1000);
  // The worker's box is posted to this thread; Cancel waits for the worker
  // while serving it, so both end.
  EXPECT_EQ(ui.runModal(dialog), ui::kIdCancel);
  EXPECT_TRUE(ui.faults().empty());
}

TEST(ScriptedBackend, AnsweredDialogsAreNotRunAndSurprisesAreFaults) {
  ScriptedBackend ui;
  bool initialised = false;
  class Probe : public DialogModel {
   public:
    Probe(int32_t id, bool* init) : DialogModel(id), init_(init) {}
    void OnInitDialog() override { *init_ = true; }
    bool* init_;
  };
  // The answer receives the model uninitialised and may fill it in, as a user would have, before
  // giving the result.
  ui.answerDialog(5705, [](DialogModel& m) {
    m.setText(5735, u"Typed title");
    return ui::kIdOk;
  });
  Probe title(5705, &initialised);
  EXPECT_EQ(ui.runModal(title), ui::kIdOk);
  EXPECT_FALSE(initialised);
  EXPECT_EQ(title.text(5735), u"Typed title");

  ui.answerDialog(5712, ui::kIdOk);
  Probe other(5707, &initialised);  // not the one scripted next
  EXPECT_EQ(ui.runModal(other), ui::kIdCancel);
  // Recorded faults come first and unused steps are appended after them, which fixes the order
  // checked below.
  ASSERT_EQ(ui.faults().size(), 2u);  // the surprise, and 5712 never shown
  EXPECT_NE(ui.faults()[0].find("5707"), std::string::npos);
  EXPECT_NE(ui.faults()[1].find("5712"), std::string::npos);
  EXPECT_EQ(ui.dialogsShown(), (std::vector<int32_t>{5705, 5707}));
}

TEST(ScriptedBackend, AModelThatEndsInItsInitialisationIsNeverShown) {
  ScriptedBackend ui;
  class EndsAtOnce : public DialogModel {
   public:
    EndsAtOnce() : DialogModel(5700) {}
    void OnInitDialog() override { EndDialog(ui::kIdCancel); }
  };
  bool scriptRan = false;
  ui.expectDialog(5700, [&](DialogModel&) { scriptRan = true; });
  EndsAtOnce sheet;
  EXPECT_EQ(ui.runModal(sheet), ui::kIdCancel);
  // The step was taken from the queue before initialisation, so it does not count as never shown
  // although its script did not run.
  EXPECT_FALSE(scriptRan);
  EXPECT_TRUE(ui.faults().empty());
}

TEST(ScriptedBackend, TheLoopRunsPostedTasksInOrderUntilQuit) {
  ScriptedBackend ui;
  std::vector<int> order;
  ui.post([&] {
    order.push_back(1);
    // Posted while task 1 runs, so it goes behind task 2, which is already queued because the
    // other thread is joined before the loop starts. Hence 1, 2, 3.
    ui.post([&] {
      order.push_back(3);
      ui.quit(7);
    });
  });
  std::thread other([&] { ui.post([&] { order.push_back(2); }); });
  other.join();
  EXPECT_EQ(ui.runLoop(), 7);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ScriptedBackend, ALoopWithNothingToDoGivesUpAsAFault) {
  ScriptedBackend ui;
  // Replaces the default limit of 60 seconds, which the test would otherwise sit through.
  ui.setIdleLimit(std::chrono::milliseconds(20));
  EXPECT_EQ(ui.runLoop(), -1);
  ASSERT_EQ(ui.faults().size(), 1u);
}

TEST(ScriptedBackend, MessagesPostedToAModelThatIsGoneAreDropped) {
  ScriptedBackend ui;
  int seen = 0;
  class Counter : public DialogModel {
   public:
    explicit Counter(int* seen) : DialogModel(1), seen_(seen) {}
    void OnInitDialog() override {
      PostMessage(kStatus);
      EndDialog(ui::kIdOk);
    }
    void OnMessage(uint32_t, uint64_t, int64_t) override { ++*seen_; }
    int* seen_;
  };
  {
    Counter c(&seen);
    ui.runModal(c);
  }
  ui.post([&] { ui.quit(0); });
  ui.runLoop();
  EXPECT_EQ(seen, 0);
}

TEST(UiBackend, BoxesOfTheWholeProcessGoThroughTheSinkBackend) {
  {
    ScriptedBackend ui;
    ui.becomeMessageBoxSink();
    ui.answerBox(lx::IDNO);
    // The bytes C3 A9 are UTF-8 for U+00E9, so this also checks the conversion to UTF-16 on the
    // way to the backend.
    EXPECT_EQ(lx::showMessageBox("Replace \xc3\xa9?", "Caption", lx::MB_YESNO | lx::MB_ICONQUESTION), lx::IDNO);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, u"Replace \u00e9?");
    EXPECT_EQ(ui.boxes()[0].style, lx::MB_YESNO | lx::MB_ICONQUESTION);
  }
  // Gone with the backend: the default sink answers the default button.
  EXPECT_EQ(lx::showMessageBox("x", "y", lx::MB_YESNO | lx::MB_DEFBUTTON2), lx::IDNO);
}

TEST(UiBackend, FiltersSplitIntoDescriptionsAndPatterns) {
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  // The closing double bar ends the list without adding an empty pair.
  EXPECT_EQ(ui::UiBackend::filterPairs(u"Pages (*.htm;*.html)|*.htm;*.html|All|*||"),
            (Pairs{{u"Pages (*.htm;*.html)", u"*.htm;*.html"}, {u"All", u"*"}}));
  EXPECT_EQ(ui::UiBackend::filterPairs(u"Pictures|*.jpg"), (Pairs{{u"Pictures", u"*.jpg"}}));
  EXPECT_EQ(ui::UiBackend::filterPairs(u""), Pairs{});
  // A description without a pattern yields no pair.
  EXPECT_EQ(ui::UiBackend::filterPairs(u"Lonely"), Pairs{});
}

}  // namespace
