// Long tasks and the wait boxes that show them.
//
// A TaskControl describes a long operation (title, size, the question to ask
// when the user wants to stop); a StatusHandler binds a task to a status view;
// a WaitBox is a ready-made task of up to four text lines. The view comes from
// a process-wide hook: by default there is none, so a wait box shows nothing
// and never reports a stop request.
#pragma once

#include <cstdint>

#include "OBJECTS/status_line.h"
#include "OBJECTS/wait_box_size.h"

class StatusHandler;

// What a host supplies to show a task.
class StatusView {
 public:
  virtual ~StatusView() = default;
  virtual void refresh() = 0;       // show the task's current state
  virtual int stopRequested() = 0;  // non-zero when the user asked to stop
  virtual void resume() = 0;        // the stop request was declined
};

// Hooks that make and release the view of a handler. The default factory
// returns null and the default release does nothing.
using StatusViewFactory = StatusView* (*)(StatusHandler* handler);
using StatusViewRelease = void (*)(StatusHandler* handler);
void setStatusViewHooks(StatusViewFactory factory, StatusViewRelease release);

// The process-wide flag set when a user confirms a stop request.
int globalAbortFlag();
void setGlobalAbortFlag(int value);

class TaskControl {
 public:
  static constexpr int kTitleSize = 80;

  // The title is cut to 79 characters; null gives an empty title.
  TaskControl(const WaitBoxSize& size, int32_t stopQuestion, const char* title);
  virtual ~TaskControl() = default;
  TaskControl(const TaskControl&) = delete;
  TaskControl& operator=(const TaskControl&) = delete;

  // Refreshes the view, when there is one.
  virtual void update();
  // Puts the task's text into a view's line.
  virtual void describe(StatusLine& line) = 0;
  // 1 when the task is to stop. Asks the stop question (a numbered message
  // on the user channel) when the view reports a stop request.
  virtual int checkAbort();

  StatusView* view = nullptr;  // the view showing the task; null without one
  WaitBoxSize size;            // columns and lines of the view
  int32_t stopQuestion;        // message number of the stop question; 0: never ask
  int32_t aborted = 0;         // set once a stop was confirmed
  char title[kTitleSize];
};

// A task of up to four message lines.
class GenericTask : public TaskControl {
 public:
  static constexpr int kLineSize = 80;

  // lines: how many of the four lines are shown (limited to 1 .. 4).
  GenericTask(int32_t columns, int32_t lines, int32_t stopQuestion, const char* title);

  void describe(StatusLine& line) override;

  int32_t linesShown;
  char message[4][kLineSize];
};

class StatusHandler {
 public:
  static constexpr uint32_t kOwnsTask = 0x2;

  // Binds the task (not owned) to a view from the view hook.
  StatusHandler(TaskControl* task, const char* styleName);
  virtual ~StatusHandler();
  StatusHandler(const StatusHandler&) = delete;
  StatusHandler& operator=(const StatusHandler&) = delete;

  // The task's checkAbort; 0 without a task.
  int checkAbort();

  StatusView* view() const { return view_; }
  TaskControl* task() const { return task_; }
  const char* styleName() const { return styleName_; }

 protected:
  StatusView* view_ = nullptr;  // owned; null when the hook gave none
  uint32_t flags_ = 0;          // kOwnsTask
  TaskControl* task_;           // the task shown
  const char* styleName_;       // such as "WB_SMALL"; not copied
};

namespace lx {
// Holds a wait box's task so that it is built before the handler over it.
struct WaitBoxTask {
  WaitBoxTask(const WaitBoxSize& size, int32_t stopQuestion, const char* title)
      : ownTask(size.columns, size.lines, stopQuestion, title) {}
  GenericTask ownTask;
};
}  // namespace lx

class WaitBox : private lx::WaitBoxTask, public StatusHandler {
 public:
  WaitBox(const WaitBoxSize& size, int32_t stopQuestion, const char* title, const char* styleName);
  ~WaitBox() override;

  // Sets line 0 .. 3 (cut to 79 characters) and refreshes the view; any other
  // line number only refreshes.
  void setLine(int line, const char* text);
  void setLineFormatted(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

  GenericTask& box() { return ownTask; }
};
