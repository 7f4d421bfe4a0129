/*
 * Reads a document through a copied callback record, with 64-bit positions when the data is a live
 * InputSourceEx and 32-bit ones otherwise. seek() sets the position from which read() limits its
 * count; read() does not advance it, so callers seek before reading elsewhere.
 */
#include "IMPORT/lxh_input_source_reader.h"

#include "API/file_info.h"
#include "IMPORT/input_source_ex.h"
#include "OBJECTS/text_utils.h"

lxhInputSourceReader::lxhInputSourceReader() = default;

lxhInputSourceReader::lxhInputSourceReader(const lxhInputSource& source) { source_.copy(source); }

lxhInputSourceReader::~lxhInputSourceReader() = default;

void lxhInputSourceReader::setSource(const lxhInputSource& source) {
  source_.copy(source);
  position_ = 0;
}

void lxhInputSourceReader::getFileInfo(FileInfo& info) {
  copyString(info.name, source_.name, sizeof info.name);
  copyString(info.displayName, source_.displayName ? source_.displayName : source_.name, sizeof info.displayName);
  info.size = source_.size;
  info.modified.copy(source_.modified);
  info.created.copy(source_.created);
  info.title[0] = 0;
  info.typeName[0] = 0;
}

int32_t lxhInputSourceReader::seek(int64_t position) {
  position_ = position;
  unreachable_ = false;
  if (position > INT32_MAX) {
    if (InputSourceEx* own = InputSourceEx::fromData(source_.data)) return own->seekTo(position);
    unreachable_ = true;
    return -1;
  }
  if (!source_.seek) return -1;
  return source_.seek(source_.data, static_cast<int32_t>(position));
}

int64_t lxhInputSourceReader::size() const {
  // The largest 32-bit value may stand for a bigger document, so only then is the source asked for
  // its true size.
  if (source_.size == UINT32_MAX)
    if (const InputSourceEx* own = InputSourceEx::fromData(source_.data)) return own->size();
  return source_.size;
}

int64_t lxhInputSourceReader::reach() const {
  const int64_t whole = size();
  if (whole <= INT32_MAX || InputSourceEx::fromData(source_.data) != nullptr) return whole;
  return INT32_MAX;
}

int32_t lxhInputSourceReader::read(void* buffer, int32_t count) {
  if (unreachable_) return 0;
  const int64_t left = size() - position_;
  // With 10 bytes left, a request for 100 becomes 10. Past the end the result is negative, and the
  // source is not called.
  const int64_t n = count < left ? count : left;
  if (n < 1 || !source_.read) return 0;
  return source_.read(source_.data, buffer, static_cast<int32_t>(n));
}
