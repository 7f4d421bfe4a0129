// The start of an HD Photo file, as far as the signature test reads it:
//
//   offset  size  value
//        0     2  "II"        little-endian byte order
//        2     2  0x01BC      low byte 0xBC marks HD Photo; the high byte
//                             is the format version and is not checked
//        4     4  offset of the first directory (not read here)
#include "plugins/photocodec/hd_photo_signature.h"

#include "OBJECTS/le_coding.h"
#include "plugins/photocodec/if_types.h"
#include "plugins/photocodec/jxr_glue.h"
#include "plugins/photocodec/wmp_file_stream.h"

namespace {
constexpr uint8_t kHdPhotoMark = 0xBC;
}

int32_t IsHdPhotoFile(const char* path, uint8_t* isHdPhoto) {
  if (isHdPhoto) *isHdPhoto = 0;
  WMPStream* stream = nullptr;
  if (lx::openFileStream(path, PKStreamOpenRead, &stream) != IF_OK) return IF_CANNOT_OPEN;
  uint8_t head[4] = {};
  bool match = stream->Read(stream, head, 2) == IF_OK && head[0] == 'I' && head[1] == 'I' &&
               stream->Read(stream, head + 2, 2) == IF_OK && (lx::getU16(head + 2) & 0xFF) == kHdPhotoMark;
  stream->Close(&stream);
  if (!match) return IF_ERROR;
  if (isHdPhoto) *isHdPhoto = 1;
  return IF_OK;
}
