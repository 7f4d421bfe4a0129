// The dialogs a run shows, in the order it shows them.
#pragma once

#include <memory>

#include "publishing/ui/dialog_model.h"

class CSitecasterApp;

std::unique_ptr<ui::DialogModel> MakeOptionsSheet(CSitecasterApp& app);
// The title is the text of edit kTitleEdit after OK.
std::unique_ptr<ui::DialogModel> MakeTitleDialog(CSitecasterApp& app);
std::unique_ptr<ui::DialogModel> MakeCaptionsDialog(CSitecasterApp& app);
std::unique_ptr<ui::DialogModel> MakeGenerateDialog(CSitecasterApp& app);
std::unique_ptr<ui::DialogModel> MakeUploadDialog(CSitecasterApp& app, bool ftp);
