#include "publishing/publish_dialogs.h"

#include <cstdio>

#include "publishing/pennon_ids.h"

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

std::unique_ptr<ui::DialogModel> MakeOptionsSheet(CSitecasterApp&) {
  return std::make_unique<PendingDialog>(kTemplateOptionsSheet, "options sheet");
}

std::unique_ptr<ui::DialogModel> MakeTitleDialog(CSitecasterApp&) {
  return std::make_unique<PendingDialog>(kTemplateTitleDialog, "title dialog");
}

std::unique_ptr<ui::DialogModel> MakeCaptionsDialog(CSitecasterApp&) {
  return std::make_unique<PendingDialog>(kTemplateCaptionsDialog, "captions dialog");
}

std::unique_ptr<ui::DialogModel> MakeGenerateDialog(CSitecasterApp&) {
  return std::make_unique<PendingDialog>(kTemplateGenerateDialog, "page generation");
}

std::unique_ptr<ui::DialogModel> MakeUploadDialog(CSitecasterApp&, bool ftp) {
  return std::make_unique<PendingDialog>(kTemplateUploadDialog,
                                         ftp ? "FTP upload" : "upload to the online service");
}
