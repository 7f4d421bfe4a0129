// The output page of the options sheet: the output folder, a new page or
// an existing one to add to, the extension of pages and 8.3 names.
#pragma once

#include "publishing/options_sheet.h"

constexpr int32_t kOutputFolder = 5735, kBrowseFolder = 5730;
constexpr int32_t kRadioNewPage = 5754, kRadioModifyPage = 5756;
constexpr int32_t kPageToModify = 5736, kBrowsePageToModify = 5717;
constexpr int32_t kHtmlExtension = 5737, kShortNames = 5738;
constexpr int32_t kExtensionButton = 5746, kExtensionLabel = 5748;
constexpr int32_t kFileInfoShowOptions = 5781;

class CFileInfoPage : public COptionsPage {
 public:
  CFileInfoPage(COptionsSheet& sheet, CSitecasterApp& app);

  void OnCommand(int32_t id) override;
  void OnChange(int32_t id) override;
  void OnKillFocus(int32_t id) override;
  bool OnKillActive() override;

  void OnBrowseFolder();
  void OnBrowsePage();
  bool ValidatePage();

 protected:
  void FillPage() override;
  void RefreshPage() override;

 private:
  void setOutputFolder(const std::u16string& folder);
  void setPageToModify(const std::u16string& page);
};
