// TextBlockRing: the last text blocks read, so that a report can show the
// paragraphs before a hit once it reaches it. Full, it overwrites the oldest.
#pragma once

#include <cstdint>
#include <vector>

#include "IMPORT/text_format.h"

// A block as a report maker reads it: the importer's line and the
// paragraph number the maker gives it (empty paragraphs are not counted).
struct ReportBlock {
  TextLine line;
  uint32_t paragraph = 0;
};

class TextBlockRing {
 public:
  explicit TextBlockRing(int32_t size) : blocks_(static_cast<size_t>(size > 0 ? size : 1)) {}

  void add(const ReportBlock& block);
  void clear() { count_ = oldest_ = 0; }
  // The i-th oldest block; REQUIRES 0 <= i < count().
  const ReportBlock& at(int32_t i) const;
  // The first block (0 = oldest) of assigned paragraph p whose text is not
  // blank; -1 when none is.
  int32_t findParagraph(uint32_t p) const;
  int32_t count() const { return count_; }

 private:
  std::vector<ReportBlock> blocks_;
  int32_t count_ = 0;
  int32_t oldest_ = 0;
};
