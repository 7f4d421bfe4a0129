/*
 * Zeroes and copies the plain records that carry text positions; copying a record onto itself does
 * nothing. A text block is the exception to the byte copy: it keeps its own buffer pointer and
 * size and takes over only the text that fits.
 */
#include "API/text_block.h"

#include <cstring>

void TextPosition::clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void TextPosition::copy(const TextPosition& other) {
  if (&other != this) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}

TextBlock::TextBlock() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void TextBlock::copy(const TextBlock& other) {
  if (&other == this) return;
  // A text of 100 bytes copied into a 40-byte buffer leaves length 40, and no terminator is added.
  uint32_t n = other.length < bufferSize ? other.length : bufferSize;
  // Without both buffers the length becomes 0, but progress and position are still copied.
  if (!buffer || !other.buffer) n = 0;
  if (n) std::memmove(buffer, other.buffer, n);
  length = n;
  progress = other.progress;
  position.copy(other.position);
}

void ContainerItemInfo::clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void ContainerItemInfo::copy(const ContainerItemInfo& other) {
  if (&other != this) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}
