/*
 * Runs a dialog that walks through the publication and then its pages one by one, asking for a
 * title and a caption and showing a thumbnail of the current page. current_ is -1 in the
 * publication step and otherwise the index of the page shown. Before a step changes, the edit
 * fields are read and stored in the shared PublishRun, and only then refilled from it. Thumbnails
 * are made when a page is first shown, and close deletes them on OK and on cancel alike.
 */
#include "publishing/captions_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/message_box.h"
#include "platform/unicode_text.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "publishing/text_helpers.h"
#include "publishing/ui/wait_cursor.h"

namespace {

constexpr int32_t kDisplaySide = 230;
constexpr double kMostEnlargement = 10;

}  // namespace

CCaptionsDlg::CCaptionsDlg(CSitecasterApp& app, ImagingKit& kit)
    : DialogModel(kTemplateCaptionsDialog), app_(app), kit_(kit) {}

CCaptionsDlg::~CCaptionsDlg() = default;

void CCaptionsDlg::OnInitDialog() {
  rect_ = kPictureArea;
  show(kCaptionsPicture, false);
  ShowPublicationStep();
  InitPageLists();
  enable(kCaptionsPrevious, false);
  enable(kCaptionsNext, !app_.Run().items.empty());
  publicationStep_ = true;
  current_ = -1;
  setText(kCaptionsTitle, app_.Run().publicationTitle);
  setText(kCaptionsCaption, u"");
  setFocus(kCaptionsTitle);
}

void CCaptionsDlg::OnCommand(int32_t id) {
  if (id == kCaptionsNext)
    OnNextPage();
  else if (id == kCaptionsPrevious)
    OnPreviousPage();
  else if (id == kCaptionsHelp)
    OnHelpInfo();
  else
    DialogModel::OnCommand(id);
}

bool CCaptionsDlg::OnHelpInfo() {
  app_.WinHelp(kCaptionsHelpContext);
  return true;
}

void CCaptionsDlg::ShowPublicationStep() {
  setCaption(app_.LoadText(kTextPublicationStepCaption));
  setText(kCaptionsTitleLabel, app_.LoadText(kTextPublicationTitleLabel));
  setText(kCaptionsCaptionLabel, app_.LoadText(kTextPublicationDescriptionLabel));
}

void CCaptionsDlg::ShowPageStep() {
  setCaption(app_.LoadText(kTextPageStepCaption));
  setText(kCaptionsTitleLabel, app_.LoadText(kTextPageTitleLabel));
  setText(kCaptionsCaptionLabel, app_.LoadText(kTextPageCaptionLabel));
}

// Page titles start from the hand-off items, so pages never visited keep theirs. sizes_ gets one
// slot for each page, which ShowPage then indexes directly.
void CCaptionsDlg::InitPageLists() {
  PublishRun& run = app_.Run();
  for (const HandoffItem& item : run.items) run.pageTitles.Add(item.pageTitle, u"");
  sizes_.assign(run.items.size(), StampSize{});
}

void CCaptionsDlg::readEdits() {
  title_ = text(kCaptionsTitle);
  caption_ = text(kCaptionsCaption);
}

// Not for the publication step, where current_ is -1; callers check publicationStep_ first.
void CCaptionsDlg::storePage() {
  app_.Run().pageTitles.SetFirst(current_, title_);
  app_.Run().pageCaptions.SetFirst(current_, caption_);
}

void CCaptionsDlg::showStoredTexts() {
  setText(kCaptionsTitle, app_.Run().pageTitles.GetFirst(current_));
  setText(kCaptionsCaption, app_.Run().pageCaptions.GetFirst(current_));
}

// An empty stored name means that the page's thumbnail has not been made yet. On failure the
// dialog is already closed as cancelled, so callers must return at once on false.
bool CCaptionsDlg::showPageThumbnail() {
  const std::u16string made = app_.Run().pageThumbnails.GetFirst(current_);
  if (made.empty()) {
    if (ShowPage(current_)) return true;
  } else if (ShowThumbnail(made)) {
    return true;
  } else {
    app_.Ui().messageBox({app_.LoadText(kTextThumbnailFailed), app_.LoadText(kTextDialogCaption), lx::MB_ICONERROR});
  }
  close(ui::kIdCancel);
  return false;
}

void CCaptionsDlg::OnNextPage() {
  readEdits();
  // The publication's title may stay empty on Next, though OnOK asks for one; a page's may not.
  if (!publicationStep_ && title_.empty()) {
    app_.Ui().messageBox({app_.LoadText(kTextNoTitle), app_.LoadText(kTextDialogCaption), lx::MB_ICONWARNING});
    setFocus(kCaptionsTitle);
    return;
  }
  const ui::WaitCursor wait;
  PublishRun& run = app_.Run();
  if (publicationStep_) {
    run.publicationTitle = title_;
    run.publicationDescription = caption_;
    publicationStep_ = false;
    ShowPageStep();
  } else {
    storePage();
  }
  // Leaving the publication step takes this from -1 to 0, the first page.
  ++current_;
  showStoredTexts();
  if (!showPageThumbnail()) return;
  if (current_ + 1 >= static_cast<int32_t>(run.items.size())) enable(kCaptionsNext, false);
  enable(kCaptionsPrevious, true);
  setFocus(kCaptionsTitle);
}

void CCaptionsDlg::OnPreviousPage() {
  if (publicationStep_) return;
  const ui::WaitCursor wait;
  readEdits();
  // Stored before current_ moves, or the texts would land on the previous page. An empty title is
  // accepted on the way back.
  storePage();
  --current_;
  if (current_ < 0) {
    publicationStep_ = true;
    ShowPublicationStep();
    setText(kCaptionsTitle, app_.Run().publicationTitle);
    setText(kCaptionsCaption, app_.Run().publicationDescription);
    show(kCaptionsPicture, false);
    shown_.clear();
    enable(kCaptionsPrevious, false);
  } else {
    showStoredTexts();
    if (!showPageThumbnail()) return;
  }
  enable(kCaptionsNext, true);
  setFocus(kCaptionsTitle);
}

void CCaptionsDlg::OnOK() {
  readEdits();
  if (title_.empty()) {
    app_.Ui().messageBox({app_.LoadText(kTextNoTitle), app_.LoadText(kTextDialogCaption), lx::MB_ICONWARNING});
    return;
  }
  if (publicationStep_) {
    app_.Run().publicationTitle = title_;
    app_.Run().publicationDescription = caption_;
  } else {
    storePage();
  }
  close(ui::kIdOk);
}

void CCaptionsDlg::OnCancel() { close(ui::kIdCancel); }

// Thumbnails with a side of 230 or more keep their size. A 100 x 50 one grows by 230 / 100 to 230
// x 115; a 20 x 10 one would need more than the tenfold limit, so it becomes 200 x 100. A larger
// side of 0 returns early, which avoids dividing by zero.
StampSize CCaptionsDlg::EnlargeThumbnailSize(StampSize size) {
  if (size.width >= kDisplaySide || size.height >= kDisplaySide) return size;
  const int32_t larger = std::max(size.width, size.height);
  if (larger <= 0) return size;
  // Multiplied before dividing, so that the longer side comes out at 230.
  auto grow = [larger](int32_t side) {
    if (kDisplaySide > kMostEnlargement * larger) return static_cast<int32_t>(side * kMostEnlargement);
    return static_cast<int32_t>(std::trunc(static_cast<double>(side) * kDisplaySide / larger));
  };
  return {grow(size.width), grow(size.height)};
}

bool CCaptionsDlg::ShowPage(int32_t index) {
  const PublishOptions& o = app_.Options();
  const HandoffItem& page = app_.Run().items[static_cast<size_t>(index)];
  const std::u16string thumbnail = o.outputFolder + RemoveExtension(AfterLastSeparator(page.file, u'/')) + u"Thumb.bmp";
  // Recorded before the file is made, so that close deletes it even if a later step fails.
  app_.Run().pageThumbnails.SetFirst(index, thumbnail);

  PictureInfo info;
  // The picture file is consulted only when the item has no dpi and also lacks a width or height.
  if (page.dpi <= 0 && (page.width <= 0 || page.height <= 0)) kit_.FileInfo(lx::utf16ToUtf8(page.file), &info);
  sizes_[static_cast<size_t>(index)] = PageStampSize(page.width, page.height, page.dpi, info.width, info.height);
  // sizes_ keeps the size before enlargement; the BMP is written at the enlarged size.
  const StampSize shown = EnlargeThumbnailSize(sizes_[static_cast<size_t>(index)]);
  SaveBmpStamp(lx::utf16ToUtf8(page.file), lx::utf16ToUtf8(thumbnail), shown.width, shown.height, kit_);
  if (ShowThumbnail(thumbnail)) return true;
  app_.Ui().messageBox({app_.LoadText(kTextThumbnailFailed), app_.LoadText(kTextDialogCaption), lx::MB_ICONERROR});
  return false;
}

bool CCaptionsDlg::ShowThumbnail(const std::u16string& file) {
  PictureInfo info;
  const std::string path = lx::utf16ToUtf8(file);
  if (!kit_.FileInfo(path, &info)) return false;
  // Centres the picture in rect_: between 0 and 240 a width of 200 starts at 20.
  place_ = {(rect_.left + rect_.right - info.width) / 2, (rect_.top + rect_.bottom - info.height) / 2, 0, 0};
  place_.right = place_.left + info.width;
  place_.bottom = place_.top + info.height;
  show(kCaptionsPicture, true);
  // Cleared before loading, so shown_ names a file only after Load has succeeded.
  shown_.clear();
  if (!kit_.Load(path)) return false;
  shown_ = file;
  setText(kCaptionsPicture, file);
  return true;
}

void CCaptionsDlg::close(int32_t result) {
  PublishRun& run = app_.Run();
  // Pages never shown have an empty name and are skipped.
  for (int32_t i = 0; i < run.pageThumbnails.GetCount(); ++i) {
    const std::u16string file = run.pageThumbnails.GetFirst(i);
    if (!file.empty()) unlink(lx::utf16ToUtf8(file).c_str());
  }
  shown_.clear();
  sizes_.clear();
  EndDialog(result);
}
