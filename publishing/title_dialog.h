// The publication's title, asked for when documents are published.
#pragma once

#include <string>

#include "publishing/ui/dialog_model.h"

class CTitleDlg : public ui::DialogModel {
 public:
  CTitleDlg();
  void OnOK() override;
  // After OK: the text typed.
  const std::u16string& Title() const { return title_; }

 private:
  std::u16string title_;
};
