// The FTP password, asked for by the upload worker when none is
// remembered. Cancel asks whether to stop publishing.
#pragma once

#include <string>

#include "publishing/ui/dialog_model.h"

class CSitecasterApp;

constexpr int32_t kPasswordEdit = 5735;
constexpr int32_t kPasswordUser = 5779;

class CPasswordDlg : public ui::DialogModel {
 public:
  CPasswordDlg(CSitecasterApp& app, std::u16string userId);
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // After OK: the text typed.
  const std::u16string& Password() const { return password_; }

 private:
  CSitecasterApp& app_;
  std::u16string userId_;
  std::u16string password_;
};
