// Records of the document-parser interface that carry text positions.
//
// TextPosition (21 bytes): five u32 and one byte, meaningful only to the
// parser that made it; the engine's own parsers keep the byte position in
// the first word.
// TextBlock (37 bytes in 32-bit form): text length, buffer size, buffer, a
// TextPosition, progress in thousandths.
// ContainerItemInfo (2138 bytes): a FileInfo, the item's name inside its
// container (512 bytes) and a 32-bit index (ordinal, byte position or
// segment, as the container defines it).
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "file_info.h"

typedef struct TextPosition TextPosition;
typedef struct TextBlock TextBlock;
typedef struct ContainerItemInfo ContainerItemInfo;

#pragma pack(push, 1)
struct TextPosition {
  uint32_t words[5];
  uint8_t byte;

#ifdef __cplusplus
  TextPosition() { clear(); }
  void clear() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
  void copy(const TextPosition& other) {
    if (&other != this) memcpy(static_cast<void*>(this), &other, sizeof(*this));
  }
#endif
};

struct TextBlock {
  uint32_t length;      // characters in the buffer
  uint32_t bufferSize;  // bytes of the buffer
  char* buffer;
  TextPosition position;
  uint32_t progress;  // thousandths

#ifdef __cplusplus
  TextBlock() { memset(static_cast<void*>(this), 0, sizeof(*this)); }  // zeroed
  // Copies at most this block's buffer size of the other's text, the length
  // copied, the progress and the position.
  void copy(const TextBlock& other) {
    if (&other == this) return;
    uint32_t n = other.length < bufferSize ? other.length : bufferSize;
    if (!buffer || !other.buffer) n = 0;
    if (n) memmove(buffer, other.buffer, n);
    length = n;
    progress = other.progress;
    position.copy(other.position);
  }
#endif
};

struct ContainerItemInfo {
  FileInfo info;
  char itemName[512];
  uint32_t index;

#ifdef __cplusplus
  ContainerItemInfo() { clear(); }
  void clear() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
  void copy(const ContainerItemInfo& other) {
    if (&other != this) memcpy(static_cast<void*>(this), &other, sizeof(*this));
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(TextPosition) == 21, "TextPosition is a 21-byte record");
static_assert(sizeof(TextBlock) == 37 + 4, "TextBlock: one 8-byte pointer");
static_assert(sizeof(ContainerItemInfo) == 2138, "ContainerItemInfo is a 2138-byte record");
