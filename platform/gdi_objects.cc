/*
 * Keeps icons and bitmaps as heap objects of one type, told apart by a kind, and records each in a
 * set of live handles. Creation adds to the set, and lookup and destruction ask it before they
 * follow the pointer. The rest is plain arithmetic on pictures: choosing a size and scaling down.
 */
#include "platform/gdi_objects.h"

#include "source/OBJECTS/live_set.h"

namespace lx {

struct GdiObject {
  enum class Kind { Icon, Bitmap } kind;
  RgbaImage image;
};

namespace {

LiveSet& live() {
  static LiveSet l;
  return l;
}

GdiObject* create(GdiObject::Kind kind, RgbaImage image) {
  // Widening to size_t before the product keeps large sizes from overflowing 32 bits.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
    return nullptr;
  auto* object = new GdiObject{kind, std::move(image)};
  live().add(object);
  return object;
}

bool destroy(GdiObject* object, GdiObject::Kind kind) {
  // contains must come first, since a dead handle may not be read for its kind. A wrong kind
  // leaves the object live.
  if (!live().contains(object) || object->kind != kind || !live().take(object)) return false;
  delete object;
  return true;
}

const RgbaImage* imageOf(GdiObject* object, GdiObject::Kind kind) {
  return live().contains(object) && object->kind == kind ? &object->image : nullptr;
}

}  // namespace

HICON createIcon(RgbaImage image) { return create(GdiObject::Kind::Icon, std::move(image)); }
HBITMAP createBitmap(RgbaImage image) { return create(GdiObject::Kind::Bitmap, std::move(image)); }
bool DestroyIcon(HICON icon) { return destroy(icon, GdiObject::Kind::Icon); }
bool DeleteObject(HBITMAP bitmap) { return destroy(bitmap, GdiObject::Kind::Bitmap); }
const RgbaImage* iconImage(HICON icon) { return imageOf(icon, GdiObject::Kind::Icon); }
const RgbaImage* bitmapImage(HBITMAP bitmap) { return imageOf(bitmap, GdiObject::Kind::Bitmap); }

size_t liveGdiObjects() { return live().size(); }

// For size 24 and widths 16, 32, 48 in turn: 16 is taken as the first, 32 replaces it as the first
// one large enough, and 48 loses to the closer 32.
bool suitsSizeBetter(int32_t candidate, int32_t current, int32_t size) {
  if (current <= 0) return true;
  if (current == size) return false;
  if (candidate == size) return true;
  if (candidate > size) return current < size || candidate < current;
  return current < size && candidate > current;
}

RgbaImage scaleImageDown(const RgbaImage& image, int32_t width, int32_t height) {
  RgbaImage out(width, height);
  for (int32_t y = 0; y < height; ++y) {
    // Each row's end is the next row's start, so source rows are neither skipped nor counted
    // twice: 5 rows into 2 give 0 to 2 and 2 to 5. The product is 64-bit so that it cannot
    // overflow.
    int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * image.height / height);
    int32_t y1 = static_cast<int32_t>(static_cast<int64_t>(y + 1) * image.height / height);
    for (int32_t x = 0; x < width; ++x) {
      int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(x) * image.width / width);
      int32_t x1 = static_cast<int32_t>(static_cast<int64_t>(x + 1) * image.width / width);
      uint64_t sum[3] = {0, 0, 0}, alpha = 0, count = 0;
      for (int32_t sy = y0; sy < y1; ++sy) {
        for (int32_t sx = x0; sx < x1; ++sx) {
          const uint8_t* p = image.at(sx, sy);
          for (int c = 0; c < 3; ++c) sum[c] += static_cast<uint64_t>(p[c]) * p[3];
          alpha += p[3];
          ++count;
        }
      }
      uint8_t* q = out.at(x, y);
      // Adding half the divisor rounds to nearest. A fully transparent area has no weight to
      // divide by and becomes black.
      for (int c = 0; c < 3; ++c) q[c] = alpha ? static_cast<uint8_t>((sum[c] + alpha / 2) / alpha) : 0;
      q[3] = count ? static_cast<uint8_t>((alpha + count / 2) / count) : 0;
    }
  }
  return out;
}

}  // namespace lx
