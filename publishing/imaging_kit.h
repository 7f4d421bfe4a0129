// The pictures the publisher reads and writes: file information, loading,
// a resize to an exact size, and 24-bit JPEG and BMP files. One kit serves
// the stamps of pages, the captions dialog's thumbnails and the background
// preview; tests may hand in another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PictureInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // as stored
  double xDpi = 0;           // 0 when the file gives none
  double yDpi = 0;
};

enum class PictureFormat { Jpeg, Bmp };

// A picture in memory, as the kit loaded or resized it.
class KitPicture {
 public:
  virtual ~KitPicture() = default;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  // Rows from the top, 3 bytes per pixel (red, green, blue).
  virtual std::vector<uint8_t> rgbPixels() const = 0;
};

class ImagingKit {
 public:
  virtual ~ImagingKit() = default;
  // False when the file is not a picture the kit reads.
  virtual bool FileInfo(const std::string& path, PictureInfo* info) = 0;
  // A size hint lets the kit decode a large picture at a reduced scale that
  // is still at least that size (0: the picture's own size).
  virtual std::unique_ptr<KitPicture> Load(const std::string& path, int32_t hintWidth = 0, int32_t hintHeight = 0) = 0;
  // To exactly width x height; false for a size below 1.
  virtual bool Resize(KitPicture& picture, int32_t width, int32_t height) = 0;
  // 24 bits per pixel.
  virtual bool Save(const KitPicture& picture, const std::string& path, PictureFormat format) = 0;
};

// The kit of the program, over GraphicsMagick.
ImagingKit& DefaultImagingKit();
