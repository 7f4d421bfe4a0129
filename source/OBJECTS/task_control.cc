#include "OBJECTS/task_control.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "OBJECTS/message_channel.h"

namespace {

StatusView* noView(StatusHandler*) { return nullptr; }
void noRelease(StatusHandler*) {}

std::atomic<StatusViewFactory> gFactory{&noView};
std::atomic<StatusViewRelease> gRelease{&noRelease};
std::atomic<int> gAbort{0};

void copyCut(char* dst, const char* src, size_t size) {
  size_t n = src ? std::min(std::strlen(src), size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

void setStatusViewHooks(StatusViewFactory factory, StatusViewRelease release) {
  gFactory = factory ? factory : &noView;
  gRelease = release ? release : &noRelease;
}

int globalAbortFlag() { return gAbort; }
void setGlobalAbortFlag(int value) { gAbort = value; }

TaskControl::TaskControl(const WaitBoxSize& boxSize, int32_t question, const char* text) : stopQuestion(question) {
  size.assign(boxSize);
  copyCut(title, text, sizeof title);
}

void TaskControl::update() {
  if (view) view->refresh();
}

int TaskControl::checkAbort() {
  if (stopQuestion == 0 || !view) return 0;
  if (!view->stopRequested()) return aborted;
  if (aborted) return 1;
  if (lx::userChannel().askNumbered(stopQuestion)) {
    aborted = 1;
    setGlobalAbortFlag(1);
    update();
    return 1;
  }
  aborted = 0;
  view->resume();
  return 0;
}

GenericTask::GenericTask(int32_t columns, int32_t lines, int32_t question, const char* text)
    : TaskControl(WaitBoxSize{columns, lines}, question, text), linesShown(std::clamp(lines, 1, 4)) {
  std::memset(message, 0, sizeof message);
}

void GenericTask::describe(StatusLine& line) {
  line.setAttribute(StatusLine::kDefaultAttribute);
  for (int i = 0; i < linesShown; ++i) line.writeLine(message[i]);
}

StatusHandler::StatusHandler(TaskControl* task, const char* styleName) : task_(task), styleName_(styleName) {
  view_ = gFactory.load()(this);
  if (task_) task_->view = view_;
}

StatusHandler::~StatusHandler() {
  gRelease.load()(this);
  if (task_) task_->view = nullptr;
  delete view_;
  if (flags_ & kOwnsTask) delete task_;
}

int StatusHandler::checkAbort() { return task_ ? task_->checkAbort() : 0; }

WaitBox::WaitBox(const WaitBoxSize& size, int32_t stopQuestion, const char* title, const char* styleName)
    : lx::WaitBoxTask(size, stopQuestion, title), StatusHandler(&ownTask, styleName) {}

WaitBox::~WaitBox() = default;

void WaitBox::setLine(int line, const char* text) {
  if (line >= 0 && line < 4) copyCut(ownTask.message[line], text, GenericTask::kLineSize);
  ownTask.update();
}

void WaitBox::setLineFormatted(int line, const char* format, ...) {
  char buf[540];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  setLine(line, buf);
}
