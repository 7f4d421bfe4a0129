/*
 * Fills a character buffer from an input source block by block and lets the caller jump to another
 * position. The block at hand spans held_ bytes from reader_.tell(), the point that seek() and
 * getPosition() both count from.
 */
#include "IMPORT/buffered_isource.h"

BufferedISource::BufferedISource(const lxhInputSource* source, int32_t bufferSize) : CharReadBuffer(bufferSize) {
  setSource(source);
}

BufferedISource::BufferedISource(int32_t bufferSize) : CharReadBuffer(bufferSize) {}

void BufferedISource::setSource(const lxhInputSource* source) {
  if (source) reader_.setSource(*source);
  clear();
  held_ = 0;
  atEnd_ = failed_ = 0;
  nextRead_ = 0;
}

void BufferedISource::seek(int64_t position) {
  // A position inside the block at hand is read from it again.
  const int64_t start = reader_.tell();
  // At the end held_ is 0, so a seek then takes the path below that clears atEnd_.
  if (held_ > 0 && position >= start && position < start + held_) {
    readPos_ = static_cast<int32_t>(position - start);
    available_ = held_ - readPos_;
    return;
  }
  clear();
  atEnd_ = failed_ = 0;
  nextRead_ = position < 0 ? 0 : position;
  fill();
}

int32_t BufferedISource::fill() {
  if (atEnd_) return -1;
  clear();
  held_ = 0;
  reader_.seek(nextRead_);
  const int32_t n = reader_.read(buffer_, size_);
  if (n > 0) {
    held_ = n;
    nextRead_ += n;
    readPos_ = 0;
    available_ = n;
    return 0;
  }
  // Zero bytes and an error both end the reading until seek() or setSource() clears the flag.
  atEnd_ = 1;
  if (n < 0) failed_ = 1;
  return -1;
}

int64_t BufferedISource::getPosition() const { return reader_.tell() + readPosition(); }

IsInputFile::IsInputFile() : BufferedISource(2048) {}

int IsInputFile::open(const char* fileName) {
  source_.close();
  if (source_.open(fileName) != 0) return -1;
  setSource(source_.record());
  return 0;
}
