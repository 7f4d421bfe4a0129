// The backend of the program: Qt Widgets. It keeps a QApplication without a
// visible window; posted tasks and commands run in its event loop, message
// boxes are QMessageBox, file dialogs QFileDialog. A running dialog model
// is shown in a window built from its template and served by the event
// loop until it ends. Qt stays behind this header.
#pragma once

#include <memory>

#include "publishing/ui/ui_backend.h"

namespace ui {

class QtBackend : public UiBackend {
 public:
  // argc and argv go to the QApplication, which takes its own options out.
  QtBackend(int& argc, char** argv);
  ~QtBackend() override;

  void post(std::function<void()> task) override;
  void pumpUntil(const std::function<bool()>& done) override;
  int32_t runLoop() override;
  void quit(int32_t code) override;

 protected:
  void showModal(DialogModel& model) override;
  int32_t showMessageBox(const MessageBoxRequest& request) override;
  FileDialogResult showFileDialog(const FileDialogRequest& request) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
