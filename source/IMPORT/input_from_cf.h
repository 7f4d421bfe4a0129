// Readers over one stream of a compound file: InputFromCF, a buffered
// stream of the engine's byte-stream family, and CfStreamSource, the same
// stream published as an lxhInputSource, so that any format's importer
// reads it as if it were a document of its own.
#pragma once

#include <cstdint>

#include "API/lxh_input_source.h"
#include "IMPORT/compound_file.h"
#include "IO/io_file.h"
#include "OBJECTS/date_time.h"

class InputFromCF : public IOBuffer {
 public:
  InputFromCF();
  ~InputFromCF() override;

  // Opens the stream of directory entry id (or of the k-th listed stream):
  // its name, the file's date, one sector of buffer, rewound. 0 or -1.
  int openStream(CompoundFile* file, int32_t id);
  int openListedStream(CompoundFile* file, int32_t k);

  int open(const char* name, uint32_t mode) override;  // -1
  DateTime getDateTime() override { return date_; }
  const char* getName() override { return name_; }
  int close() override;
  int readBlock(int32_t position) override;                  // one block of the stream; throws on damage
  int writeBlock(int32_t position, int32_t count) override;  // -1

  int32_t streamId() const { return streamId_; }

 private:
  char name_[512] = {};
  DateTime date_;
  CfStream stream_;
  int32_t streamId_ = -1;
};

class CfStreamSource {
 public:
  static constexpr uint32_t kTag = 0x22222222;

  CfStreamSource();
  ~CfStreamSource();
  CfStreamSource(const CfStreamSource&) = delete;
  CfStreamSource& operator=(const CfStreamSource&) = delete;

  // Opens directory entry id of file and fills the source record. 0 or -1.
  int openStream(CompoundFile* file, int32_t id);
  lxhInputSource& source() { return source_; }
  InputFromCF& input() { return input_; }

  // The live stream source behind callback data, or null.
  static CfStreamSource* fromData(void* data);

 private:
  static int32_t seekThunk(void* data, int32_t position);
  static int32_t readThunk(void* data, void* buffer, int32_t count);
  static void releaseThunk(void* data);
  // Opens the sibling entry named name as a new source into out.
  static int32_t openByNameThunk(void* data, const char* name, lxhInputSource* out);

  lxhInputSource source_;
  InputFromCF input_;
  CompoundFile* file_ = nullptr;  // not owned
  uint32_t tag_ = kTag;
};
