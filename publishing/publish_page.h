// The first page of the options sheet: the publishing method, what opens
// after publishing, and the FTP and online-service settings.
#pragma once

#include "publishing/options_sheet.h"

// Controls.
constexpr int32_t kRadioLan = 5732, kRadioFtp = 5733, kRadioOnline = 5759;
constexpr int32_t kRadioNoLaunch = 5747, kRadioBrowser = 5749, kRadioEditor = 5752;
constexpr int32_t kEditorPath = 5764, kBrowseEditor = 5745;
constexpr int32_t kFtpServer = 5736, kFtpUser = 5737, kFtpPassword = 5741, kFtpFolder = 5742;
constexpr int32_t kAnonymous = 5740, kRememberPassword = 5744;
constexpr int32_t kScreenName = 5735;
constexpr int32_t kPublishShowOptions = 5780;
// Takes the focus in OnKillActive, before the page is validated.
constexpr int32_t kPublishFocusTarget = 5723;

// Holds no settings of its own: the handlers read and write the application's options, and the
// sheet is called only for what lies outside this page.
class CPublishPage : public COptionsPage {
 public:
  CPublishPage(COptionsSheet& sheet, CSitecasterApp& app);

  void OnCommand(int32_t id) override;
  void OnChange(int32_t id) override;
  void OnKillFocus(int32_t id) override;
  bool OnKillActive() override;

  void OnMethodLan();
  // The method handlers return early when their method is already the stored one.
  void OnMethodFtp();
  void OnMethodAol();
  void OnBrowsePage();
  void OnAnonymousLogin();
  // Depends on the options being up to date; OnKillActive sees to that first.
  bool ValidatePage();

 protected:
  void FillPage() override;
  void RefreshPage() override;

 private:
  void enableFtpGroup(bool on);
  void enableOnlineGroup(bool on);
  void enableLaunch(bool on);
  void checkLaunch();
};
