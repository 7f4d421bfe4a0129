/*
 * Zeroes and copies the packed date as raw bytes, skipping self-copies.
 */
#include "API/file_date.h"

#include <cstring>

void FileDate::clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void FileDate::copy(const FileDate& other) {
  if (&other != this) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}
