// Importers of plain text read byte by byte: ImportAscii (OEM code page,
// mapped to ANSI), ImportAnsi (ANSI text) and ImportFiltered (a binary file
// through the BinaryTextFilter). All report the type "Ascii" (203).
#pragma once

#include <cstdint>

#include "IMPORT/binary_text_filter.h"
#include "IMPORT/import_text.h"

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

// Takes runs of plain text from the input's buffer at once (not through
// nextByte, which a subclass therefore does not override).
class ImportAnsi : public ImportAscii {
 public:
  explicit ImportAnsi(InputBuffer* input);
  ~ImportAnsi() override;
  int readNextBlock() override;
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
