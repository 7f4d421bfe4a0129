/*
 * Reads, scales and writes pictures through Magick++, behind the abstract kit interface. Load
 * wraps a decoded image in a picture object, Resize changes that object in place, and Save writes
 * a converted copy of it; FileInfo works on a path alone. The library reports errors by
 * exceptions, which these methods catch and turn into false, a null pointer or an empty vector.
 * Resize and Save cast to the picture class defined here, so they must be given pictures that came
 * from this kit.
 */
#include "publishing/imaging_kit.h"

#include <Magick++.h>

#include <mutex>

namespace {

class MagickPicture : public KitPicture {
 public:
  explicit MagickPicture(Magick::Image image) : image_(std::move(image)) {}
  int32_t width() const override { return static_cast<int32_t>(image_.columns()); }
  int32_t height() const override { return static_cast<int32_t>(image_.rows()); }
  std::vector<uint8_t> rgbPixels() const override {
    // Three bytes per pixel without padding between rows: 100 x 50 pixels need 15000 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width()) * static_cast<size_t>(height()) * 3);
    try {
      // Writing is not a const operation in Magick++, so it is done on a copy.
      Magick::Image copy = image_;
      copy.write(0, 0, image_.columns(), image_.rows(), "RGB", Magick::CharPixel, pixels.data());
    } catch (const std::exception&) {
      pixels.clear();
    }
    return pixels;
  }
  Magick::Image& image() { return image_; }
  const Magick::Image& image() const { return image_; }

 private:
  Magick::Image image_;
};

class MagickKit : public ImagingKit {
 public:
  // The library must be initialized before its images are used, and building the kit takes care of
  // that.
  MagickKit() { Magick::InitializeMagick(nullptr); }

  bool FileInfo(const std::string& path, PictureInfo* info) override {
    try {
      Magick::Image image;
      // A ping reads the picture's properties without decoding all its pixels.
      image.ping(path);
      info->width = static_cast<int32_t>(image.columns());
      info->height = static_cast<int32_t>(image.rows());
      info->bitsPerPixel = bitsOf(image);
      Magick::Geometry density = image.density();
      // Densities per centimetre are turned into dots per inch, so 100 becomes 254. Other units
      // are taken as per inch already.
      double scale = image.resolutionUnits() == Magick::PixelsPerCentimeterResolution ? 2.54 : 1.0;
      info->xDpi = density.width() * scale;
      info->yDpi = density.height() * scale;
      return info->width > 0 && info->height > 0;
    } catch (const std::exception&) {
      return false;
    }
  }

  std::unique_ptr<KitPicture> Load(const std::string& path, int32_t hintWidth, int32_t hintHeight) override {
    try {
      Magick::Image image;
      // The hint works only if it is set before the read, and only if both sides are given.
      if (hintWidth > 0 && hintHeight > 0)
        image.size(Magick::Geometry(static_cast<unsigned>(hintWidth), static_cast<unsigned>(hintHeight)));
      image.read(path);
      if (image.columns() == 0 || image.rows() == 0) return nullptr;
      return std::make_unique<MagickPicture>(std::move(image));
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  bool Resize(KitPicture& picture, int32_t width, int32_t height) override {
    if (width < 1 || height < 1) return false;
    try {
      Magick::Geometry size(static_cast<unsigned>(width), static_cast<unsigned>(height));
      size.aspect(true);  // exactly this size
      // Sampled down first, then filtered: the way to small pictures.
      static_cast<MagickPicture&>(picture).image().thumbnail(size);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  bool Save(const KitPicture& picture, const std::string& path, PictureFormat format) override {
    try {
      // The changes below are made to a copy, so the caller's picture keeps its transparency and
      // type.
      Magick::Image image = static_cast<const MagickPicture&>(picture).image();
      image.matte(false);
      image.type(Magick::TrueColorType);
      image.depth(8);
      // BMP3: the 40-byte header of a plain 24-bit bitmap.
      image.magick(format == PictureFormat::Jpeg ? "JPEG" : "BMP3");
      image.write(path);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  static int32_t bitsOf(const Magick::Image& image) {
    const unsigned depth = image.depth();
    switch (image.type()) {
      case Magick::BilevelType: return 1;
      case Magick::GrayscaleType: return static_cast<int32_t>(depth);
      case Magick::PaletteType: return 8;
      // The depth counts one channel: 8 bits make 24 per pixel, or 32 with an alpha channel.
      default: return static_cast<int32_t>(depth * (image.matte() ? 4 : 3));
    }
  }
};

}  // namespace

ImagingKit& DefaultImagingKit() {
  // Built at the first call and kept until the program ends; callers must not delete it.
  static MagickKit kit;
  return kit;
}
