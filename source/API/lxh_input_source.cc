/*
 * Reads a document through the callbacks of a source record, of which the reader keeps its own
 * copy. Setting a source restarts at position 0, seek records the new position, and read uses it
 * to bound each request.
 */
#include "API/lxh_input_source.h"

#include <cstring>

#include "API/file_info.h"
#include "OBJECTS/text_utils.h"

void lxhInputSource::clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void lxhInputSource::copy(const lxhInputSource& other) {
  if (&other != this) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}

lxhInputSourceReader::lxhInputSourceReader() = default;

lxhInputSourceReader::lxhInputSourceReader(const lxhInputSource& source) { source_.copy(source); }

// The source's release callback is not called here.
lxhInputSourceReader::~lxhInputSourceReader() = default;

void lxhInputSourceReader::setSource(const lxhInputSource& source) {
  source_.copy(source);
  position_ = 0;
}

void lxhInputSourceReader::getFileInfo(FileInfo& info) {
  copyString(info.name, source_.name, sizeof info.name);
  copyString(info.displayName, source_.displayName ? source_.displayName : source_.name,
             sizeof info.displayName);
  info.size = source_.size;
  info.modified.copy(source_.modified);
  info.created.copy(source_.created);
  info.title[0] = 0;
  info.typeName[0] = 0;
}

int32_t lxhInputSourceReader::seek(int32_t position) {
  // Stored before the callback is checked, so it changes even when -1 is returned.
  position_ = position;
  if (!source_.seek) return -1;
  return source_.seek(source_.data, position);
}

int32_t lxhInputSourceReader::read(void* buffer, int32_t count) {
  // 64-bit, since size is unsigned 32-bit. With size 100 and position 90, a request for 20 becomes
  // 10; a position past the end gives 0.
  const int64_t left = static_cast<int64_t>(source_.size) - position_;
  const int64_t n = count < left ? count : left;
  if (n < 1 || !source_.read) return 0;
  return source_.read(source_.data, buffer, static_cast<int32_t>(n));
}
