// The program's main window, which is never shown: commands are posted to
// it and run later on the user-interface thread, in the order posted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "publishing/ui/ui_backend.h"

class CMainFrame {
 public:
  using CommandHandler = std::function<void(uint32_t id)>;

  CMainFrame(ui::UiBackend& ui, CommandHandler handler);

  // Takes the title from the caption of the frame's template in the
  // resource library; false when the library has no such template (the
  // title stays the program's name).
  bool LoadFrame(int32_t resourceId);
  const std::u16string& Title() const { return title_; }

  void PostCommand(uint32_t id);

 private:
  ui::UiBackend& ui_;
  CommandHandler handler_;
  std::u16string title_ = u"Sitecaster";
};
