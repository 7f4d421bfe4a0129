// The appearance page of the options sheet: the link style with its
// preview, thumbnails per row, the captions prompt and the background
// picture with its preview.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "publishing/imaging_kit.h"
#include "publishing/options_sheet.h"

constexpr int32_t kRadioHypertext = 5732, kRadioThumbnail = 5733, kRadioEmbed = 5734;
constexpr int32_t kStylePreview = 5751;
constexpr int32_t kThumbnailsPerRow = 5735;
constexpr int32_t kPromptForCaptions = 5738;
constexpr int32_t kBackgroundList = 5719, kAddBackgrounds = 5730;
constexpr int32_t kBackgroundPreview = 5753, kNoPreviewLabel = 5755;
constexpr int32_t kFormatFocusTarget = 5757;
constexpr int32_t kFormatShowOptions = 5782;

// A device-independent picture already scaled to the preview.
struct PreviewPicture {
  uint32_t headerSize = 40;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t paletteEntries = 0;
  uint32_t compression = 0;  // none
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  std::vector<uint8_t> rgb;  // rows from the top, 3 bytes per pixel
};

// The background preview control: the picture and where it is drawn.
class CPreviewStatic {
 public:
  void SetPicture(PreviewPicture picture, const ui::Rect& place);
  void Clear();
  // What the control paints: its picture at the place's top-left corner at
  // the picture's own size, relative to the control's area; false without
  // a picture (the control paints as a plain one).
  bool OnPaint(const ui::Rect& area, ui::DrawnPicture* out) const;
  bool HasPicture() const { return has_; }
  const PreviewPicture& Picture() const { return picture_; }
  const ui::Rect& Place() const { return place_; }

 private:
  bool has_ = false;
  PreviewPicture picture_;
  ui::Rect place_;
};

// The bit count and palette of a preview for a file's bits per pixel.
void PreviewBitCount(int32_t bitsPerPixel, uint16_t* bitCount, uint32_t* paletteEntries);
// A w x h picture fitted into the rectangle, keeping its proportions and
// centred on the other side.
ui::Rect FitIntoRect(const ui::Rect& area, int32_t w, int32_t h);

class CFormatPage : public COptionsPage {
 public:
  // The preview control's area.
  static constexpr ui::Rect kPreviewArea = {0, 0, 160, 160};

  CFormatPage(COptionsSheet& sheet, CSitecasterApp& app, ImagingKit& kit);

  void OnCommand(int32_t id) override;
  void OnChange(int32_t id) override;
  void OnKillFocus(int32_t id) override;
  bool OnKillActive() override;
  bool DrawnPictureOf(int32_t id, ui::DrawnPicture* out) const override;

  void OnLinkHypertext();
  void OnLinkThumbnail();
  void OnLinkEmbed();
  void FillBackgroundList();
  void OnBackgroundChange();
  void OnAddBackgrounds();
  // False when adding should stop (Cancel).
  bool CopyBackgroundFile(const std::u16string& source);
  void CopyBackgrounds(const std::vector<std::u16string>& sources);
  void ShowBackgroundPreview(const std::u16string& path);
  bool ValidatePage();

  const CPreviewStatic& Preview() const { return preview_; }

 protected:
  void FillPage() override;
  void RefreshPage() override;

 private:
  void showStylePreview(const std::u16string& file);
  void hidePreview();

  ImagingKit& kit_;
  ui::Rect previewRect_;
  CPreviewStatic preview_;
};
