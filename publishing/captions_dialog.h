// Titles and captions of a publication of pictures or host documents: a
// first step for the publication's title and description, then one step
// per hand-off page with its thumbnail. The thumbnails are bitmap files in
// the output folder that exist only while the dialog is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "publishing/imaging_kit.h"
#include "publishing/thumbnail_stamps.h"
#include "publishing/ui/dialog_model.h"

class CSitecasterApp;

constexpr int32_t kCaptionsTitleLabel = 5773;
constexpr int32_t kCaptionsCaptionLabel = 5771;
constexpr int32_t kCaptionsTitle = 5735;
constexpr int32_t kCaptionsCaption = 5736;
constexpr int32_t kCaptionsPicture = 5767;
constexpr int32_t kCaptionsPrevious = 5765;
constexpr int32_t kCaptionsNext = 5763;
constexpr int32_t kCaptionsHelp = 5761;
constexpr uint32_t kCaptionsHelpContext = 140;

class CCaptionsDlg : public ui::DialogModel {
 public:
  // The area the picture control has at opening.
  static constexpr ui::Rect kPictureArea = {0, 0, 240, 240};

  explicit CCaptionsDlg(CSitecasterApp& app, ImagingKit& kit = DefaultImagingKit());
  ~CCaptionsDlg() override;

  void OnInitDialog() override;
  void OnCommand(int32_t id) override;
  // The Help button and the help key: context 140.
  bool OnHelpInfo() override;
  void OnOK() override;
  void OnCancel() override;
  void OnNextPage();
  void OnPreviousPage();
  bool ShowPage(int32_t index);
  bool ShowThumbnail(const std::u16string& file);
  // Small thumbnails grow for display: by 230 / the longer side, at most 10.
  static StampSize EnlargeThumbnailSize(StampSize size);
  void InitPageLists();
  void ShowPublicationStep();
  void ShowPageStep();

  int32_t CurrentPage() const { return current_; }
  // The thumbnail file shown (also the picture control's text) and where
  // the picture control stands.
  const std::u16string& ShownThumbnail() const { return shown_; }
  ui::Rect PicturePlace() const { return place_; }

 private:
  void readEdits();
  void storePage();
  void showStoredTexts();
  // Shows the current page's thumbnail, making it first when needed; false
  // when the dialog was cancelled.
  bool showPageThumbnail();
  void close(int32_t result);

  CSitecasterApp& app_;
  ImagingKit& kit_;
  std::u16string title_, caption_;  // as read from the edits
  ui::Rect rect_;                   // at opening
  ui::Rect place_;                  // of the picture shown
  int32_t current_ = -1;            // page shown; -1 on the publication step
  bool publicationStep_ = true;
  std::vector<StampSize> sizes_;  // per hand-off page
  std::u16string shown_;          // thumbnail file shown; empty for none
};
