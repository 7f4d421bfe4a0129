// AmiReader: the viewer of Ami Pro documents ("Ami Pro", 201). It writes
// the engine's RTF (body text only, no document header), which
// ImportRtfFromViewer reads.
//
// The file is text: bracketed sections, then the document text.
//
//   [ver]                     the signature: "[ver]" CR LF TAB
//   \t4                       a line of numbers follows a tab
//   [tbl]                     a table: a line of numbers (rows, columns),
//   \t2\t3 ...                then [data] and its cells' texts, each
//   [data]                    ended by '>'; [etbl] or [e] ends it
//   Cell text>
//   [edoc]                    the document text follows, up to a lone '>'
//   Text <+!>bold<-!> <:F note text> <:t0,...> ...>
//
// In the text: '<' opens a tag ("<*c>" c - 32, "</c>" c + 64, "<\c>"
// c + 128, "<;>" '>', "<+x>" and "<-x>" attributes, "<:x...>" notes,
// headers, footers, page breaks, indents, tables); "@...@" is skipped
// ("@@" an at sign); LF CR ends a paragraph.
#pragma once

#include <cstdint>
#include <vector>

#include "IMPORT/buffered_isource.h"
#include "IMPORT/generic_viewer.h"
#include "IMPORT/rtf_maker.h"
#include "OBJECTS/dstring_list.h"

class AmiReader : public GenericViewer {
 public:
  static constexpr uint16_t kTypeId = 201;
  static constexpr const char* kTypeName = "Ami Pro";
  static constexpr const char* kSignature = "[ver]\r\n\t";
  static constexpr int kSignatureLength = 8;
  static constexpr int32_t kInputSize = 2048;
  static constexpr int32_t kTextRoom = 32000;  // of the RTF text
  static constexpr int32_t kFillMargin = 512;  // left free of the room while scanning
  static constexpr int kTagValues = 10;
  static constexpr int32_t kMaxTagValueText = 1024;
  static constexpr int32_t kIndentUnit = 144;  // of the indent values, one column

  // Scans the sections before the document text.
  explicit AmiReader(lxhInputSource* source);
  ~AmiReader() override;

  // The next part of the RTF; length 0 once the document text is done.
  void readBlock(TextBlock* block) override;
  // Back to the start of the document text.
  void restart(TextPosition* position) override;

  int tableCount() const { return static_cast<int>(tables_.size()); }

 private:
  enum Kind : int32_t {
    kTextBlock = 1,
    kNumbers = 2,
    kFileEnd = 3,
    kOtherTag = 4,
    kFrame = 5,
    kTable = 6,
    kTableEnd = 7,
    kData = 8,
    kDocument = 9,
    kEnd = 10,
    kTextTag = 11
  };
  struct Section {
    int32_t value = 0;  // a text block's number in texts_
    int32_t numbers[5] = {};
    int32_t kind = 0;
    int32_t tabs = 0;  // before the record's tag
  };

  void scanSections();
  Section readSection();
  void skipLine(int32_t c);  // the rest of the line after c
  // Turns document text into RTF up to a '>' that ends it (or the input's
  // end, or limit characters of RTF when limit > 0). With documentEnd, that
  // '>' ends the document.
  void scanText(bool documentEnd, int32_t limit);
  int32_t peek();  // the next character, left in place
  void readTag();
  // False for the tags whose '>' is read by what follows them.
  bool readSpecialTag(int32_t x);
  void setAttribute(int32_t x, bool on);
  void skipPastTagEnd();
  void readTagValues();
  void setIndents();
  void insertTable(int32_t n);

  BufferedISource input_;  // over the document
  int64_t size_;           // the document's size
  RtfMaker out_{kTextRoom};
  bool scanned_ = false;
  std::vector<Section> sections_;
  DStringList texts_;                // the RTF of the text blocks met in the sections
  std::vector<int32_t> tables_;      // table n: the index of its "[tbl]" record in sections_
  int32_t values_[kTagValues] = {};  // of the last indent or table tag
  int labelDepth_ = 0;               // notes, headers and footers begun and not ended
  int64_t textStart_ = 0;            // where the document text begins
  bool done_ = false;
};

// makeViewer of the "Ami Pro" format; null when memory runs out.
void* makeAmiViewer(lxhInputSource* source);
