#include "publishing/publish_dialogs.h"

#include <cstdio>

#include "publishing/captions_dialog.h"
#include "publishing/generate_pages_dialog.h"
#include "publishing/options_sheet.h"
#include "publishing/pennon_ids.h"
#include "publishing/title_dialog.h"

namespace {

class PendingDialog : public ui::DialogModel {
 public:
  PendingDialog(int32_t templateId, const char* name) : DialogModel(templateId), name_(name) {}

  void OnInitDialog() override {
    std::fprintf(stderr, "sitecaster: the %s is not available in this build\n", name_);
    EndDialog(ui::kIdCancel);
  }

 private:
  const char* name_;
};

}  // namespace

std::unique_ptr<ui::DialogModel> MakeOptionsSheet(CSitecasterApp& app) { return std::make_unique<COptionsSheet>(app); }

std::unique_ptr<ui::DialogModel> MakeTitleDialog(CSitecasterApp&) { return std::make_unique<CTitleDlg>(); }

std::unique_ptr<ui::DialogModel> MakeCaptionsDialog(CSitecasterApp& app) { return std::make_unique<CCaptionsDlg>(app); }

std::unique_ptr<ui::DialogModel> MakeGenerateDialog(CSitecasterApp& app) {
  return std::make_unique<CGeneratePagesDlg>(app);
}

std::unique_ptr<ui::DialogModel> MakeUploadDialog(CSitecasterApp&, bool ftp) {
  return std::make_unique<PendingDialog>(kTemplateUploadDialog, ftp ? "FTP upload" : "upload to the online service");
}
