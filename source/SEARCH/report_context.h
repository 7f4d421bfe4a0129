// The choice of passages around a document's hits that both report makers
// share: context by words (so many words before and after each hit) or by
// paragraphs (so many paragraphs, empty ones not counted). Blocks come
// from an ImportFile; a word map lets the reading jump ahead; no block is
// written twice. A subclass writes the blocks and marks the passages that
// do not follow on from the one before.
#pragma once

#include <cstdint>

#include "IMPORT/import_file.h"
#include "IO/word_map.h"
#include "SEARCH/text_block_ring.h"

class ReportContext {
 public:
  static constexpr int32_t kRingSize = 100;
  static constexpr uint32_t kJumpWords = 500;          // a map point this far ahead is jumped to
  static constexpr uint32_t kWordsPerParagraph = 500;  // how far back paragraph context starts reading
  static constexpr const char* kWritten = "[Written]";

  // byParagraphs: amount paragraphs (at least 1), else amount words.
  ReportContext(bool byParagraphs, int32_t amount);
  virtual ~ReportContext() = default;
  ReportContext(const ReportContext&) = delete;
  ReportContext& operator=(const ReportContext&) = delete;

 protected:
  // Per-document state back to its start; the import to read from.
  void beginDocument(ImportFile* import);
  // The map that lets skipping jump (entries copied); none by default.
  void loadWordMap(const WordMapEntry* entries, int32_t n);
  // The passage around word h, by the maker's mode.
  void showContext(uint32_t h);

  // Writes one block (never one of type 0).
  virtual void writeBlock(const ReportBlock& block) = 0;
  // Before a passage that does not follow on; block is its first, and
  // headerDue tells that it lies past page 1's first five paragraphs.
  virtual void passageBreak(const ReportBlock& block, bool headerDue) = 0;

  bool byParagraphs() const { return byParagraphs_; }
  const ReportBlock& current() const { return current_; }

 private:
  static uint32_t firstWordOf(const ReportBlock& b) { return b.line.firstWord + 1; }
  static bool holds(const ReportBlock& b, uint32_t w) {
    return b.line.wordCount > 0 && w >= firstWordOf(b) && w < firstWordOf(b) + static_cast<uint32_t>(b.line.wordCount);
  }
  static bool headerDue(const ReportBlock& b) { return b.line.page > 1 || b.line.paragraph >= 6; }
  // -1 at the end of the document (the block then of type 5).
  int readBlock();
  void skipTo(uint32_t w);
  void writeCurrent();
  void markWritten();  // type 0 and "[Written]": never written again
  void byWords(uint32_t h);
  void byParagraphsAround(uint32_t h);

  bool byParagraphs_;
  int32_t amount_;
  ImportFile* import_ = nullptr;  // the document being reported, not owned
  WordMap map_;
  bool mapLoaded_ = false;
  ReportBlock current_;
  TextBlockRing ring_{kRingSize};
  uint32_t position_ = 0;    // the word number after the last block read
  uint32_t paragraphs_ = 0;  // the paragraph counter
  bool paragraphHasText_ = false;
  uint32_t lastHitParagraph_ = 0;
  bool recording_ = false;
  bool atEnd_ = false;
};
