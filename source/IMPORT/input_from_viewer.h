// InputFromViewer: the byte stream over a viewer's text blocks, which the
// importers of viewer output read. The block buffer is the input buffer
// itself; the viewer handle is owned and destroyed on close.
#pragma once

#include <cstdint>

#include "API/file_info.h"
#include "API/text_block.h"
#include "API/viewer_info.h"
#include "IO/io_file.h"
#include "OBJECTS/date_time.h"

class ViewerRecord;

class InputFromViewer : public InputBuffer {
 public:
  using BlockObserver = void (*)(void* data, TextBlock* block);

  // Fills the FileInfo through the viewer; a buffer of the viewer's block
  // size (none when it cannot be had).
  InputFromViewer(const ViewerRecord* record, void* handle);
  ~InputFromViewer() override;

  int32_t fill() override;                             // the next block; -1 at the end
  int open(const char* name, uint32_t mode) override;  // -1
  DateTime getDateTime() override { return modified_; }
  const char* getName() override { return fileInfo_.name; }
  int close() override;   // destroys the viewer
  int rewind() override;  // the viewer back to its start; 0
  int32_t getFileInfo(FileInfo& info) override;

  void setBlockObserver(BlockObserver fn, void* data) {
    observer_ = fn;
    observerData_ = data;
  }
  void seekTo(TextPosition* position);
  int32_t getProgress();  // per mille
  const TextBlock& block() const { return block_; }
  uint32_t totalBytes() const { return total_; }

 private:
  ViewerInfo info_;            // copy of the registration
  void* handle_;               // owned
  TextBlock block_;            // over the input buffer
  uint32_t prevProgress_ = 0;  // progress of the block before
  DateTime modified_;
  uint32_t total_ = 0;  // text bytes delivered
  BlockObserver observer_ = nullptr;
  void* observerData_ = nullptr;
  FileInfo fileInfo_;
};
