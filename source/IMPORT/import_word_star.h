// The importers of WordStar documents: ImportWordStar for version 5 and
// later and for the older files without a header ("WordStar (older)", 221),
// ImportWS2000 for WordStar 2000 ("WordStar 2000", 213). Both follow the
// layout commands (margins, tab stops, centring, page breaks) and give
// footnotes and endnotes in brackets.
//
// WordStar: text bytes with the high bit as a soft mark (cleared for the
// character); bytes below 32 are controls. A version-5 function:
//
//   1D  i16 L  sub-type s  L - 1 bytes
//
// The header is such a function with L = 125 and s = 0 (1D 7D 00 00 ...).
// A note (s = 3 footnote, 4 endnote) is 5 bytes, its text and 5 more bytes;
// its text ends L - 5 bytes after the sub-type. A line that begins with '.'
// is a dot command ("LM10", ".RR ---!---R", ...).
//
// WordStar 2000: text bytes in the OEM code page; a code is
//
//   7F  c  data...  c  7F          ('[' a ruler: 7F '[' 128 bytes, 2 more)
//
// The file begins with the code 20 whose data start with "WS2000" FF.
// Ruler bytes: 64 the left margin, 65 the right margin - 1, 67, 69 ... 127
// tab stop columns (0 unused).
#pragma once

#include <cstdint>
#include <string>

#include "IMPORT/import_text.h"

struct MakeViewerParams;

class ImportWordStar : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 221;
  static constexpr const char* kTypeName = "WordStar (older)";
  static constexpr uint16_t kVersion5TypeId = 214;  // the registration of files with a header
  static constexpr const char* kVersion5Name = "WordStar 5 or later";
  static constexpr int kPushBackSize = 100;
  static constexpr int kMaxDotLine = 255;

  explicit ImportWordStar(InputBuffer* input);  // takes over input
  ~ImportWordStar() override;

  int readNextBlock() override;
  void rewind() override;
  int checkHeader() override;  // notes whether the version-5 header is there; always 0
  int64_t reach() const override { return INT32_MAX; }

  bool isOldFormat() const { return oldFormat_; }

 private:
  void skipBytes(int32_t n);  // forward only
  void readFunction();
  void readDotCommand();
  void putBlanks(int n);

  int32_t noteEnd_ = 0;  // input offset where the open note ends, 0 when none
  bool oldFormat_ = true;
  bool columnMoved_ = false;  // a column function was met in this block
};

class ImportWS2000 : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 213;
  static constexpr const char* kTypeName = "WordStar 2000";
  static constexpr int kPushBackSize = 100;
  static constexpr int kRulerSize = 128;
  static constexpr int kMaxCodeData = 199;

  explicit ImportWS2000(InputBuffer* input);  // takes over input
  ~ImportWS2000() override;

  int readNextBlock() override;
  void rewind() override;
  int checkHeader() override;  // -1 without the WordStar 2000 header
  int64_t reach() const override { return INT32_MAX; }

 private:
  // The data of code c up to its end (or a 0), at most kMaxCodeData kept.
  std::string readCodeData(int c);
  void readCode();
  void readRuler();

  bool footnoteOpen_ = false;
};

// makeImport of "WordStar 5 or later" and "WordStar (older)".
ImportBase* makeWordStarImport(MakeViewerParams* params);
// makeImport of "WordStar 2000".
ImportBase* makeWS2000Import(MakeViewerParams* params);
