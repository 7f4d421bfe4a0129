// InputFromISource: a block-buffered random-access reader over any
// lxhInputSource (512-byte blocks). Probes signatures and feeds the plain
// text importers. Read-only: writes are refused.
#pragma once

#include <cstdint>
#include <new>

#include "API/viewer_records.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IO/io_file.h"
#include "OBJECTS/date_time.h"

class ImportBase;

class InputFromISource : public IOBuffer {
 public:
  static constexpr int32_t kBlockSize = 512;

  // Positioned at 0; the stream length is the source's size.
  explicit InputFromISource(const lxhInputSource* source);
  ~InputFromISource() override;

  int open(const char* name, uint32_t mode) override;        // -1
  DateTime getDateTime() override;                           // the source's modified date
  const char* getName() override;                            // the source's name
  int close() override;                                      // 0
  int32_t getFileInfo(FileInfo& info) override;              // the reader's getFileInfo
  int readBlock(int32_t position) override;                  // one buffer from the source
  int writeBlock(int32_t position, int32_t count) override;  // -1
  int truncate() { return 0; }

  lxhInputSourceReader& reader() { return reader_; }

 private:
  lxhInputSourceReader reader_;  // over a copy of the caller's record
  DateTime modified_;            // the source's modified date
};

// InputFromISourceSegment: an InputFromISource over one byte range of a
// source (an embedded document): position 0 is the range's first byte and
// the length is the range's.
class InputFromISourceSegment : public InputFromISource {
 public:
  // REQUIRES: start and length lie inside the source.
  InputFromISourceSegment(const lxhInputSource* source, int32_t start, int32_t length);
  int readBlock(int32_t position) override;

 private:
  int32_t start_;
};

// makeImport of a format read through an InputFromISource: a new Importer
// over the document, or null when memory runs out.
template <class Importer>
ImportBase* makeImportOverSource(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  auto* input = new (std::nothrow) InputFromISource(params->source);
  if (!input) return nullptr;
  auto* made = new (std::nothrow) Importer(input);
  if (!made) delete input;
  return made;
}
