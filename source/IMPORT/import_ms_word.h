// ImportMSWord: the importer of Word for DOS and Write documents;
// ImportMSWorks: of Works word-processor documents. Each keeps its text as
// one run of bytes between two header offsets (formatting lies elsewhere).
// Documents of all three kinds report "Microsoft Word for DOS", 209.
//
//   Word for DOS and Write (little-endian):
//     0 31 BE 00 00 00 AB (u16 at 2 is 0, u16 at 4 is AB00)
//     14 u32 text end (above 128, not beyond the file)
//     96 u16 0: Word for DOS (OEM text), else Write (Windows text)
//     the text starts at 128
//   Works:
//     0 byte 6: Windows text, else OEM text
//     34 u32 text start (at least 128), 38 u32 text end (not before it,
//     not beyond the file)
//
// Text bytes: 9 tab, 12 page break, 13 new line, 10 nothing; 19 opens a
// field (21 closes it, 20 separates its code from its result).
#pragma once

#include <cstdint>

#include "IMPORT/import_text.h"

struct MakeViewerParams;
struct lxhInputSource;

class ImportMSWord : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 209;
  static constexpr const char* kTypeName = "Microsoft Word for DOS";
  static constexpr int kPushBackSize = 512;
  static constexpr int32_t kHeaderSize = 98;
  static constexpr int32_t kTextStart = 128;

  explicit ImportMSWord(InputBuffer* input);  // takes over input
  ~ImportMSWord() override;

  int readNextBlock() override;
  void rewind() override;
  int checkHeader() override;
  int64_t reach() const override { return INT32_MAX; }

  bool windowsText() const { return windows_; }

 protected:
  // The character table for OEM or Windows text.
  void buildTable(bool windows);
  // After a field start: a form field's result pushed back to be read.
  void readField();

  bool windows_ = false;
  int32_t start_ = kTextStart;
  int32_t end_ = 0;
  int32_t fileLength_ = 0;  // of the input before it is cut to the text
  uint8_t table_[256] = {};
};

class ImportMSWorks : public ImportMSWord {
 public:
  explicit ImportMSWorks(InputBuffer* input);  // takes over input
  int checkHeader() override;
};

// Recognisers of the shared Word for DOS and Write signature: 100 for
// their kind of text (the u16 at 96), else 0.
uint16_t recognizeMSWordForDos(lxhInputSource* source);
uint16_t recognizeMSWrite(lxhInputSource* source);

ImportBase* makeMSWordImport(MakeViewerParams* params);
ImportBase* makeMSWorksImport(MakeViewerParams* params);
