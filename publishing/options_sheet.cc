/*
 * Runs the three-page options sheet. Opening it loads the question caption, looks for the
 * online-service client and takes over the stored tab; each page then fills its controls at its
 * first activation and refreshes them at every one. On OK the pages call back into the sheet,
 * which records the active tab.
 */
#include "publishing/options_sheet.h"

#include "platform/message_box.h"
#include "platform/profile_ini.h"
#include "platform/unicode_text.h"
#include "publishing/file_info_page.h"
#include "publishing/format_page.h"
#include "publishing/pennon_ids.h"
#include "publishing/publish_page.h"
#include "publishing/sitecaster_app.h"

namespace {

constexpr size_t kMostFolderLength = 255;
constexpr const char16_t* kAolClientProgram = u"/waol.exe";

}  // namespace

void COptionsPage::OnSetActive() {
  if (!filled_) FillPage();
  filled_ = true;
  RefreshPage();
}

void COptionsPage::OnPageOK() { sheet_.SaveActivePage(); }

bool COptionsPage::OnHelpInfo() {
  sheet_.OnHelp();
  return true;
}

bool COptionsPage::refuse(uint32_t id) {
  app_.Ui().messageBox({app_.LoadText(id), app_.LoadText(kTextPageBoxCaption), lx::MB_ICONWARNING});
  return false;
}

int32_t COptionsPage::ask(const std::u16string& text, uint32_t style, const std::u16string& caption) {
  return app_.Ui().messageBox({text, caption, style});
}

COptionsSheet::COptionsSheet(CSitecasterApp& app, FileVersionProvider versions, ImagingKit& kit)
    : PropertySheet(kTemplateOptionsSheet),
      app_(app),
      versions_(std::move(versions)),
      publish_(std::make_unique<CPublishPage>(*this, app)),
      fileInfo_(std::make_unique<CFileInfoPage>(*this, app)),
      format_(std::make_unique<CFormatPage>(*this, app, kit)) {
  AddPage(publish_.get());
  AddPage(fileInfo_.get());
  AddPage(format_.get());
}

COptionsSheet::~COptionsSheet() = default;

void COptionsSheet::InitSheetState() {
  questionCaption_ = app_.LoadText(kTextDialogCaption);
  extensionEnabled_ = true;
  DetectAolClient();
  // Cleared at each opening, so that a sheet run again records its tab anew.
  tabRecorded_ = false;
  enable(kSheetHelp, true);
}

void COptionsSheet::OnInitDialog() {
  InitSheetState();
  startPage_ = app_.Options().tab;
  PropertySheet::OnInitDialog();
}

void COptionsSheet::OnCommand(int32_t id) {
  if (id == kSheetHelp)
    OnHelp();
  else
    PropertySheet::OnCommand(id);
}

bool COptionsSheet::SaveActivePage() {
  // The OK of each page can lead here; only the first call stores the tab, and later ones change
  // nothing.
  if (!tabRecorded_) app_.Options().tab = ActiveIndex();
  tabRecorded_ = true;
  return true;
}

void COptionsSheet::OnHelp() {
  static const uint32_t kContexts[] = {kHelpPublishPage, kHelpFileInfoPage, kHelpFormatPage};
  const int32_t active = ActiveIndex();
  // An index outside the table, such as -1, opens no help.
  if (active >= 0 && active < 3) app_.WinHelp(kContexts[active]);
}

std::u16string COptionsSheet::GetAolClientFolder() {
  std::u16string folder = lx::utf8ToUtf16(lx::profileString(lx::winIniPath(), "WAOL", "AppPath", ""));
  if (folder.size() > kMostFolderLength) folder.resize(kMostFolderLength);
  return folder;
}

bool COptionsSheet::IsSupportedAolClient(const FileVersion& v) {
  if (v.major != 3) return v.major > 3;
  if (v.minor != 0) return true;
  if (v.build != 0) return true;
  return v.revision > 39;
}

void COptionsSheet::DetectAolClient() {
  aolClient_ = false;
  const std::u16string folder = GetAolClientFolder();
  FileVersion version;
  // With no provider, no folder or a false answer from the provider, the client stays undetected.
  if (versions_ && !folder.empty() && versions_(folder + kAolClientProgram, &version))
    aolClient_ = IsSupportedAolClient(version);
}
