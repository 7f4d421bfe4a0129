// Importers of plain text read byte by byte: ImportAscii (OEM code page,
// mapped to ANSI), ImportAnsi (ANSI text) and ImportFiltered (a binary file
// through the BinaryTextFilter). All report the type "Ascii" (203).
#pragma once

#include <cstdint>
#include <vector>

#include "IMPORT/binary_text_filter.h"
#include "IMPORT/import_text.h"
#include "OBJECTS/ansi_text_decoder.h"

struct MakeViewerParams;

class ImportAscii : public ImportText {
 public:
  explicit ImportAscii(InputBuffer* input);  // takes over input
  ~ImportAscii() override;
  int readNextBlock() override;
  void rewind() override;
  // Applied to each byte while the translate flag is on.
  virtual int translateChar(int c) { return c; }
  // Its input's block positions are 32-bit.
  int64_t reach() const override { return INT32_MAX; }
  void setTranslate(bool on) { translate_ = on; }

 protected:
  bool textEndedInBlock();  // -1 rule of readNextBlock
  bool translate_ = false;
};

// Reads the input through an AnsiTextDecoder (a UTF-8 document comes out in
// Windows-1252) and takes runs of plain text at once (not through nextByte,
// which a subclass therefore does not override). A bookmark keeps the
// input position of the next character and, in reserved[4], the decoder's
// mode.
class ImportAnsi : public ImportAscii {
 public:
  explicit ImportAnsi(InputBuffer* input);
  ~ImportAnsi() override;
  int getBookmark(WordMapEntry* entry) override;
  void gotoBookmark(WordMapEntry* entry) override;
  int readNextBlock() override;
  void rewind() override;

 private:
  // Decodes what the input has buffered (filling it when empty) into
  // text_; false at the end of the input.
  bool decodeMore();

  AnsiTextDecoder decoder_;
  std::vector<uint8_t> text_;  // decoded text not yet laid out, from next_
  std::vector<int32_t> at_;    // input position of each character's first byte
  size_t next_ = 0;
};

class ImportFiltered : public ImportAscii {
 public:
  explicit ImportFiltered(InputBuffer* input);  // the filter reads the same input
  ~ImportFiltered() override;
  int getBookmark(WordMapEntry* entry) override;
  void gotoBookmark(WordMapEntry* entry) override;
  int readNextBlock() override;
  void rewind() override;

 private:
  BinaryTextFilter filter_;
};

// makeImport functions of the "Binary (skipped)" and "Binary (Filtered)"
// formats: an InputFromISource over the document and the importer over it.
ImportBase* makeBinarySkippedImport(MakeViewerParams* params);
ImportBase* makeBinaryFilteredImport(MakeViewerParams* params);
