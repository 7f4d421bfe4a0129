/*
 * Tells one process-wide sink when a WaitCursor is made and when it is destroyed.
 */
#include "publishing/ui/wait_cursor.h"

#include <mutex>
#include <utility>

namespace ui {
namespace {

std::mutex gLock;
WaitCursorSink gSink;  // guarded by gLock

void tell(bool busy) {
  // The copy is called after the lock is released, so a sink may itself call setWaitCursorSink
  // without a deadlock.
  WaitCursorSink sink;
  {
    std::lock_guard<std::mutex> guard(gLock);
    sink = gSink;
  }
  if (sink) sink(busy);
}

}  // namespace

WaitCursor::WaitCursor() { tell(true); }

WaitCursor::~WaitCursor() { tell(false); }

WaitCursorSink setWaitCursorSink(WaitCursorSink sink) {
  std::lock_guard<std::mutex> guard(gLock);
  std::swap(gSink, sink);
  return sink;
}

}  // namespace ui
