// What the program asks of a window system: run a dialog model modally,
// show a message box or a file dialog, run tasks on the user-interface
// thread, and run the main loop. The thread that makes the backend is the
// user-interface thread; a worker thread that asks for a dialog, a box or a
// file dialog waits while the user-interface thread shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "publishing/ui/dialog_model.h"

namespace ui {

struct MessageBoxRequest {
  std::u16string text;
  std::u16string caption;
  uint32_t style = 0;  // lx::MB_ buttons, icon and default button
};

struct FileDialogRequest {
  enum class Kind { OpenFile, OpenFiles, Folder };
  Kind kind = Kind::OpenFile;
  std::u16string title;
  // Pairs of description and patterns, each ended by '|', the list by
  // another: "Pages (*.htm;*.html)|*.htm;*.html||".
  std::u16string filter;
  std::u16string initial;  // folder or file to start at; may be empty
  bool mustExist = true;
};

struct FileDialogResult {
  bool ok = false;                    // false: cancelled
  std::vector<std::u16string> paths;  // one, or several for OpenFiles
};

class UiBackend {
 public:
  UiBackend();
  virtual ~UiBackend();
  UiBackend(const UiBackend&) = delete;
  UiBackend& operator=(const UiBackend&) = delete;

  // Runs the model until it ends and answers its result: OnInitDialog, then
  // the user's actions and posted messages. A model that ends in
  // OnInitDialog is never shown.
  int32_t runModal(DialogModel& model);
  // Answers the button pressed.
  int32_t messageBox(const MessageBoxRequest& request);
  FileDialogResult fileDialog(const FileDialogRequest& request);

  // Any thread: task runs later on the user-interface thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs task on the user-interface thread and waits until it has run (at
  // once when called there).
  void callAndWait(const std::function<void()>& task);
  // User-interface thread: runs posted tasks and the user's actions until
  // done() is true; a way to wait for a worker that may still ask for a box.
  virtual void pumpUntil(const std::function<bool()>& done) = 0;

  // The main loop: runs until quit, answering quit's code.
  virtual int32_t runLoop() = 0;
  virtual void quit(int32_t code) = 0;

  bool onUiThread() const;

  // Makes this backend the sink of every message box of the process
  // (platform/message_box.h) until it is destroyed.
  void becomeMessageBoxSink();

  // The description and pattern pairs of a request's filter.
  static std::vector<std::pair<std::u16string, std::u16string>> filterPairs(const std::u16string& filter);

 protected:
  // User-interface thread. The model is running and has not ended; return
  // once it has.
  virtual void showModal(DialogModel& model) = 0;
  virtual int32_t showMessageBox(const MessageBoxRequest& request) = 0;
  virtual FileDialogResult showFileDialog(const FileDialogRequest& request) = 0;
  // A backend may answer a dialog without running it (tests); true when it
  // did, with the result.
  virtual bool answerInstead(DialogModel&, int32_t*) { return false; }

 private:
  int32_t runModalHere(DialogModel& model);

  std::thread::id uiThread_;
  bool isSink_ = false;              // installed as the message-box sink
  lx::MessageBoxSink previousSink_;  // put back when destroyed
};

}  // namespace ui
