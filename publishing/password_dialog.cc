/*
 * Shows the user id and keeps the typed password on OK; Cancel closes the dialog only after a Yes
 * to the warning, and any other answer leaves it open.
 */
#include "publishing/password_dialog.h"

#include <utility>

#include "platform/message_box.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"

CPasswordDlg::CPasswordDlg(CSitecasterApp& app, std::u16string userId)
    : DialogModel(kTemplatePasswordDialog), app_(app), userId_(std::move(userId)) {}

void CPasswordDlg::OnInitDialog() { setText(kPasswordUser, userId_); }

void CPasswordDlg::OnOK() {
  // Taken before the dialog ends, so Password() is filled when the caller sees OK.
  password_ = text(kPasswordEdit);
  EndDialog(ui::kIdOk);
}

void CPasswordDlg::OnCancel() {
  const int32_t answer = app_.Ui().messageBox(
      {app_.LoadText(kTextStopUpload), app_.LoadText(kTextDialogCaption), lx::MB_ICONWARNING | lx::MB_YESNO});
  if (answer == lx::IDYES) EndDialog(ui::kIdCancel);
}
