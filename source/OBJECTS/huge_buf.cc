/*
 * Serves requests from a row of blocks, front to back, with one running byte count over them all.
 * A successful init builds the blocks and ends in rewind, which puts the cursor on the first.
 * allocateSlow takes over when the header's inline path cannot serve a request; it walks forward
 * only, so a skipped tail stays unused until undoLast or rewind moves the cursor back.
 */
#include "OBJECTS/huge_buf.h"

#include <new>

#include "OBJECTS/mem_block.h"

HugeBuf::HugeBuf(int size) {
  if (size > 0) init(size);
}

HugeBuf::~HugeBuf() { clear(); }

void HugeBuf::clear() {
  for (int32_t i = 0; i < blockCount_; ++i) delete blocks_[i];
  delete[] blocks_;
  blocks_ = nullptr;
  blockCount_ = 0;
  currentIndex_ = 0;
  current_ = nullptr;
  savedBlock_ = nullptr;
  lastBlock_ = nullptr;
  valid_ = 0;
  low_ = 0;
  total_ = 0;
  bytesLeft_ = 0;
}

int HugeBuf::init(int size) {
  clear();
  total_ = size;
  if (size < 1) {
    total_ = 0;
    return -1;
  }
  int32_t count = static_cast<int32_t>((static_cast<int64_t>(size) - kReserve + kBlockBytes - 1) / kBlockBytes);
  if (count < 0) count = 0;
  blocks_ = new (std::nothrow) MemBlock*[count > 0 ? count : 1];
  if (!blocks_) {
    clear();
    return -1;
  }
  int32_t remaining = size;
  for (int32_t i = 0; i < count; ++i) {
    int32_t bytes = remaining < kBlockBytes ? remaining : kBlockBytes;
    auto* block = new (std::nothrow) MemBlock(bytes);
    if (!block || !block->hasMemory()) {
      delete block;
      clear();
      return -1;
    }
    block->setBufferFlag(1);
    // The count grows only with a stored block, so clear after a failed allocation deletes exactly
    // the blocks made so far.
    blocks_[blockCount_++] = block;
    remaining -= bytes;
  }
  valid_ = 1;
  reserve_ = kReserve;
  rewind();
  return 0;
}

void HugeBuf::rewind() {
  for (int32_t i = 0; i < blockCount_; ++i) blocks_[i]->reset();
  currentIndex_ = 0;
  current_ = blockCount_ > 0 ? blocks_[0] : nullptr;
  savedBlock_ = current_;
  savedIndex_ = 0;
  lastBlock_ = nullptr;
  lastSize_ = 0;
  low_ = 0;
  bytesLeft_ = total_;
  savedBytesLeft_ = bytesLeft_;
}

char* HugeBuf::allocateSlow(int n) {
  if (n < 0) n = 128;
  savedBlock_ = current_;
  savedIndex_ = currentIndex_;
  savedBytesLeft_ = bytesLeft_;
  lastSize_ = n;
  lastBlock_ = nullptr;
  while (current_) {
    char* p = current_->take(n);
    if (p) {
      bytesLeft_ -= n;
      if (bytesLeft_ < reserve_) low_ = 1;
      lastBlock_ = current_;
      return p;
    }
    if (currentIndex_ + 1 >= blockCount_) break;
    // The skipped tail counts as used: with 35000 left overall and 400 in this block, a request
    // for 1000 leaves 34600 here and 33600 once the next block serves it.
    bytesLeft_ -= current_->bytesLeft();
    current_ = blocks_[++currentIndex_];
  }
  low_ = 1;
  return nullptr;
}

const MemBlock* HugeBuf::block(int32_t i) const { return (i >= 0 && i < blockCount_) ? blocks_[i] : nullptr; }
