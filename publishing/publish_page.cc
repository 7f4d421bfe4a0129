/*
 * Fills the publishing page of the options sheet from the application's PublishOptions and writes
 * changes straight back to them. Radio buttons and check boxes arrive in OnCommand and are stored
 * at once, while text fields are stored in OnKillFocus. The chosen method decides which groups of
 * controls are on, and the sheet is told whether its extension controls are on too. ValidatePage
 * judges the options rather than the controls, so leaving the page moves the focus before it
 * checks.
 */
#include "publishing/publish_page.h"

#include "path_helpers.h"
#include "platform/message_box.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"

namespace {

constexpr int32_t kFtpGroup[] = {5725,       5727,     5729,         5731,      kAnonymous, kRememberPassword,
                                 kFtpServer, kFtpUser, kFtpPassword, kFtpFolder};
constexpr int32_t kOnlineGroup[] = {kScreenName, 5720, 5722};
// Indexed by PublishMethod, so the order must stay LAN, FTP, online: method 1 checks kRadioFtp.
constexpr int32_t kMethodRadios[] = {kRadioLan, kRadioFtp, kRadioOnline};
// Indexed by LaunchChoice in the same way.
constexpr int32_t kLaunchRadios[] = {kRadioNoLaunch, kRadioBrowser, kRadioEditor};
constexpr const char16_t* kAnonymousUser = u"Anonymous";

}  // namespace

CPublishPage::CPublishPage(COptionsSheet& sheet, CSitecasterApp& app) : COptionsPage(kTemplatePublishPage, sheet, app) {
  // A method and a launch choice are checked at the same time, so they form two groups.
  addRadioGroup({kRadioLan, kRadioFtp, kRadioOnline});
  addRadioGroup({kRadioNoLaunch, kRadioBrowser, kRadioEditor});
}

void CPublishPage::enableFtpGroup(bool on) {
  for (int32_t id : kFtpGroup) enable(id, on);
  // An anonymous login has no user id to type.
  if (on && app_.Options().anonymousLogin) enable(kFtpUser, false);
}

void CPublishPage::enableOnlineGroup(bool on) {
  for (int32_t id : kOnlineGroup) enable(id, on);
}

// kRadioNoLaunch is left alone, because it is the choice shown while the other two are off.
void CPublishPage::enableLaunch(bool on) {
  enable(kRadioBrowser, on);
  enable(kRadioEditor, on);
}

void CPublishPage::checkLaunch() {
  const int32_t launch = app_.Options().launch;
  // A stored launch outside 0 to 2, such as 5, falls back to kRadioNoLaunch instead of indexing
  // past the array.
  checkRadio(kLaunchRadios[launch >= 0 && launch < 3 ? launch : 0]);
}

void CPublishPage::FillPage() {
  const PublishOptions& o = app_.Options();
  if (!sheet_.AolClientSupported()) {
    enable(kRadioOnline, false);
    enableOnlineGroup(false);
  }
  setText(kEditorPath, o.htmlEditorPath);
  setText(kFtpFolder, o.ftpFolder);
  setText(kFtpServer, o.ftpServer);
  setText(kFtpUser, o.userId);
  setChecked(kAnonymous, o.anonymousLogin);
  // Only the field changes; o.userId keeps the user's own id for when the box is cleared.
  if (o.anonymousLogin) setText(kFtpUser, kAnonymousUser);
  setChecked(kRememberPassword, o.rememberPassword);
  if (o.rememberPassword) setText(kFtpPassword, o.password);
  setText(kScreenName, o.screenName);
  const int32_t method = o.method >= 0 && o.method < 3 ? o.method : kMethodLan;
  checkRadio(kMethodRadios[method]);
  // The groups of the other methods are off.
  enableFtpGroup(method == kMethodFtp);
  // The group is never turned on here, so the disabling above holds even when the stored method is
  // the online one.
  if (method != kMethodOnline) enableOnlineGroup(false);
  if (method == kMethodLan) {
    checkLaunch();
  } else {
    // Only a LAN publication offers a launch. The stored choice is not touched, so OnMethodLan can
    // show it again.
    enableLaunch(false);
    checkRadio(kRadioNoLaunch);
  }
}

// FillPage leaves this box out; its state comes from here.
void CPublishPage::RefreshPage() { setChecked(kPublishShowOptions, app_.Options().showOptions); }

void CPublishPage::OnMethodLan() {
  PublishOptions& o = app_.Options();
  // Choosing the current method again changes nothing, so the controls are not set a second time.
  if (o.method == kMethodLan) return;
  o.method = kMethodLan;
  enableFtpGroup(false);
  enableOnlineGroup(false);
  enableLaunch(true);
  sheet_.EnableExtensionControls(true);
  checkRadio(kRadioLan);
  // Brings back the launch choice that the other methods had only hidden behind kRadioNoLaunch.
  checkLaunch();
}

void CPublishPage::OnMethodFtp() {
  PublishOptions& o = app_.Options();
  if (o.method == kMethodFtp) return;
  o.method = kMethodFtp;
  enableOnlineGroup(false);
  enableFtpGroup(true);
  enableLaunch(false);
  checkRadio(kRadioNoLaunch);
  sheet_.EnableExtensionControls(true);
}

void CPublishPage::OnMethodAol() {
  PublishOptions& o = app_.Options();
  if (o.method == kMethodOnline) return;
  o.method = kMethodOnline;
  enableOnlineGroup(true);
  enableFtpGroup(false);
  enableLaunch(false);
  checkRadio(kRadioNoLaunch);
  // The online method fixes the extension and short names, then locks their controls. Changing to
  // another method unlocks the controls but leaves these two values as set here.
  o.htmlExtension = u".htm";
  o.shortNames = true;
  sheet_.EnableExtensionControls(false);
}

void CPublishPage::OnCommand(int32_t id) {
  PublishOptions& o = app_.Options();
  switch (id) {
    case kRadioLan: return OnMethodLan();
    case kRadioFtp: return OnMethodFtp();
    case kRadioOnline: return OnMethodAol();
    case kRadioNoLaunch: o.launch = kLaunchNone; return;
    case kRadioBrowser: o.launch = kLaunchBrowser; return;
    case kRadioEditor: o.launch = kLaunchEditor; return;
    case kBrowseEditor: return OnBrowsePage();
    case kAnonymous: return OnAnonymousLogin();
    case kRememberPassword: o.rememberPassword = checked(kRememberPassword); return;
    case kPublishShowOptions: o.showOptions = checked(kPublishShowOptions); return;
    default: COptionsPage::OnCommand(id);
  }
}

// Giving an editor path implies wanting the editor, so the launch choice follows the text.
void CPublishPage::OnChange(int32_t id) {
  if (id != kEditorPath) return;
  checkRadio(kRadioEditor);
  app_.Options().launch = kLaunchEditor;
}

void CPublishPage::OnKillFocus(int32_t id) {
  PublishOptions& o = app_.Options();
  switch (id) {
    case kEditorPath:
      // The path is stored before it is checked, so a refused path stays in the options.
      o.htmlEditorPath = text(id);
      if (!o.htmlEditorPath.empty() && PathExists(o.htmlEditorPath) == 0) refuse(kTextEditorMissing);
      break;
    case kFtpServer: o.ftpServer = text(id); break;
    case kFtpUser:
      // Under an anonymous login the field holds kAnonymousUser, which must not replace the stored
      // id.
      if (!o.anonymousLogin) o.userId = text(id);
      break;
    case kFtpPassword: o.password = text(id); break;
    case kFtpFolder: o.ftpFolder = text(id); break;
    case kScreenName: o.screenName = text(id); break;
    default: break;
  }
}

void CPublishPage::OnBrowsePage() {
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::OpenFile;
  request.title = app_.LoadText(kTextEditorBrowseTitle);
  request.filter = app_.LoadText(kTextEditorFilter);
  request.mustExist = true;
  ui::FileDialogResult chosen = app_.Ui().fileDialog(request);
  if (!chosen.ok || chosen.paths.empty()) return;
  setText(kEditorPath, chosen.paths[0]);
  // Stored here directly, without waiting for the field to lose the focus.
  app_.Options().htmlEditorPath = chosen.paths[0];
  // Makes a browsed path select the editor launch just as a typed one does.
  OnChange(kEditorPath);
}

void CPublishPage::OnAnonymousLogin() {
  PublishOptions& o = app_.Options();
  o.anonymousLogin = checked(kAnonymous);
  if (o.anonymousLogin) {
    setText(kFtpUser, kAnonymousUser);
    enable(kFtpUser, false);
  } else {
    setText(kFtpUser, o.userId);
    enable(kFtpUser, true);
  }
}

bool CPublishPage::OnKillActive() {
  // Text reaches the options in OnKillFocus, so the focus has to leave the edited field before
  // ValidatePage reads them.
  takeFocus(kPublishFocusTarget);
  return ValidatePage();
}

// The first rule that fails ends the check. With FTP, a server, an anonymous login and no
// remembered password, the three FTP rules pass although user id and password are empty.
bool CPublishPage::ValidatePage() {
  const PublishOptions& o = app_.Options();
  if (o.method == kMethodFtp) {
    if (o.ftpServer.empty()) return refuse(kTextNoServer);
    if (!o.anonymousLogin && o.userId.empty()) return refuse(kTextNoUser);
    if (o.rememberPassword && o.password.empty()) return refuse(kTextNoPassword);
  }
  if (o.launch == kLaunchEditor && o.htmlEditorPath.empty()) return refuse(kTextNoEditor);
  if (o.launch != kLaunchEditor && o.method == kMethodOnline && o.screenName.empty()) return refuse(kTextNoScreenName);
  return true;
}
