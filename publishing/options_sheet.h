// The options sheet: the publishing method, output and appearance pages
// over the application's options, which every control writes as soon as it
// changes. OK records the tab shown; saving is the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "publishing/imaging_kit.h"
#include "publishing/ui/property_sheet.h"

class CSitecasterApp;
class CPublishPage;
class CFileInfoPage;
class CFormatPage;

constexpr int32_t kSheetHelp = 9;

struct FileVersion {
  uint16_t major = 0, minor = 0, build = 0, revision = 0;
};
// The file version of a program, false when it has none. The sheet has no
// provider unless one is given: then no online-service client is found.
using FileVersionProvider = std::function<bool(const std::u16string& program, FileVersion* version)>;

class COptionsSheet;

// What the sheet's pages share: the sheet, the application, the first
// activation, and the warning box that keeps the user on the page.
class COptionsPage : public ui::PropertyPage {
 public:
  COptionsPage(int32_t templateId, COptionsSheet& sheet, CSitecasterApp& app)
      : PropertyPage(templateId), sheet_(sheet), app_(app) {}

  void OnSetActive() final;
  // Each page's OK records the tab first.
  void OnPageOK() override;
  // The help key shows the page's help, as the sheet's Help button does.
  bool OnHelpInfo() override;

 protected:
  // Fills the controls from the options (once), then refreshes them (every
  // activation).
  virtual void FillPage() = 0;
  virtual void RefreshPage() = 0;
  // Shows text id (warning icon, page caption); always false.
  bool refuse(uint32_t id);
  int32_t ask(const std::u16string& text, uint32_t style, const std::u16string& caption);

  COptionsSheet& sheet_;
  CSitecasterApp& app_;

 private:
  bool filled_ = false;
};

class COptionsSheet : public ui::PropertySheet {
 public:
  COptionsSheet(CSitecasterApp& app, FileVersionProvider versions = nullptr, ImagingKit& kit = DefaultImagingKit());
  ~COptionsSheet() override;

  void OnInitDialog() override;
  void OnCommand(int32_t id) override;
  // Records the active page as the tab to save, once per closing.
  bool SaveActivePage();
  void OnHelp();

  void InitSheetState();
  void DetectAolClient();
  // WIN.INI's [WAOL] AppPath.
  static std::u16string GetAolClientFolder();
  // Above 3.0.0.39.
  static bool IsSupportedAolClient(const FileVersion& version);

  bool AolClientSupported() const { return aolClient_; }
  bool ExtensionControlsEnabled() const { return extensionEnabled_; }
  void EnableExtensionControls(bool on) { extensionEnabled_ = on; }
  const std::u16string& QuestionCaption() const { return questionCaption_; }

  CPublishPage& PublishPage() { return *publish_; }
  CFileInfoPage& FileInfoPage() { return *fileInfo_; }
  CFormatPage& FormatPage() { return *format_; }

 private:
  CSitecasterApp& app_;
  FileVersionProvider versions_;
  std::unique_ptr<CPublishPage> publish_;
  std::unique_ptr<CFileInfoPage> fileInfo_;
  std::unique_ptr<CFormatPage> format_;
  bool aolClient_ = false;
  bool extensionEnabled_ = true;
  bool tabRecorded_ = false;
  std::u16string questionCaption_;  // text 5836
};

// Help contexts of the pages.
constexpr uint32_t kHelpPublishPage = 100;
constexpr uint32_t kHelpFileInfoPage = 110;
constexpr uint32_t kHelpFormatPage = 120;
