// The container and image headers of an HD Photo file, read and checked in
// full before the codec is given the file: the codec asserts, recurses
// without end or reads past its buffers on damaged ones.
#pragma once

#include <cstdint>

struct WMPStream;

namespace lx {

// What the headers of a sound file say.
struct HdPhotoHeader {
  uint8_t pixelFormat[16] = {};  // the container's pixel format, as stored
  uint32_t width = 0;            // pixels of the image, after its window
  uint32_t height = 0;
  uint32_t imageOffset = 0;  // the coded image in the file
  uint32_t imageBytes = 0;
  uint32_t alphaOffset = 0;  // a separate coded alpha plane, else 0
  uint32_t alphaBytes = 0;
  bool interleavedAlpha = false;  // the image carries its own alpha plane
};

// Reads the headers of the file under stream and checks every field the
// codec takes from them: 0 with *header filled, or -1 when one is damaged,
// out of the file or not what the codec can take. The stream is left at
// the start of the file either way; header may be null.
int32_t readHdPhotoHeader(WMPStream* stream, HdPhotoHeader* header);

}  // namespace lx
