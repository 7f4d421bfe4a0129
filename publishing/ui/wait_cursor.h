// The wait cursor over a long step: shown while a WaitCursor lives, the
// previous cursor back when it goes. Steps may nest and may run on any
// thread. The window system's backend installs the sink that shows it;
// without one nothing is shown.
#pragma once

#include <functional>

namespace ui {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Called with true when a step begins and false when it ends, on the
// thread of the step.
using WaitCursorSink = std::function<void(bool busy)>;
// Installs sink (empty: none) and answers the one it replaces.
WaitCursorSink setWaitCursorSink(WaitCursorSink sink);

}  // namespace ui
