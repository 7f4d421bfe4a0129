// HugeBuf: a large work buffer (the indexer's word buffers) made of memory
// blocks of at most 65400 bytes each, taken from front to back by a bump
// pointer that moves to the next block when a request does not fit the rest
// of the current one. The low flag tells the owner that fewer than the
// reserve of 1024 bytes remain, or that a request failed.
//
// Size arithmetic of init(size): (size - 1024 + 65399) / 65400 blocks of
// 65400 bytes, the last one holding what remains of size when that is less;
// so up to the reserve's worth of size may go unallocated. The byte count
// left starts at size itself.
#pragma once

#include <cstdint>

#include "OBJECTS/mem_block.h"

class HugeBuf {
 public:
  static constexpr int32_t kBlockBytes = 65400;
  static constexpr int32_t kReserve = 1024;

  // No blocks; init(size) when size > 0.
  explicit HugeBuf(int size = 0);
  ~HugeBuf();
  HugeBuf(const HugeBuf&) = delete;
  HugeBuf& operator=(const HugeBuf&) = delete;

  // Replaces the blocks by new ones for size bytes (see above). 0, or -1
  // when size < 1 or memory is short (then there are no blocks).
  int init(int size);
  // n bytes (n < 0 counts as 128) from the current block or a later one;
  // null, with the low flag set, when no block can give them.
  char* allocate(int n) {
    if (n >= 0 && current_ != nullptr && n <= current_->bytesLeft()) {
      // The usual case: the current block has room.
      savedBlock_ = current_;
      savedIndex_ = currentIndex_;
      savedBytesLeft_ = bytesLeft_;
      lastSize_ = n;
      char* p = current_->take(n);
      if (p != nullptr) {
        bytesLeft_ -= n;
        if (bytesLeft_ < reserve_) low_ = 1;
        lastBlock_ = current_;
        return p;
      }
    }
    return allocateSlow(n);
  }
  // True when allocate(n) would give n bytes now, and low set as it would
  // set it; nothing is taken, and what undoLast undoes stays as it was. A
  // request the current block cannot hold is tried as an allocation (and
  // undone when it succeeds): a failed one leaves the buffer as a failed
  // allocate does.
  bool fits(int n) {
    if (n >= 0 && current_ != nullptr && current_->hasMemory() && n <= current_->bytesLeft()) {
      if (bytesLeft_ - n < reserve_) low_ = 1;
      return true;
    }
    if (allocate(n) == nullptr) return false;
    undoLast();
    return true;
  }
  // Returns the most recent allocation to the block it came from and puts
  // the current block and byte count back as they were before it.
  void undoLast() {
    if (lastBlock_) {
      lastBlock_->giveBack(lastSize_);
      lastBlock_ = nullptr;
    }
    current_ = savedBlock_;
    currentIndex_ = savedIndex_;
    bytesLeft_ = savedBytesLeft_;
  }
  // Every block free again; low 0; bytes left = the size asked for.
  void rewind();
  // Deletes the blocks; valid, low, total and bytes left 0.
  void clear();

  bool isLow() const { return low_ != 0; }
  bool isValid() const { return valid_ != 0; }
  int32_t bytesLeft() const { return bytesLeft_; }
  int32_t total() const { return total_; }
  int32_t blockCount() const { return blockCount_; }
  int32_t currentIndex() const { return currentIndex_; }
  const MemBlock* block(int32_t i) const;  // null outside 0 .. blockCount - 1

 private:
  char* allocateSlow(int n);

  int32_t low_ = 0;    // set when under the reserve or a request failed
  int32_t valid_ = 0;  // 1 after a successful init
  int32_t reserve_ = kReserve;
  int32_t bytesLeft_ = 0;        // bytes not yet taken, over all blocks
  int32_t total_ = 0;            // size asked for in init
  int32_t lastSize_ = 0;         // size of the most recent allocation
  MemBlock** blocks_ = nullptr;  // the blocks
  int32_t blockCount_ = 0;
  int32_t currentIndex_ = 0;        // block now being filled
  MemBlock* current_ = nullptr;     // that block
  MemBlock* savedBlock_ = nullptr;  // state before the most recent allocation
  int32_t savedIndex_ = 0;
  int32_t savedBytesLeft_ = 0;
  MemBlock* lastBlock_ = nullptr;  // block the most recent allocation came from
};
