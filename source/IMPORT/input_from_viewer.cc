/*
 * Lets a viewer's text output be read as an input stream. Each fill has the viewer's callback
 * write the next block straight into this object's buffer, and progress is estimated between block
 * ends. The object owns the viewer handle and destroys it on close.
 */
#include "IMPORT/input_from_viewer.h"

#include "IMPORT/viewer_table.h"
#include "OBJECTS/text_utils.h"

InputFromViewer::InputFromViewer(const ViewerRecord* record, void* handle)
    : InputBuffer(static_cast<int32_t>(record ? record->info().textBlockSize : 0)), handle_(handle) {
  if (record) info_.copy(record->info());
  if (info_.getFileInfo && handle_) info_.getFileInfo(handle_, &fileInfo_);
  block_.buffer = reinterpret_cast<char*>(buffer_);
  block_.bufferSize = buffer_ ? static_cast<uint32_t>(bufferSize_) : 0;
  length_ = static_cast<int32_t>(fileInfo_.size);
  modified_.setFromFileDate(fileInfo_.modified);
  base_ = 0;
}

InputFromViewer::~InputFromViewer() { InputFromViewer::close(); }

int InputFromViewer::open(const char*, uint32_t) { return -1; }

int InputFromViewer::close() {
  if (handle_ && info_.destroyViewer) info_.destroyViewer(handle_);
  // Clearing the handle keeps the destructor from destroying the viewer again after an explicit
  // close.
  handle_ = nullptr;
  return 0;
}

int32_t InputFromViewer::getFileInfo(FileInfo& info) {
  info.copy(fileInfo_);
  return 0;
}

int32_t InputFromViewer::fill() {
  if ((flags_ & kAtEnd) || !handle_ || !info_.readTextBlock || !buffer_) return -1;
  base_ = (base_ < 0 ? 0 : base_) + cursor_;
  cursor_ = 0;
  remaining_ = 0;
  prevProgress_ = block_.progress;
  // Zeroed first, so a callback that delivers nothing counts as the end of the text.
  block_.length = 0;
  info_.readTextBlock(handle_, &block_);
  if (block_.length > block_.bufferSize) block_.length = block_.bufferSize;
  remaining_ = static_cast<int32_t>(block_.length);
  total_ += block_.length;
  // The observer runs before the empty test and so also sees the final block of length 0.
  if (observer_) observer_(observerData_, &block_);
  if (block_.length == 0) {
    flags_ |= kAtEnd;
    return -1;
  }
  return static_cast<int32_t>(block_.length);
}

int InputFromViewer::rewind() {
  total_ = 0;
  prevProgress_ = 0;
  // fill copies this into prevProgress_, so a stale value would distort the progress of the first
  // block.
  block_.progress = 0;
  TextPosition start;
  if (handle_ && info_.seekTextBlock) info_.seekTextBlock(handle_, &start);
  cursor_ = 0;
  remaining_ = 0;
  base_ = 0;
  flags_ &= ~kAtEnd;
  return 0;
}

void InputFromViewer::seekTo(TextPosition* position) {
  if (handle_ && info_.seekTextBlock) info_.seekTextBlock(handle_, position);
  cursor_ = 0;
  remaining_ = 0;
  prevProgress_ = 0;
  flags_ &= ~kAtEnd;
}

int32_t InputFromViewer::getProgress() {
  if (flags_ & kAtEnd) return 1000;
  const int32_t length = static_cast<int32_t>(block_.length);
  if (length <= 0) return static_cast<int32_t>(prevProgress_);
  // If progress went from 200 to 300 over a 4000-byte block, cursor 1000 gives 200 + 25 = 225.
  return static_cast<int32_t>(prevProgress_) +
         mulDiv(static_cast<int32_t>(block_.progress) - static_cast<int32_t>(prevProgress_), cursor_, length);
}
