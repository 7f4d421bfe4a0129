// Stamps: reduced copies of pictures and scanned pages, as 24-bit JPEG
// files for web pages and BMP files for the captions dialog. A stamp that
// cannot be made is not reported; its file is simply missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "publishing/imaging_kit.h"

struct StampSize {
  int32_t width = 0;
  int32_t height = 0;
};

constexpr int32_t kStampBound = 255;  // longest side of a stamp

// A wanted size bounded to kStampBound on its longer side, keeping the
// proportions; sizes within the bound stay as asked.
StampSize BoundStampSize(double width, double height);

// 15 pixels per inch of a page width x height at dpi. A dpi of 0 or below
// gives the upper bound in the page's proportions, or in the picture's when
// the page gives no size (pictureWidth, pictureHeight).
StampSize PageStampSize(int32_t width, int32_t height, int32_t dpi, int32_t pictureWidth, int32_t pictureHeight);

// The source loaded and reduced to the bounded size; null on failure.
std::unique_ptr<KitPicture> MakeStampBitmap(ImagingKit& kit, const std::string& source, int32_t width, int32_t height);

void SaveJpegStamp(const std::string& source, const std::string& target, int32_t width, int32_t height,
                   ImagingKit& kit = DefaultImagingKit());
void SaveBmpStamp(const std::string& source, const std::string& target, int32_t width, int32_t height,
                  ImagingKit& kit = DefaultImagingKit());
