// MemoryInputSource: a document held in memory, handed to the engine as an
// input source record. The record's callbacks check the object's tag, so a
// record whose data word is no such object is refused.
#pragma once

#include <cstdint>
#include <string>

#include "API/file_info.h"
#include "API/lxh_input_source.h"

class MemoryInputSource {
 public:
  static constexpr uint32_t kTag = 0x01010101;

  // A copy of the n bytes of text, under name.
  MemoryInputSource(const char* name, const char* text, int32_t n);
  MemoryInputSource(const MemoryInputSource&) = delete;
  MemoryInputSource& operator=(const MemoryInputSource&) = delete;

  // Name, size, the two dates and the callbacks into source. Its release
  // callback deletes this object, so one made with new is handed over.
  void fill(lxhInputSource& source);

  const FileInfo& info() const { return info_; }
  int32_t position() const { return position_; }

 private:
  ~MemoryInputSource() = default;  // through the release callback only

  static MemoryInputSource* from(void* data);
  static int32_t seek(void* data, int32_t position);
  static int32_t read(void* data, void* buffer, int32_t count);
  static void release(void* data);

  uint32_t tag_ = kTag;
  std::string text_;
  int32_t position_ = 0;
  FileInfo info_;
};
