/*
 * Feeds a source record, or one byte range of it, to the block-buffered readers. Each block is
 * fetched by seeking the reader first, so a block read does not depend on where the reader was
 * left.
 */
#include "IMPORT/input_from_isource.h"

InputFromISource::InputFromISource(const lxhInputSource* source) : IOBuffer(kBlockSize) {
  if (source) {
    reader_.setSource(*source);
    modified_.setFromFileDate(source->modified);
    // Block positions are 32-bit: a longer document is read to 2 GiB - 1.
    const int64_t reach = reader_.reach();
    length_ = reach > INT32_MAX ? INT32_MAX : static_cast<int32_t>(reach);
  }
  seek(0);
}

InputFromISource::~InputFromISource() = default;

int InputFromISource::open(const char*, uint32_t) { return -1; }
DateTime InputFromISource::getDateTime() { return modified_; }

const char* InputFromISource::getName() {
  const char* n = reader_.getSource().name;
  return n ? n : "";
}

int InputFromISource::close() { return 0; }

int32_t InputFromISource::getFileInfo(FileInfo& info) {
  reader_.getFileInfo(info);
  return 0;
}

int InputFromISource::readBlock(int32_t position) {
  reader_.seek(position);
  return reader_.read(buffer_, bufferSize_);
}

int InputFromISource::writeBlock(int32_t, int32_t) { return -1; }

InputFromISourceSegment::InputFromISourceSegment(const lxhInputSource* source, int32_t start, int32_t length)
    : InputFromISource(source), start_(start) {
  length_ = length;
  // The base constructor's seek(0) could only reach InputFromISource::readBlock, as virtual calls
  // there do not see this class yet. Emptying the buffer makes the next seek use the range's own
  // version.
  base_ = -1;  // the block read for the whole source is not the range's
  cursor_ = remaining_ = 0;
  seek(0);
}

int InputFromISourceSegment::readBlock(int32_t position) {
  // With start_ 1000, position 512 reads from source byte 1512; the sum is 64-bit so it cannot
  // overflow.
  reader().seek(static_cast<int64_t>(start_) + position);
  return reader().read(buffer_, bufferSize_);
}
