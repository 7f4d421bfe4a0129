/*
 * Drives a dialog model through its user-side and program-side calls and checks which handlers
 * run, in what order, and what state is left. A recording subclass logs handler calls, and passes
 * commands on to the base so that its own handling still takes place. A counting view covers the
 * other direction, what the model reports outward. Each test builds a fresh model, so the logs
 * start empty.
 */
#include "publishing/ui/dialog_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records the handlers called, in order.
class Recorder : public ui::DialogModel {
 public:
  // Only ids 10 to 12 exclude one another; a check on another id, such as 40 below, stays
  // independent.
  Recorder() : DialogModel(100) { addRadioGroup({10, 11, 12}); }
  std::vector<std::string> calls;

  void OnCommand(int32_t id) override {
    // Logged before the base runs, so a handler that the base calls appears after its command.
    calls.push_back("command " + std::to_string(id));
    DialogModel::OnCommand(id);
  }
  void OnChange(int32_t id) override { calls.push_back("change " + std::to_string(id)); }
  void OnSetFocus(int32_t id) override { calls.push_back("set focus " + std::to_string(id)); }
  void OnKillFocus(int32_t id) override { calls.push_back("kill focus " + std::to_string(id)); }
  void OnOK() override {
    calls.push_back("ok");
    if (text(20).empty()) return;  // kept open, as a validation does
    DialogModel::OnOK();
  }
};

// Counts what a view is told.
class CountingView : public ui::DialogView {
 public:
  std::vector<int32_t> changed;
  int captions = 0;
  void controlChanged(int32_t id) override { changed.push_back(id); }
  void captionChanged() override { ++captions; }
  void focusChanged(int32_t) override {}
};

TEST(DialogModel, UserActionsMoveTheFocusAndReachTheHandlers) {
  Recorder m;
  m.userTypes(20, u"hello");
  m.userTypes(20, u"hello again");  // the focus stays: no second set-focus
  m.userClicks(30);
  m.userChecks(11, true);
  // The old control loses the focus before the new one gains it, and both come before the command:
  // clicking 30 while 20 is focused gives kill 20, set 30, command 30. The first typing has no
  // kill focus, as nothing held the focus yet.
  EXPECT_EQ(m.calls,
            (std::vector<std::string>{"set focus 20", "change 20", "change 20", "kill focus 20", "set focus 30",
                                      "command 30", "kill focus 30", "set focus 11", "command 11"}));
  EXPECT_EQ(m.text(20), u"hello again");
  EXPECT_EQ(m.focus(), 11);
}

TEST(DialogModel, RadioGroupsKeepOneCheckedAndDisabledControlsTakeNoInput) {
  Recorder m;
  m.userChecks(10, true);
  m.userChecks(12, true);
  EXPECT_FALSE(m.checked(10));
  EXPECT_FALSE(m.checked(11));
  EXPECT_TRUE(m.checked(12));
  m.setChecked(40, true);  // not in a group: others untouched
  m.checkRadio(11);
  EXPECT_TRUE(m.checked(40));
  EXPECT_TRUE(m.checked(11));
  EXPECT_FALSE(m.checked(12));

  m.enable(20, false);
  // The radio checks above have logged calls too, so the log is emptied to show that the disabled
  // control adds none.
  m.calls.clear();
  m.userTypes(20, u"typed");
  m.userClicks(20);
  EXPECT_TRUE(m.calls.empty());
  EXPECT_EQ(m.text(20), u"");
}

TEST(DialogModel, OkEndsOnlyWhenTheHandlerSaysSoAndEndingIsFinal) {
  Recorder m;
  // Text 20 is still empty here, so the recorder's OnOK returns before reaching the base.
  m.userClicks(ui::kIdOk);
  EXPECT_FALSE(m.ended());
  m.setText(20, u"filled");
  m.userClicks(ui::kIdOk);
  ASSERT_TRUE(m.ended());
  EXPECT_EQ(m.result(), ui::kIdOk);
  m.EndDialog(ui::kIdCancel);   // a later end changes nothing
  m.userClicks(ui::kIdCancel);  // nor does a click on an ended dialog
  EXPECT_EQ(m.result(), ui::kIdOk);
}

TEST(DialogModel, TheViewHearsOfProgramChangesAndListsKeepValidSelections) {
  Recorder m;
  CountingView view;
  m.setView(&view);
  m.setText(1, u"a");
  m.enable(2, false);
  m.setItems(3, {u"x", u"y"});
  m.setSelection(3, 1);
  m.setCaption(u"Caption");
  // Control 3 appears twice because setting its items and setting its selection each notify; the
  // caption has a callback of its own.
  EXPECT_EQ(view.changed, (std::vector<int32_t>{1, 2, 3, 3}));
  EXPECT_EQ(view.captions, 1);
  EXPECT_EQ(m.selection(3), 1);
  // With one entry only index 0 is valid, so the old selection 1 falls back to -1, meaning none.
  m.setItems(3, {u"only"});  // the selection is past the new entries
  EXPECT_EQ(m.selection(3), -1);
  m.setSelection(3, 5);
  EXPECT_EQ(m.selection(3), -1);
  // The view is declared after the model and so destroyed first; detaching it keeps the model from
  // holding a dangling pointer.
  m.setView(nullptr);
}

}  // namespace
