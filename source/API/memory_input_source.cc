/*
 * Serves a private copy of a text through the seek, read and release callbacks of an input source
 * record. fill puts the object's address in the data word, and each callback gets the object back
 * through from, which yields null when the tag differs. Seek and read share one position; release
 * ends the object, after which the record must not be used.
 */
#include "API/memory_input_source.h"

#include <cstdio>
#include <cstring>

MemoryInputSource::MemoryInputSource(const char* name, const char* text, int32_t n)
    : text_(text && n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string()) {
  std::snprintf(info_.name, sizeof info_.name, "%s", name ? name : "");
  info_.size = static_cast<uint32_t>(text_.size());
}

void MemoryInputSource::fill(lxhInputSource& source) {
  source.name = info_.name;
  source.size = info_.size;
  source.modified = info_.modified;
  source.created = info_.created;
  source.data = this;
  source.seek = &MemoryInputSource::seek;
  source.read = &MemoryInputSource::read;
  source.release = &MemoryInputSource::release;
}

MemoryInputSource* MemoryInputSource::from(void* data) {
  auto* self = static_cast<MemoryInputSource*>(data);
  // The tag is read through the pointer, so data must be null or point to readable memory.
  return self && self->tag_ == kTag ? self : nullptr;
}

// A negative position is refused; one past the end reads nothing.
int32_t MemoryInputSource::seek(void* data, int32_t position) {
  MemoryInputSource* self = from(data);
  if (!self || position < 0) return -1;
  self->position_ = position;
  return 0;
}

int32_t MemoryInputSource::read(void* data, void* buffer, int32_t count) {
  MemoryInputSource* self = from(data);
  if (!self || !buffer || count < 0) return -1;
  const auto length = static_cast<int32_t>(self->text_.size());
  // With 10 bytes of text, position 8 and count 5, n is 2 and the position becomes 10; the next
  // read gives 0.
  int32_t n = self->position_ < length ? length - self->position_ : 0;
  if (n > count) n = count;
  if (n > 0) std::memcpy(buffer, self->text_.data() + self->position_, static_cast<size_t>(n));
  self->position_ += n;
  return n;
}

void MemoryInputSource::release(void* data) {
  MemoryInputSource* self = from(data);
  if (!self) return;
  self->tag_ = 0;
  delete self;
}
