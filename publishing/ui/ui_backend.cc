/*
 * Moves requests for dialogs, message boxes and file dialogs onto the thread that built the
 * backend and holds the caller until the answer is there. The public calls wrap the show functions
 * of a derived backend in callAndWait, whose task writes the answer into a local of the caller. A
 * request from a worker therefore needs the user-interface thread to be running posted tasks
 * meanwhile.
 */
#include "publishing/ui/ui_backend.h"

#include <future>

#include "platform/unicode_text.h"

namespace ui {

UiBackend::UiBackend() : uiThread_(std::this_thread::get_id()) {}

UiBackend::~UiBackend() {
  if (isSink_) lx::setMessageBoxSink(previousSink_);
}

bool UiBackend::onUiThread() const { return std::this_thread::get_id() == uiThread_; }

void UiBackend::callAndWait(const std::function<void()>& task) {
  // Posting and then waiting here would block the very thread that has to run the task.
  if (onUiThread()) {
    task();
    return;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  post([&task, &done] {
    task();
    done.set_value();
  });
  finished.wait();
}

int32_t UiBackend::runModalHere(DialogModel& model) {
  int32_t result = 0;
  // A dialog answered this way is never attached and its OnInitDialog never runs.
  if (answerInstead(model, &result)) return result;
  model.attach(this);
  model.OnInitDialog();
  if (!model.ended()) showModal(model);
  model.attach(nullptr);
  return model.result();
}

int32_t UiBackend::runModal(DialogModel& model) {
  int32_t result = 0;
  callAndWait([&] { result = runModalHere(model); });
  return result;
}

int32_t UiBackend::messageBox(const MessageBoxRequest& request) {
  int32_t button = 0;
  callAndWait([&] { button = showMessageBox(request); });
  return button;
}

FileDialogResult UiBackend::fileDialog(const FileDialogRequest& request) {
  FileDialogResult result;
  callAndWait([&] { result = showFileDialog(request); });
  return result;
}

void UiBackend::becomeMessageBoxSink() {
  lx::MessageBoxSink previous =
      lx::setMessageBoxSink([this](const std::string& text, const std::string& caption, uint32_t style) {
        return messageBox({lx::utf8ToUtf16(text), lx::utf8ToUtf16(caption), style});
      });
  // On a second call the sink replaced is this backend's own, so only the first one is kept for
  // the destructor to put back.
  if (!isSink_) previousSink_ = std::move(previous);
  isSink_ = true;
}

std::vector<std::pair<std::u16string, std::u16string>> UiBackend::filterPairs(const std::u16string& filter) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = filter.find(u'|', start);
    if (bar == std::u16string::npos) {
      if (start < filter.size()) parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  // "A|*.a||" splits into "A", "*.a" and "", which makes one pair; a last part without a partner
  // is dropped.
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;  // the closing "||"
    pairs.emplace_back(parts[i], parts[i + 1]);
  }
  return pairs;
}

}  // namespace ui
