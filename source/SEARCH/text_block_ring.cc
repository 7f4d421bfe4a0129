/*
 * Keeps the latest blocks in a fixed array used as a circle, where positions count from the oldest
 * block and wrap round to a slot.
 */
#include "SEARCH/text_block_ring.h"

#include "OBJECTS/xstring.h"

namespace {

void copy(const ReportBlock& from, ReportBlock& to) {
  to.line.assign(from.line);
  to.paragraph = from.paragraph;
}

}  // namespace

void TextBlockRing::add(const ReportBlock& block) {
  const auto size = static_cast<int32_t>(blocks_.size());
  if (count_ < size) {
    copy(block, blocks_[static_cast<size_t>((oldest_ + count_) % size)]);
    ++count_;
    return;
  }
  // The new block takes the oldest slot and the next slot becomes the oldest: five adds to three
  // slots leave oldest_ at 2.
  copy(block, blocks_[static_cast<size_t>(oldest_)]);
  oldest_ = (oldest_ + 1) % size;
}

const ReportBlock& TextBlockRing::at(int32_t i) const {
  return blocks_[static_cast<size_t>((oldest_ + i) % static_cast<int32_t>(blocks_.size()))];
}

int32_t TextBlockRing::findParagraph(uint32_t p) const {
  XString text(2 * TextLine::kTextSize);
  for (int32_t i = 0; i < count_; ++i) {
    const ReportBlock& block = at(i);
    if (block.paragraph != p) continue;
    block.line.getText(text);
    if (!text.isBlank()) return i;
  }
  return -1;
}
