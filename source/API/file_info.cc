/*
 * Zeroes and copies the whole pointer-free record bytewise, skipping self-copies.
 */
#include "API/file_info.h"

#include <cstring>

void FileInfo::clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void FileInfo::copy(const FileInfo& other) {
  if (&other != this) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}
