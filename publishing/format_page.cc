/*
 * Lets the user choose how pictures are linked, how many thumbnails go in a row and which
 * background picture the pages get, and keeps these choices in the shared publish options. The
 * background list is read from the backgrounds folder; selecting an entry loads the file through
 * the imaging kit, scales it to the preview area and hands the pixels to the preview control,
 * which supplies them when drawn. Adding backgrounds copies files into that folder and reads the
 * list again. The row count is kept as typed text and becomes a number when the page is validated.
 */
#include "publishing/format_page.h"

#include <dirent.h>

#include <algorithm>

#include "path_helpers.h"
#include "platform/message_box.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "publishing/page_files.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"

namespace {

constexpr int32_t kMostThumbnailsPerRow = 10;

// File names of the folder with the extension (any case), sorted.
std::vector<std::u16string> picturesIn(const std::u16string& folder, const std::u16string& extension) {
  std::vector<std::u16string> names;
  DIR* dir = opendir(lx::utf16ToUtf8(folder).c_str());
  // A folder that cannot be opened counts as one without pictures.
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::u16string name = lx::utf8ToUtf16(entry->d_name);
    // The name must be longer than the extension, so a file called just ".jpg" is left out and the
    // subtraction below cannot go under zero.
    if (name.size() > extension.size() &&
        lx::equalNoCase(std::u16string_view(name).substr(name.size() - extension.size()), extension))
      names.push_back(name);
  }
  closedir(dir);
  // readdir gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

// Two digits at most, so the number cannot overflow: "05" reads as 5, while "0", "11" and "3a" are
// refused. The count is also written when it is out of range, so callers must look at the result
// first.
bool readsAsRowCount(const std::u16string& text, int32_t* count) {
  if (text.empty() || text.size() > 2) return false;
  int32_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
  }
  *count = n;
  return n >= 1 && n <= kMostThumbnailsPerRow;
}

}  // namespace

void CPreviewStatic::SetPicture(PreviewPicture picture, const ui::Rect& place) {
  picture_ = std::move(picture);
  place_ = place;
  has_ = true;
}

void CPreviewStatic::Clear() {
  picture_ = PreviewPicture();
  has_ = false;
}

// Draws nothing unless the buffer holds exactly three bytes per pixel. The pixels are lent, not
// copied: out->rgb is valid until the next SetPicture or Clear. The place is made relative to the
// area, so a picture at left 30 in an area starting at 10 is drawn at 20.
bool CPreviewStatic::OnPaint(const ui::Rect& area, ui::DrawnPicture* out) const {
  if (!has_ || picture_.rgb.size() != static_cast<size_t>(picture_.width) * picture_.height * 3) return false;
  out->width = picture_.width;
  out->height = picture_.height;
  out->rgb = picture_.rgb.data();
  out->place = {place_.left - area.left, place_.top - area.top, place_.left - area.left + picture_.width,
                place_.top - area.top + picture_.height};
  return true;
}

// Rounds up to the next depth that has a palette: 3 bits give 4 bits and 16 entries. Above 8 the
// depth is kept and there is no palette, so 24 stays 24 with 0 entries.
void PreviewBitCount(int32_t bitsPerPixel, uint16_t* bitCount, uint32_t* paletteEntries) {
  struct Step {
    int32_t upTo;
    uint16_t bits;
    uint32_t palette;
  };
  static const Step kSteps[] = {{1, 1, 2}, {2, 2, 4}, {4, 4, 16}, {8, 8, 256}};
  for (const Step& s : kSteps)
    if (bitsPerPixel <= s.upTo) {
      *bitCount = s.bits;
      *paletteEntries = s.palette;
      return;
    }
  *bitCount = static_cast<uint16_t>(bitsPerPixel);
  *paletteEntries = 0;
}

ui::Rect FitIntoRect(const ui::Rect& area, int32_t w, int32_t h) {
  // 64 bits wide, so that the products below do not overflow.
  const int64_t W = area.right - area.left, H = area.bottom - area.top;
  ui::Rect r = area;
  if (w <= 0 || h <= 0) return r;
  // True when the width is the tighter limit. For 300 x 200 in a 100 x 100 area, 100 * 300 / 200 =
  // 150 is more than 100, so the full width is used, the height is 66 and the top moves down by
  // 17. Smaller pictures are enlarged by the same rule.
  if (W < H * w / h) {
    const int32_t height = static_cast<int32_t>(W * h / w);
    r.top = area.top + static_cast<int32_t>((H - height) / 2);
    r.bottom = r.top + height;
  } else {
    const int32_t width = static_cast<int32_t>(H * w / h);
    r.left = area.left + static_cast<int32_t>((W - width) / 2);
    r.right = r.left + width;
  }
  return r;
}

CFormatPage::CFormatPage(COptionsSheet& sheet, CSitecasterApp& app, ImagingKit& kit)
    : COptionsPage(kTemplateFormatPage, sheet, app), kit_(kit) {
  addRadioGroup({kRadioHypertext, kRadioThumbnail, kRadioEmbed});
}

void CFormatPage::FillPage() {
  const PublishOptions& o = app_.Options();
  setText(kThumbnailsPerRow, o.thumbnailsText);
  setChecked(kPromptForCaptions, o.promptForCaptions);
  // Must be set before the list is filled, since that may already show a preview fitted into this
  // area.
  previewRect_ = kPreviewArea;
  FillBackgroundList();
  // The handlers check the radio button, show the sample and store the style again; a value that
  // is neither hypertext nor embed thus becomes thumbnail.
  if (o.linkStyle == kLinkHypertext)
    OnLinkHypertext();
  else if (o.linkStyle == kLinkEmbed)
    OnLinkEmbed();
  else
    OnLinkThumbnail();
}

void CFormatPage::RefreshPage() { setChecked(kFormatShowOptions, app_.Options().showOptions); }

void CFormatPage::showStylePreview(const std::u16string& file) {
  setText(kStylePreview, JoinPath(app_.Options().previewsFolder, file));
}

void CFormatPage::OnLinkHypertext() {
  app_.Options().linkStyle = kLinkHypertext;
  checkRadio(kRadioHypertext);
  showStylePreview(app_.Options().hyperlinkPreview);
}

void CFormatPage::OnLinkThumbnail() {
  app_.Options().linkStyle = kLinkThumbnail;
  checkRadio(kRadioThumbnail);
  showStylePreview(app_.Options().thumbnailPreview);
}

void CFormatPage::OnLinkEmbed() {
  app_.Options().linkStyle = kLinkEmbed;
  checkRadio(kRadioEmbed);
  showStylePreview(app_.Options().embedPreview);
}

void CFormatPage::OnCommand(int32_t id) {
  PublishOptions& o = app_.Options();
  switch (id) {
    case kRadioHypertext: return OnLinkHypertext();
    case kRadioThumbnail: return OnLinkThumbnail();
    case kRadioEmbed: return OnLinkEmbed();
    case kPromptForCaptions: o.promptForCaptions = checked(kPromptForCaptions); return;
    case kFormatShowOptions: o.showOptions = checked(kFormatShowOptions); return;
    case kAddBackgrounds: return OnAddBackgrounds();
    default: COptionsPage::OnCommand(id);
  }
}

// Typing a row count implies the thumbnail style; the text is stored when the edit loses the
// focus.
void CFormatPage::OnChange(int32_t id) {
  if (id == kThumbnailsPerRow)
    OnLinkThumbnail();
  else if (id == kBackgroundList)
    OnBackgroundChange();
}

void CFormatPage::OnKillFocus(int32_t id) {
  if (id == kThumbnailsPerRow) app_.Options().thumbnailsText = text(id);
}

void CFormatPage::FillBackgroundList() {
  PublishOptions& o = app_.Options();
  // Entry 0 stands for no background. The .jpg files follow and then the .gif files, each group
  // sorted by itself.
  std::vector<std::u16string> entries = {app_.LoadText(kTextNoBackground)};
  for (const char16_t* extension : {u".jpg", u".gif"})
    for (std::u16string& name : picturesIn(o.backgroundsFolder, extension)) entries.push_back(std::move(name));
  int32_t chosen = 0;
  // Starts at 1, so a stored name that is not in the folder leaves entry 0 chosen. This has to
  // happen before the entries are moved into the control.
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i] == o.backgroundFile) chosen = static_cast<int32_t>(i);
  setItems(kBackgroundList, std::move(entries));
  setSelection(kBackgroundList, chosen);
  if (chosen == 0) {
    o.backgroundPath.clear();
    hidePreview();
    show(kNoPreviewLabel, false);
  } else {
    o.backgroundPath = JoinPath(o.backgroundsFolder, o.backgroundFile);
    ShowBackgroundPreview(o.backgroundPath);
  }
}

void CFormatPage::OnBackgroundChange() {
  PublishOptions& o = app_.Options();
  const int32_t index = selection(kBackgroundList);
  // Any index below 0 is treated like the first entry.
  if (index <= 0) {
    o.backgroundPath.clear();
    hidePreview();
    show(kNoPreviewLabel, false);
    o.backgroundFile = app_.LoadText(kTextNoBackground);
    return;
  }
  o.backgroundFile = control(kBackgroundList).items[static_cast<size_t>(index)];
  o.backgroundPath = JoinPath(o.backgroundsFolder, o.backgroundFile);
  ShowBackgroundPreview(o.backgroundPath);
}

bool CFormatPage::DrawnPictureOf(int32_t id, ui::DrawnPicture* out) const {
  return id == kBackgroundPreview && preview_.OnPaint(previewRect_, out);
}

void CFormatPage::hidePreview() {
  preview_.Clear();
  show(kBackgroundPreview, false);
}

// Any step that fails, from reading the file's information to resizing, ends with the preview
// hidden and the "no preview" label shown.
void CFormatPage::ShowBackgroundPreview(const std::u16string& path) {
  const std::string file = lx::utf16ToUtf8(path);
  PictureInfo info;
  std::unique_ptr<KitPicture> picture;
  if (kit_.FileInfo(file, &info)) picture = kit_.Load(file);
  const ui::Rect place = picture ? FitIntoRect(previewRect_, picture->width(), picture->height()) : ui::Rect();
  if (!picture || !kit_.Resize(*picture, place.right - place.left, place.bottom - place.top)) {
    hidePreview();
    show(kNoPreviewLabel, true);
    return;
  }
  PreviewPicture dib;
  dib.width = picture->width();
  dib.height = picture->height();
  // Depth and resolution describe the file on disk; the size and pixels come from the resized
  // picture.
  PreviewBitCount(info.bitsPerPixel, &dib.bitCount, &dib.paletteEntries);
  // From dots per inch to pixels per metre, an inch being 0.0254 m: 96 becomes 3779, with the
  // fraction dropped.
  dib.xPelsPerMeter = static_cast<int32_t>(info.xDpi * 10000 / 254);
  dib.yPelsPerMeter = static_cast<int32_t>(info.yDpi * 10000 / 254);
  dib.rgb = picture->rgbPixels();
  preview_.SetPicture(std::move(dib), place);
  setText(kBackgroundPreview, path);
  show(kBackgroundPreview, true);
  show(kNoPreviewLabel, false);
}

void CFormatPage::OnAddBackgrounds() {
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::OpenFiles;
  request.title = app_.LoadText(kTextAddBackgroundsTitle);
  request.filter = app_.LoadText(kTextAddBackgroundsFilter);
  request.initial = app_.Options().outputFolder;
  request.mustExist = true;
  ui::FileDialogResult chosen = app_.Ui().fileDialog(request);
  if (!chosen.ok) return;
  CopyBackgrounds(chosen.paths);
  // Done even if the user cancelled midway, because files copied before that stay in the folder.
  FillBackgroundList();
}

void CFormatPage::CopyBackgrounds(const std::vector<std::u16string>& sources) {
  for (const std::u16string& source : sources)
    if (!CopyBackgroundFile(source)) return;
}

// False means only that the user chose Cancel, which stops the remaining files. No skips this
// file, and a failed copy shows a warning; both return true so that the next file gets its turn.
bool CFormatPage::CopyBackgroundFile(const std::u16string& source) {
  const std::u16string name = GetFileNamePart(source);
  const std::u16string target = JoinPath(app_.Options().backgroundsFolder, name);
  if (FileExists(target)) {
    const int32_t answer =
        ask(app_.LoadText(kTextBackgroundExists) + u"\n\n" + name + u"\n\n" + app_.LoadText(kTextReplaceBackground),
            lx::MB_ICONWARNING | lx::MB_YESNOCANCEL, app_.LoadText(kTextBackgroundsCaption));
    if (answer == lx::IDCANCEL) return false;
    if (answer == lx::IDNO) return true;
  }
  if (!CopyFileReplacing(source, target))
    ask(lx::formatText(app_.LoadText(kTextBackgroundCopyFailed), {target}), lx::MB_ICONWARNING,
        sheet_.QuestionCaption());
  return true;
}

bool CFormatPage::OnKillActive() {
  // Takes the focus from the row count edit so that its text is stored first; ValidatePage reads
  // the stored text, not the control.
  takeFocus(kFormatFocusTarget);
  return ValidatePage();
}

bool CFormatPage::ValidatePage() {
  PublishOptions& o = app_.Options();
  // The row count matters to the thumbnail style alone. With another style, unusable text does not
  // keep the user on the page and the last number stays.
  if (o.linkStyle != kLinkThumbnail) return true;
  int32_t count = 0;
  if (!readsAsRowCount(o.thumbnailsText, &count)) return refuse(kTextThumbnailsPerRow);
  o.thumbnailsPerRow = count;
  return true;
}
