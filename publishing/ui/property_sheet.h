// A tabbed sheet of pages, each page a dialog model of its own. Leaving a
// page asks it first (its validation may keep the user there); OK asks the
// active page, then tells every page that was ever shown.
#pragma once

#include <cstdint>
#include <vector>

#include "publishing/ui/dialog_model.h"

namespace ui {

class PropertyPage : public DialogModel {
 public:
  using DialogModel::DialogModel;

  // The page is shown; activated() is true from now on.
  virtual void OnSetActive() {}
  // The page is left (another tab, or OK); false keeps it shown.
  virtual bool OnKillActive() { return true; }
  // The sheet closes with OK.
  virtual void OnPageOK() {}

  bool activated() const { return activated_; }

 protected:
  // Moves the focus to id, so that the control that had it lets go (and
  // stores its text) before the page is validated.
  void takeFocus(int32_t id) { userFocuses(id); }

 private:
  friend class PropertySheet;
  bool activated_ = false;
};

class PropertySheet : public DialogModel {
 public:
  using DialogModel::DialogModel;

  // Pages are borrowed and kept in the order added.
  void AddPage(PropertyPage* page) { pages_.push_back(page); }
  int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
  PropertyPage& Page(int32_t index) { return *pages_[static_cast<size_t>(index)]; }
  int32_t ActiveIndex() const { return active_; }

  // Leaves the active page, when it lets go, for index; true when index is
  // the active page afterwards.
  bool SetActivePage(int32_t index);
  // The user picks a tab.
  void userSelectsTab(int32_t index) {
    if (!ended()) SetActivePage(index);
  }

  // Shows the start page.
  void OnInitDialog() override;
  void OnOK() override;
  // The help key goes to the active page.
  bool OnHelpInfo() override;

 protected:
  int32_t startPage_ = 0;

 private:
  std::vector<PropertyPage*> pages_;
  int32_t active_ = -1;
};

}  // namespace ui
