/*
 * Switches between borrowed pages and closes the sheet, asking the active page first, so that a
 * refusal leaves the sheet open on that page.
 */
#include "publishing/ui/property_sheet.h"

namespace ui {

bool PropertySheet::SetActivePage(int32_t index) {
  if (index < 0 || index >= PageCount()) return false;
  // Selecting the current page again skips its validation.
  if (index == active_) return true;
  if (active_ >= 0 && !Page(active_).OnKillActive()) return false;
  active_ = index;
  PropertyPage& page = Page(index);
  page.activated_ = true;
  page.OnSetActive();
  return true;
}

void PropertySheet::OnInitDialog() {
  // An invalid start page falls back to page 0; without pages, active_ stays -1.
  if (!SetActivePage(startPage_)) SetActivePage(0);
}

void PropertySheet::OnOK() {
  if (active_ >= 0 && !Page(active_).OnKillActive()) return;
  for (PropertyPage* page : pages_)
    if (page->activated()) page->OnPageOK();
  EndDialog(kIdOk);
}

bool PropertySheet::OnHelpInfo() { return active_ >= 0 && Page(active_).OnHelpInfo(); }

}  // namespace ui
