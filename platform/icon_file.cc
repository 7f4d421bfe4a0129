/*
 * Reads a whole icon file into memory, checks its header and list, then decodes each picture and
 * keeps the one that suits the wanted size. A damaged entry is passed over, so one readable
 * picture is enough.
 */
#include "platform/icon_file.h"

#include <fstream>
#include <vector>

#include "platform/dib_image.h"
#include "source/OBJECTS/le_coding.h"

namespace lx {
namespace {

constexpr size_t kHeader = 6;
constexpr size_t kEntry = 16;
constexpr size_t kMaxFile = 16u << 20;

}  // namespace

HICON loadIconFile(const std::string& path, int32_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  if (length < static_cast<std::streamoff>(kHeader) || length > static_cast<std::streamoff>(kMaxFile)) return nullptr;
  std::vector<uint8_t> file(static_cast<size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), length)) return nullptr;
  if (getU16(file.data()) != 0 || getU16(file.data() + 2) != 1) return nullptr;
  size_t count = getU16(file.data() + 4);
  // count is at most 65535, so the product cannot overflow.
  if (kHeader + count * kEntry > file.size()) return nullptr;

  RgbaImage best;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = file.data() + kHeader + i * kEntry;
    size_t bytes = getU32(e + 8), offset = getU32(e + 12);
    // The offset is checked first so that the subtraction cannot wrap below zero.
    if (offset > file.size() || bytes > file.size() - offset) continue;
    RgbaImage image;
    if (!iconDibToRgba(file.data() + offset, bytes, &image)) continue;
    // The decoded width decides, not the one in the list. best.width 0 means none yet.
    if (suitsSizeBetter(image.width, best.width, size)) best = std::move(image);
  }
  return best.width ? createIcon(std::move(best)) : nullptr;
}

}  // namespace lx
