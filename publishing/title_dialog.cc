/*
 * Keeps the typed title when OK ends the dialog.
 */
#include "publishing/title_dialog.h"

#include "publishing/pennon_ids.h"

CTitleDlg::CTitleDlg() : DialogModel(kTemplateTitleDialog) {}

void CTitleDlg::OnOK() {
  title_ = text(kTitleEdit);
  EndDialog(ui::kIdOk);
}
