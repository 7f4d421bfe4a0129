/*
 * Moves the output settings between the page's controls and the shared publish options. Radio
 * buttons and check boxes are stored as soon as they are clicked, while edits are stored when they
 * lose the focus. ValidatePage judges the stored options and not the controls, so OnKillActive
 * first stores the edit still being typed in. Choices from the browse dialogs are put into both
 * the control and the options.
 */
#include "publishing/file_info_page.h"

#include "path_helpers.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"

namespace {

constexpr int32_t kExtensionControls[] = {kHtmlExtension, kShortNames, kExtensionButton, kExtensionLabel};

// Paths here have one root: a full path begins with it.
bool isFullPath(const std::u16string& path) { return !path.empty() && path[0] == u'/'; }

}  // namespace

CFileInfoPage::CFileInfoPage(COptionsSheet& sheet, CSitecasterApp& app)
    : COptionsPage(kTemplateFileInfoPage, sheet, app) {
  addRadioGroup({kRadioNewPage, kRadioModifyPage});
}

void CFileInfoPage::FillPage() {
  const PublishOptions& o = app_.Options();
  setChecked(kShortNames, o.shortNames);
  setText(kHtmlExtension, o.htmlExtension);
  setText(kPageToModify, o.pageToModify);
  setText(kOutputFolder, o.outputFolder);
  checkRadio(o.modifyExistingPage ? kRadioModifyPage : kRadioNewPage);
}

void CFileInfoPage::RefreshPage() {
  const PublishOptions& o = app_.Options();
  setChecked(kShortNames, o.shortNames);
  // The online service sets the extension itself.
  setText(kHtmlExtension, o.htmlExtension);
  // Both conditions must hold; the four controls are switched together.
  const bool on = o.method != kMethodOnline && sheet_.ExtensionControlsEnabled();
  for (int32_t id : kExtensionControls) enable(id, on);
  setChecked(kFileInfoShowOptions, o.showOptions);
}

// Keeps outputFolder and lanFolder equal after a change on this page; setPageToModify does the
// same for its pair.
void CFileInfoPage::setOutputFolder(const std::u16string& folder) {
  app_.Options().outputFolder = folder;
  app_.Options().lanFolder = folder;
}

void CFileInfoPage::setPageToModify(const std::u16string& page) {
  app_.Options().pageToModify = page;
  app_.Options().lanPage = page;
}

void CFileInfoPage::OnCommand(int32_t id) {
  PublishOptions& o = app_.Options();
  switch (id) {
    case kRadioNewPage: o.modifyExistingPage = false; return;
    case kRadioModifyPage: o.modifyExistingPage = true; return;
    case kShortNames: o.shortNames = checked(kShortNames); return;
    case kFileInfoShowOptions: o.showOptions = checked(kFileInfoShowOptions); return;
    case kBrowseFolder: return OnBrowseFolder();
    case kBrowsePageToModify: return OnBrowsePage();
    default: COptionsPage::OnCommand(id);
  }
}

// Typing a page name implies the choice to modify a page. The name itself is stored later, by
// OnKillFocus.
void CFileInfoPage::OnChange(int32_t id) {
  if (id != kPageToModify) return;
  checkRadio(kRadioModifyPage);
  app_.Options().modifyExistingPage = true;
}

void CFileInfoPage::OnKillFocus(int32_t id) {
  if (id == kOutputFolder)
    setOutputFolder(text(id));
  else if (id == kPageToModify)
    setPageToModify(text(id));
  else if (id == kHtmlExtension)
    app_.Options().htmlExtension = text(id);
}

void CFileInfoPage::OnBrowseFolder() {
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::Folder;
  request.title = app_.LoadText(kTextFolderBrowseTitle);
  request.initial = app_.Options().outputFolder;
  ui::FileDialogResult chosen = app_.Ui().fileDialog(request);
  if (!chosen.ok || chosen.paths.empty()) return;
  setText(kOutputFolder, chosen.paths[0]);
  // setText alone would leave the options with the old folder, as the edit is stored on losing the
  // focus.
  setOutputFolder(chosen.paths[0]);
}

void CFileInfoPage::OnBrowsePage() {
  // Chosen before the file dialog opens, so the choice stays even when that dialog is cancelled.
  checkRadio(kRadioModifyPage);
  app_.Options().modifyExistingPage = true;
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::OpenFile;
  request.title = app_.LoadText(kTextPageBrowseTitle);
  request.filter = app_.LoadText(kTextPageFilter);
  // Starts at the page named so far, or in the output folder when there is none.
  request.initial = app_.Options().pageToModify.empty() ? app_.Options().outputFolder : app_.Options().pageToModify;
  request.mustExist = true;
  ui::FileDialogResult chosen = app_.Ui().fileDialog(request);
  if (!chosen.ok || chosen.paths.empty()) return;
  setText(kPageToModify, chosen.paths[0]);
  setPageToModify(chosen.paths[0]);
}

bool CFileInfoPage::OnKillActive() {
  // The edit being typed in stores its text first.
  if (focus() != 0) OnKillFocus(focus());
  return ValidatePage();
}

bool CFileInfoPage::ValidatePage() {
  PublishOptions& o = app_.Options();
  // Filled in before the checks, so an empty extension is not a reason to refuse and the default
  // stays even if a later check does refuse.
  if (o.htmlExtension.empty()) {
    o.htmlExtension = u".htm";
    setText(kHtmlExtension, o.htmlExtension);
  }
  if (o.outputFolder.empty()) return refuse(kTextNoOutputFolder);
  if (!isFullPath(o.outputFolder)) return refuse(kTextFolderNotFull);
  if (o.modifyExistingPage) {
    if (o.pageToModify.empty()) return refuse(kTextNoPageToModify);
    // The page must begin at the root, contain a dot and exist: /web/index is refused even when it
    // exists, /web/index.htm passes if it does.
    if (!isFullPath(o.pageToModify) || o.pageToModify.find(u'.') == std::u16string::npos ||
        PathExists(o.pageToModify) == 0)
      return refuse(kTextPageNotValid);
  }
  return true;
}
