/*
 * Hands out equal-size blocks from a linked free list and refills the list with malloc when it
 * runs empty. take() pops the head and giveBack() pushes onto it; both cross between header and
 * usable bytes by stepping one Item. The constructor, the destructor and both methods hold
 * globalLock() while they change the list and its counts.
 */
#include "OBJECTS/fixed_size_pool.h"

#include <atomic>
#include <cstdlib>

#include "OBJECTS/critical_section.h"

// The header in front of an item's usable bytes.
struct FixedSizePool::Item {
  uint32_t size;    // the pool's item size (16 bits used)
  uint32_t serial;  // from the process-wide counter
  Item* next;       // free-list link
};

namespace {

std::atomic<uint32_t> itemSerial{0};  // serial numbers of all pools' items

}  // namespace

FixedSizePool::FixedSizePool(int itemSize, int initialCount, int growthCount)
    : aliveTag_(kAliveTag),
      itemSize_(itemSize < 0 ? 0 : (itemSize > 0xFFFF ? 0xFFFF : itemSize)),
      growthCount_(growthCount > 0 ? growthCount : 1) {
  if (initialCount > 0) {
    LockGuard guard(globalLock());
    addItems(initialCount);
  }
}

FixedSizePool::~FixedSizePool() {
  LockGuard guard(globalLock());
  aliveTag_ = 0;
  while (freeList_) {
    Item* item = freeList_;
    freeList_ = item->next;
    std::free(item);
  }
  freeCount_ = 0;
}

// Callers already hold globalLock(). When malloc fails partway, the items linked so far stay on
// the list and in both counts, so -1 can also mean a partial growth.
int FixedSizePool::addItems(int n) {
  for (int k = 0; k < n; ++k) {
    auto* item = static_cast<Item*>(std::malloc(sizeof(Item) + static_cast<size_t>(itemSize_)));
    if (!item) return -1;
    item->size = static_cast<uint32_t>(itemSize_) & 0xFFFFu;
    item->serial = ++itemSerial;
    item->next = freeList_;
    freeList_ = item;
    ++freeCount_;
    ++itemCount_;
  }
  return 0;
}

void* FixedSizePool::take() {
  LockGuard guard(globalLock());
  // The result can be ignored: a partial growth still gives an item, and the null check below
  // catches a list that stayed empty.
  if (!freeList_) addItems(growthCount_);
  Item* item = freeList_;
  if (!item) return nullptr;
  freeList_ = item->next;
  item->next = nullptr;
  --freeCount_;
  ++inUse_;
  return item + 1;
}

void FixedSizePool::giveBack(void* p) {
  if (!p) return;
  Item* item = static_cast<Item*>(p) - 1;
  LockGuard guard(globalLock());
  if (aliveTag_ != kAliveTag) {
    std::free(item);
    return;
  }
  --inUse_;
  item->next = freeList_;
  freeList_ = item;
  ++freeCount_;
}

namespace lx {

FixedSizePool& stringBufferPool() {
  static FixedSizePool pool(512, 200, 20);
  return pool;
}

}  // namespace lx
