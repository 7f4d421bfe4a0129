// FixedSizePool: a free list of equal-size items, grown a number of items at
// a time. Taking and giving back run under the engine lock, so one pool may
// serve several threads. Every item carries a small header (its size and a
// process-wide serial number) in front of the bytes that callers get.
#pragma once

#include <cstdint>

class FixedSizePool {
 public:
  static constexpr uint32_t kAliveTag = 0x12344321;

  // Items of itemSize usable bytes (at most 65535); initialCount of them
  // made at once, growthCount more whenever the free list runs empty.
  FixedSizePool(int itemSize, int initialCount, int growthCount);
  // Frees the items on the free list; the alive tag becomes 0.
  ~FixedSizePool();
  FixedSizePool(const FixedSizePool&) = delete;
  FixedSizePool& operator=(const FixedSizePool&) = delete;

  // An item's usable bytes; null when memory is short.
  void* take();
  // Puts an item back on the free list. A null item is ignored; an item
  // given back to a pool that is already destroyed is freed without
  // touching the pool's list.
  void giveBack(void* item);

  int32_t itemCount() const { return itemCount_; }
  int32_t freeCount() const { return freeCount_; }
  int32_t inUse() const { return inUse_; }
  int32_t itemSize() const { return itemSize_; }
  bool isAlive() const { return aliveTag_ == kAliveTag; }

 private:
  struct Item;
  int addItems(int n);  // n new items onto the free list; 0 or -1

  int32_t itemCount_ = 0;     // items ever made
  int32_t freeCount_ = 0;     // items on the free list
  int32_t inUse_ = 0;         // items handed out
  uint32_t aliveTag_ = 0;     // kAliveTag while the pool lives
  int32_t itemSize_ = 0;      // usable bytes of an item
  int32_t growthCount_ = 0;   // items added when the free list is empty
  Item* freeList_ = nullptr;  // first free item
};

namespace lx {

// The engine's shared pool of 512-byte string buffers (200 items at first,
// 20 at a time after that), built on first use.
FixedSizePool& stringBufferPool();

}  // namespace lx
