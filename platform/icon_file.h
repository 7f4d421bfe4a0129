// Icon files (".ico"): several pictures of one icon at different sizes.
//
//   u16 0, u16 1 (icon), u16 count
//   count entries of 16 bytes: u8 width (0: 256), u8 height, u8 colours,
//     u8 0, u16 planes, u16 bits, u32 bytes, u32 offset of the picture
//   each picture an icon DIB (dib_image.h) at its offset
//
// Little-endian. Pictures stored as PNG are not read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi_objects.h"

namespace lx {

// The picture of the file that suits size (gdi_objects.h), as an icon the
// caller destroys; null when the file cannot be read or holds no picture
// that can be.
HICON loadIconFile(const std::string& path, int32_t size);

}  // namespace lx
