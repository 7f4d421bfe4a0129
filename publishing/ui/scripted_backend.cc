/*
 * Plays dialogs from a queue of scripted steps and runs posted tasks on the thread that loops or
 * waits. For a dialog, answerInstead takes the next step and either gives a result at once or
 * leaves a script in script_, which showModal then plays on the model. Tasks and the quit state
 * cross threads under mutex_, and wake_ signals their arrival. Departures from the script are
 * collected as faults while the run goes on.
 */
#include "publishing/ui/scripted_backend.h"

#include <utility>

namespace ui {

ScriptedBackend::ScriptedBackend() = default;

ScriptedBackend::~ScriptedBackend() = default;

void ScriptedBackend::expectDialog(int32_t templateId, DialogScript script) {
  steps_.push_back({templateId, std::move(script), nullptr});
}

void ScriptedBackend::answerDialog(int32_t templateId, DialogAnswer answer) {
  steps_.push_back({templateId, nullptr, std::move(answer)});
}

void ScriptedBackend::answerDialog(int32_t templateId, int32_t result) {
  answerDialog(templateId, [result](DialogModel&) { return result; });
}

void ScriptedBackend::answerBox(int32_t button) { boxAnswers_.push_back(button); }

void ScriptedBackend::answerFileDialog(FileDialogResult result) { fileAnswers_.push_back(std::move(result)); }

// Steps still queued are added to a copy, so the call changes nothing; made before the last
// scripted dialog, it reports the pending ones too.
std::vector<std::string> ScriptedBackend::faults() const {
  std::vector<std::string> all = faults_;
  for (const Step& step : steps_)
    all.push_back("dialog " + std::to_string(step.templateId) + " was scripted but never shown");
  return all;
}

void ScriptedBackend::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool ScriptedBackend::runPosted() {
  bool ran = false;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs without the lock, since a task may itself call post or quit, which take the same mutex.
    // What it posts is run in this same call.
    task();
    ran = true;
  }
}

bool ScriptedBackend::waitForTask() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is tested before sleeping as well, so a task or quit that came earlier is not
  // missed.
  return wake_.wait_for(lock, idleLimit_, [this] { return !tasks_.empty() || quit_; });
}

void ScriptedBackend::pumpUntil(const std::function<bool()>& done) {
  // The condition may turn true in another thread without a task (a worker
  // that ends), so it is looked at again every few milliseconds.
  const auto poll = std::chrono::milliseconds(5);
  auto idle = std::chrono::milliseconds(0);
  while (!done()) {
    if (runPosted()) {
      idle = std::chrono::milliseconds(0);
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Only a wait that times out counts as idle: with a limit of 20 ms, four empty waits in a row
    // give up. A task that arrives is run in the next round, which resets the count.
    if (!wake_.wait_for(lock, poll, [this] { return !tasks_.empty(); })) idle += poll;
    if (idle >= idleLimit_) {
      faults_.push_back("waited with nothing to do until the idle limit");
      return;
    }
  }
}

int32_t ScriptedBackend::runLoop() {
  for (;;) {
    runPosted();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      // Quitting waits for the queue to drain, so tasks posted before the quit still run. Clearing
      // quit_ lets the loop be run again.
      if (quit_ && tasks_.empty()) {
        quit_ = false;
        return exitCode_;
      }
    }
    if (!waitForTask()) {
      faults_.push_back("the main loop had nothing to do until the idle limit");
      return -1;
    }
  }
}

void ScriptedBackend::quit(int32_t code) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    quit_ = true;
    exitCode_ = code;
  }
  wake_.notify_all();
}

bool ScriptedBackend::answerInstead(DialogModel& model, int32_t* result) {
  dialogs_.push_back(model.templateId());
  // A step that does not match stays queued, so faults() later reports both the surprise and the
  // unused step.
  if (steps_.empty() || steps_.front().templateId != model.templateId()) {
    faults_.push_back("dialog " + std::to_string(model.templateId()) + " was not expected" +
                      (steps_.empty() ? "" : " (next: " + std::to_string(steps_.front().templateId) + ")"));
    *result = kIdCancel;
    return true;
  }
  Step step = std::move(steps_.front());
  steps_.pop_front();
  if (step.answer) {
    *result = step.answer(model);
    return true;
  }
  script_ = std::move(step.script);
  return false;
}

void ScriptedBackend::showModal(DialogModel& model) {
  // Taken out of the member before it runs, because a script that opens another dialog makes
  // answerInstead store a new one there.
  DialogScript script = std::move(script_);
  script_ = nullptr;
  if (script) script(model);
  pumpUntil([&model] { return model.ended(); });
  if (!model.ended()) {
    faults_.push_back("dialog " + std::to_string(model.templateId()) + " did not end");
    // Forces an end, so that the model is not left running after the fault.
    model.EndDialog(kIdCancel);
  }
}

int32_t ScriptedBackend::showMessageBox(const MessageBoxRequest& request) {
  boxes_.push_back(request);
  if (boxAnswers_.empty()) return lx::defaultMessageBoxButton(request.style);
  int32_t button = boxAnswers_.front();
  boxAnswers_.pop_front();
  return button;
}

FileDialogResult ScriptedBackend::showFileDialog(const FileDialogRequest& request) {
  fileDialogs_.push_back(request);
  if (fileAnswers_.empty()) return {};
  FileDialogResult result = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return result;
}

}  // namespace ui
