/*
 * Works out stamp sizes and writes stamp files. Both save functions go through saveStamp, which
 * has MakeStampBitmap check, load and resize the source, then saves the result or removes the
 * target. PageStampSize only computes a size, for a caller to pass on.
 */
#include "publishing/thumbnail_stamps.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "publishing/ui/wait_cursor.h"

namespace {

// Truncated towards zero and kept within int32_t.
int32_t toPixels(double value) {
  // Written as a negation because each comparison with NaN is false.
  if (!(value > 0)) return 0;  // also NaN
  // Converting a double beyond the range of int32_t is undefined, so large values stop here.
  if (value >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(value);
}

void saveStamp(ImagingKit& kit, const std::string& source, const std::string& target, int32_t width, int32_t height,
               PictureFormat format) {
  // Lives until the function returns, so the cursor covers loading and saving on both ways out.
  const ui::WaitCursor wait;
  std::unique_ptr<KitPicture> stamp = MakeStampBitmap(kit, source, width, height);
  if (stamp && kit.Save(*stamp, target, format)) return;
  // This also removes a stamp left at the target by an earlier run.
  unlink(target.c_str());  // nothing half-written stays
}

}  // namespace

StampSize BoundStampSize(double width, double height) {
  if (width > kStampBound || height > kStampBound) {
    if (height < width) {
      // The shorter side is computed before the longer one is overwritten, as it needs the old
      // value: 400 x 300 gives 300 * 255 / 400 = 191.25, so 255 x 191.
      height = std::trunc(height * kStampBound / width);
      width = kStampBound;
    } else {
      width = std::trunc(width * kStampBound / height);
      height = kStampBound;
    }
  }
  return {toPixels(width), toPixels(height)};
}

StampSize PageStampSize(int32_t width, int32_t height, int32_t dpi, int32_t pictureWidth, int32_t pictureHeight) {
  if (dpi > 0) {
    // The factor 15.0 makes the product a double, which cannot overflow as an int32_t would. 1700
    // pixels at 200 dpi give 127.5, cut to 127.
    return {toPixels(std::trunc(width * 15.0 / dpi)), toPixels(std::trunc(height * 15.0 / dpi))};
  }
  // Without a resolution the stamp takes the bound in the page's (or the
  // picture's) proportions.
  double w = width, h = height;
  // One missing side discards both, so page and picture sizes are never mixed.
  if (w <= 0 || h <= 0) {
    w = pictureWidth;
    h = pictureHeight;
  }
  if (w <= 0 || h <= 0) return {kStampBound, kStampBound};
  // Multiplied before dividing, so that the longer side comes out at the bound.
  const double longer = std::max(w, h);
  // At least one pixel remains: for 1000 x 1 the height would be 0.255, cut to 0.
  return {std::max(1, toPixels(std::trunc(w * kStampBound / longer))),
          std::max(1, toPixels(std::trunc(h * kStampBound / longer)))};
}

std::unique_ptr<KitPicture> MakeStampBitmap(ImagingKit& kit, const std::string& source, int32_t width, int32_t height) {
  PictureInfo info;
  if (!kit.FileInfo(source, &info)) return nullptr;
  const StampSize size = BoundStampSize(width, height);
  std::unique_ptr<KitPicture> picture = kit.Load(source, size.width, size.height);
  if (!picture) return nullptr;
  if (!kit.Resize(*picture, size.width, size.height)) return nullptr;
  return picture;
}

void SaveJpegStamp(const std::string& source, const std::string& target, int32_t width, int32_t height,
                   ImagingKit& kit) {
  saveStamp(kit, source, target, width, height, PictureFormat::Jpeg);
}

void SaveBmpStamp(const std::string& source, const std::string& target, int32_t width, int32_t height,
                  ImagingKit& kit) {
  saveStamp(kit, source, target, width, height, PictureFormat::Bmp);
}
