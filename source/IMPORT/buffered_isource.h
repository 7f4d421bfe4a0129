// Forward character readers over an lxhInputSource (BufferedISource) or
// over a file opened by name (IsInputFile).
#pragma once

#include <cstdint>

#include "IMPORT/input_source_ex.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IO/char_read_buffer.h"

class BufferedISource : public CharReadBuffer {
 public:
  BufferedISource(const lxhInputSource* source, int32_t bufferSize);
  explicit BufferedISource(int32_t bufferSize);  // no source yet

  // Reads from source, restarting at 0.
  void setSource(const lxhInputSource* source);
  // Reads on from position: from the block at hand when it holds it, else
  // the buffer is emptied and refilled from there.
  void seek(int64_t position);
  // -1 at the end; else the next bufferful, 0.
  int32_t fill() override;
  // Byte position of the next character to be read.
  int64_t getPosition() const;
  int64_t size() const { return reader_.size(); }  // the document's whole size
  // The source answered a read with an error, which ended the reading.
  bool readFailed() const { return failed_ != 0; }

 private:
  uint8_t atEnd_ = 0;            // the source has nothing more
  uint8_t failed_ = 0;           // ... because a read failed
  int64_t nextRead_ = 0;         // source position of the next fill
  int32_t held_ = 0;             // bytes of the last fill's block, from reader_.tell()
  lxhInputSourceReader reader_;  // over the source
};

class IsInputFile : public BufferedISource {
 public:
  IsInputFile();  // 2048 bytes, nothing open
  // Closes an earlier file and opens this one; -1 when it cannot be opened.
  int open(const char* fileName);
  void close() { source_.close(); }
  InputSourceEx& source() { return source_; }

 private:
  InputSourceEx source_;  // the open file
};
