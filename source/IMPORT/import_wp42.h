// ImportWP42: the importer of WordPerfect 4.2 documents ("WordPerfect 4.2",
// 218). They have no header, so the format is never chosen by content: a
// document is read this way only when it is opened with this type.
//
// Layout: bytes from the first on. 0x20-0x7F are text; 0xC0-0xF8 open
// functions, either of a fixed total length (the code counted) or paired,
// running up to the next byte equal to the code. Footnotes (0xE2) and
// comments (0xF2) are given in brackets.
#pragma once

#include <cstdint>

#include "IMPORT/import_text.h"

struct MakeViewerParams;

class ImportWP42 : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 218;
  static constexpr const char* kTypeName = "WordPerfect 4.2";
  static constexpr int kPushBackSize = 100;

  explicit ImportWP42(InputBuffer* input);  // takes over input
  ~ImportWP42() override;

  int readNextBlock() override;
  void rewind() override;
  int64_t reach() const override { return INT32_MAX; }

 private:
  void skipPast(int b);  // up to and including the next byte b

  int note_ = 0;  // code of the open note, 0 when none
};

// makeImport of the "WordPerfect 4.2" format.
ImportBase* makeWP42Import(MakeViewerParams* params);
