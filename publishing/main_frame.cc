/*
 * Reads the window title from a dialog template and queues command ids for the handler.
 */
#include "publishing/main_frame.h"

#include <utility>

#include "publishing/ui/dialog_template.h"

CMainFrame::CMainFrame(ui::UiBackend& ui, CommandHandler handler) : ui_(ui), handler_(std::move(handler)) {}

bool CMainFrame::LoadFrame(int32_t resourceId) {
  ui::DialogTemplate frame;
  if (!ui::DialogTemplate::load(resourceId, &frame)) return false;
  if (!frame.caption.empty()) title_ = frame.caption;
  return true;
}

void CMainFrame::PostCommand(uint32_t id) {
  // The closure keeps this, so the frame must outlive the commands still queued.
  ui_.post([this, id] { handler_(id); });
}
