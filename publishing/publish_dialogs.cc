/*
 * Builds the dialogs of a run behind ui::DialogModel, so that callers need neither the concrete
 * classes nor their headers; the caller owns each returned model.
 */
#include "publishing/publish_dialogs.h"

#include "publishing/captions_dialog.h"
#include "publishing/generate_pages_dialog.h"
#include "publishing/options_sheet.h"
#include "publishing/pennon_ids.h"
#include "publishing/title_dialog.h"
#include "publishing/upload_dialog.h"

std::unique_ptr<ui::DialogModel> MakeOptionsSheet(CSitecasterApp& app) { return std::make_unique<COptionsSheet>(app); }

// The application goes unnamed because CTitleDlg is built without it.
std::unique_ptr<ui::DialogModel> MakeTitleDialog(CSitecasterApp&) { return std::make_unique<CTitleDlg>(); }

std::unique_ptr<ui::DialogModel> MakeCaptionsDialog(CSitecasterApp& app) { return std::make_unique<CCaptionsDlg>(app); }

std::unique_ptr<ui::DialogModel> MakeGenerateDialog(CSitecasterApp& app) {
  return std::make_unique<CGeneratePagesDlg>(app);
}

std::unique_ptr<ui::DialogModel> MakeUploadDialog(CSitecasterApp& app, bool ftp) {
  return std::make_unique<CUploadDlg>(app, ftp);
}
