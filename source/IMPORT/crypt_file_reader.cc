/*
 * Presents a scrambled HTML file to the HTML reader as if it were the plain page. ScrambledSource
 * offers a record whose callbacks read the file behind its signature and undo the shift chunk by
 * chunk, and CryptFileReader builds an HtmlReader over that record and forwards to it. The record
 * points back at its ScrambledSource, which must outlive the reader.
 */
#include "IMPORT/crypt_file_reader.h"

#include "OBJECTS/text_utils.h"

ScrambledSource::ScrambledSource(const lxhInputSource& source) : lxhInputSourceReader(source) {
  record_.copy(source);
  // Nothing may read the scrambled file past these callbacks.
  record_.path = nullptr;
  record_.openByName = nullptr;
  record_.release = nullptr;
  // A file of 8 bytes or fewer gives size 0; the subtraction is unsigned and would wrap round.
  record_.size = source.size > static_cast<uint32_t>(kHeaderLength) ? source.size - kHeaderLength : 0;
  record_.data = this;
  record_.seek = &seekThunk;
  record_.read = &readThunk;
  seek(kHeaderLength);
}

int32_t ScrambledSource::seekThunk(void* data, int32_t position) {
  auto* self = static_cast<ScrambledSource*>(data);
  self->position_ = position < 0 ? 0 : position;
  return self->seek(kHeaderLength + self->position_);
}

int32_t ScrambledSource::readThunk(void* data, void* buffer, int32_t count) {
  auto* self = static_cast<ScrambledSource*>(data);
  self->seek(kHeaderLength + self->position_);
  const int32_t n = self->read(buffer, count);
  if (n <= 0) return n;
  // The page offset sets where the key starts, so position_ must still be that of this chunk's
  // first byte; it moves on afterwards.
  shiftScrambleBytes(static_cast<uint8_t*>(buffer), static_cast<size_t>(n), kSignature,
                     static_cast<size_t>(self->position_), true);
  self->position_ += n;
  return n;
}

std::string ScrambledSource::scramble(const std::string& page) {
  std::string out(page);
  shiftScrambleBytes(reinterpret_cast<uint8_t*>(out.data()), out.size(), kSignature, 0, false);
  return std::string(kSignature, kHeaderLength) + out;
}

CryptFileReader::CryptFileReader(lxhInputSource* source)
    : GenericViewer(source, kTypeName, kTypeId),
      scrambled_(std::make_unique<ScrambledSource>(source ? *source : lxhInputSource())),
      html_(std::make_unique<HtmlReader>(scrambled_->record(), kTypeName, kTypeId)) {}

CryptFileReader::~CryptFileReader() = default;

void CryptFileReader::getFileInfo(FileInfo* info) {
  if (!info) return;
  html_->getFileInfo(info);
  info->size = fileInfo_.size;  // of the file, signature included
}
