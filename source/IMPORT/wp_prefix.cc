#include "IMPORT/wp_prefix.h"

#include <cstring>

#include "IMPORT/lxh_input_source_reader.h"

WPPrefix::WPPrefix(const uint8_t* b) {
  std::memcpy(signature, b, 4);
  documentArea = static_cast<uint32_t>(b[4] | (b[5] << 8) | (b[6] << 16)) | (static_cast<uint32_t>(b[7]) << 24);
  productType = b[8];
  fileType = b[9];
  major = b[10];
  minor = b[11];
  key = static_cast<uint16_t>(b[12] | (b[13] << 8));
  indexOffset = static_cast<uint16_t>(b[14] | (b[15] << 8));
}

bool WPPrefix::isWordPerfect() const {
  static const uint8_t kSignature[4] = {0xFF, 'W', 'P', 'C'};
  return std::memcmp(signature, kSignature, 4) == 0 && productType == 1 && fileType == 10;
}

uint16_t recognizeWPPrefix(lxhInputSource* source, int32_t offset, uint8_t major) {
  if (!source) return 0;
  lxhInputSourceReader reader(*source);
  uint8_t bytes[WPPrefix::kSize];
  if (reader.seek(offset) < 0 || reader.read(bytes, sizeof bytes) != static_cast<int32_t>(sizeof bytes)) return 0;
  const WPPrefix prefix(bytes);
  return prefix.isWordPerfect() && prefix.major == major ? 100 : 0;
}
