// ImportRTF: the importer of RTF files ("Microsoft RTF", 212). The text of
// the body comes with its footnotes, headers and footers in brackets
// ("[Footnote: ...]"); font, colour and style tables, document information,
// pictures and unknown starred destinations give none. The reading itself is
// the RtfReader's (rtf_reader.h).
#pragma once

#include <cstdint>

#include "IMPORT/import_text.h"
#include "IMPORT/rtf_reader.h"

struct MakeViewerParams;

class ImportRTF : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 212;
  static constexpr int kPushBackSize = 100;

  // Takes over input; reads the type alias from its first bytes.
  explicit ImportRTF(InputBuffer* input);
  ~ImportRTF() override;

  // -1: the reader cannot resume inside a document; callers rewind.
  int getBookmark(WordMapEntry* entry) override;
  void gotoBookmark(WordMapEntry* entry) override;  // rewinds first
  int readNextBlock() override;
  void rewind() override;
  void getTypeAlias(XString& out) override;  // untouched without an alias
  // Its input's block positions are 32-bit.
  int64_t reach() const override { return INT32_MAX; }

 private:
  RtfReader rtf_;
};

// makeImport of the "Microsoft RTF" format: an InputFromISource over the
// document and an ImportRTF over it.
ImportBase* makeRtfImport(MakeViewerParams* params);
