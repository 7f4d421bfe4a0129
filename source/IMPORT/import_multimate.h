// ImportMultimate: the importer of Multimate documents ("Multimate", 211).
// It follows the page table and each page's chain of blocks, translates the
// text, applies the format lines to the layout and switches to line-drawing
// characters where the document asks for them. It has no bookmarks.
//
// File layout: blocks of 512 bytes, little-endian.
//
//   block 0   404  "\xy" and a 0 (8 bytes)   412  the same form
//             510  1    511  4: links and page entries are u16, else bytes
//   block 1   page table: 256 entries; entry p - 1 is the first block of
//             page p; the pages are the leading non-zero entries
//   a text block: its link (u16 next block, or a signed byte and one more
//             byte), then text up to a 0 byte or the block's end; a link
//             of 1 or below ends the page
#pragma once

#include <cstdint>
#include <vector>

#include "IMPORT/import_text.h"

struct MakeViewerParams;

class ImportMultimate : public ImportText {
 public:
  static constexpr uint16_t kTypeId = 211;
  static constexpr const char* kTypeName = "Multimate";
  static constexpr int32_t kBlockSize = 512;
  static constexpr int kPageEntries = 256;
  // What the texts at 404 and 412 must match: a backslash and two characters.
  static constexpr const char* kIdPattern = "\\??";

  explicit ImportMultimate(InputBuffer* input);  // takes over input
  ~ImportMultimate() override;

  int getBookmark(WordMapEntry* entry) override;  // -1: the block chain cannot be resumed
  void gotoBookmark(WordMapEntry*) override {}    // nothing
  int readNextBlock() override;
  void rewind() override;      // the header checked again, page 1
  int checkHeader() override;  // -1 for a block 0 of another form
  int nextByte() override;     // the text's next byte, across blocks and pages
  int64_t reach() const override { return INT32_MAX; }

  int pageCount() const { return pageCount_; }

 private:
  void enterPage(int page);
  void enterBlock(int32_t block);  // seek to it and read its link
  void nextBlock();
  void readFormatLine();
  void readCode(int c);

  int32_t link_ = 0;  // the next block of the page's chain
  int linkByte2_ = 0;
  int page_ = 1;
  int pageCount_ = 0;
  uint16_t pageTable_[kPageEntries] = {};
  bool wordLinks_ = false;
  bool lineDrawing_ = false;
  int32_t blockCount_ = 0;       // blocks the file holds
  std::vector<uint8_t> inPage_;  // blocks entered in the current page
};

// makeImport of the "Multimate" format.
ImportBase* makeMultimateImport(MakeViewerParams* params);
