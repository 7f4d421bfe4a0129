// A backend without windows for tests: dialogs go as a test's script says,
// boxes and file dialogs are answered from queues, and everything shown is
// recorded. Posted tasks run in the thread that runs the loop or waits in
// pumpUntil, as in a real backend. Whatever went other than scripted is
// kept in faults(), so a test can check that the run went as planned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "publishing/ui/ui_backend.h"

namespace ui {

class ScriptedBackend : public UiBackend {
 public:
  // Acts as the user on a model that has been initialised (userTypes,
  // userClicks ...). The model must end by the time the script returns, or
  // through messages posted to it since (a worker's).
  using DialogScript = std::function<void(DialogModel&)>;
  // Stands in for a dialog whose own behaviour is tested elsewhere: called
  // instead of running the model; answers the dialog's result.
  using DialogAnswer = std::function<int32_t(DialogModel&)>;

  ScriptedBackend();
  ~ScriptedBackend() override;

  // The next dialog must be of templateId.
  void expectDialog(int32_t templateId, DialogScript script);
  void answerDialog(int32_t templateId, DialogAnswer answer);
  void answerDialog(int32_t templateId, int32_t result);

  // Boxes take the queued answers in turn, then the style's default button.
  void answerBox(int32_t button);
  void answerFileDialog(FileDialogResult result);

  // How long the loop or pumpUntil may wait with nothing to do before it
  // gives up with a fault (a run that would hang).
  void setIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }

  const std::vector<MessageBoxRequest>& boxes() const { return boxes_; }
  const std::vector<int32_t>& dialogsShown() const { return dialogs_; }
  const std::vector<FileDialogRequest>& fileDialogs() const { return fileDialogs_; }
  // Dialogs nobody expected, scripts never used, models left running.
  std::vector<std::string> faults() const;

  void post(std::function<void()> task) override;
  void pumpUntil(const std::function<bool()>& done) override;
  int32_t runLoop() override;
  void quit(int32_t code) override;

 protected:
  void showModal(DialogModel& model) override;
  int32_t showMessageBox(const MessageBoxRequest& request) override;
  FileDialogResult showFileDialog(const FileDialogRequest& request) override;
  bool answerInstead(DialogModel& model, int32_t* result) override;

 private:
  struct Step {
    int32_t templateId;
    DialogScript script;  // one of the two
    DialogAnswer answer;
  };
  // Runs the tasks posted so far; false when there were none.
  bool runPosted();
  // Waits for a task; false when none came within the idle limit.
  bool waitForTask();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  bool quit_ = false;                        // guarded by mutex_
  int32_t exitCode_ = 0;                     // guarded by mutex_

  std::deque<Step> steps_;  // user-interface thread only, from here on
  DialogScript script_;     // of the dialog being initialised
  std::deque<int32_t> boxAnswers_;
  std::deque<FileDialogResult> fileAnswers_;
  std::vector<MessageBoxRequest> boxes_;
  std::vector<int32_t> dialogs_;
  std::vector<FileDialogRequest> fileDialogs_;
  std::vector<std::string> faults_;
  std::chrono::milliseconds idleLimit_{std::chrono::seconds(60)};
};

}  // namespace ui
