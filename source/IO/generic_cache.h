// A write-back cache of a fixed number of fixed-size items, each named by a
// 32-bit id (0 = free), with least-recently-used eviction, dirty marks and
// lock counts. Subclasses say how an item is read and written.
//
// All memory is one block taken at construction: the slot table, then for
// each slot an item area of item size + 2 bytes:
//
//   +------+-----+---------------- item size bytes ---+
//   | slot | '*' | item (the address handed out)      |
//   +------+-----+------------------------------------+
//
// so that the cache can tell the slot of any item pointer it handed out.
// Item pointers are raw: a caller keeps an item locked while it holds the
// pointer across other cache calls, or uses it at once.
#pragma once

#include <cstdint>

#include "IO/int_ring.h"
#include "OBJECTS/mem_block.h"

class GenericCache {
 public:
  // count must not exceed 127 (the slot number is kept in one signed byte).
  GenericCache(int32_t itemSize, int32_t count);
  virtual ~GenericCache();  // dirty items are not written: owners flushAll first
  GenericCache(const GenericCache&) = delete;
  GenericCache& operator=(const GenericCache&) = delete;

  // Loads item id from its store into `item` (item size bytes).
  virtual void readPage(uint32_t id, uint8_t* item) = 0;
  // Whether readPage sets every byte of the item (zero where the store has
  // nothing), so that getItem need not zero it first.
  virtual bool readsWholeItems() const { return false; }
  // Stores `item` as item id.
  virtual void writePage(uint32_t id, const uint8_t* item) = 0;
  // Whether an item just read is fit for use; it may put right what does
  // not matter. An unfit item is not kept: getItem answers null for it.
  virtual bool checkItem(uint32_t id, uint8_t* item) {
    (void)id;
    (void)item;
    return true;
  }

  // True when every slot got its memory.
  bool isComplete() const { return slotsAllocated_ == count_; }
  // Empties the cache (nothing written) and puts every slot on the free list.
  // -1 when there is no memory.
  int32_t reset();

  // The item of that id, read through readPage when not cached; null when no
  // slot can be had (every used slot locked) or the item read is unfit
  // (checkItem), which also marks the cache damaged.
  uint8_t* getItem(uint32_t id);
  // The item when cached, else null; nothing is read.
  uint8_t* lookup(uint32_t id);
  // A zeroed item for the id (the cached one when present), not read.
  uint8_t* allocate(uint32_t id);
  // allocate, then copy size bytes (the item size when 0) from data.
  uint8_t* put(const void* data, uint32_t id, int32_t size);

  // Sets or clears the dirty mark; an unlocked item becomes the newest.
  void setDirty(uint8_t* item, bool flag);
  // One lock more (the slot leaves the LRU ring) / one less, never below 0
  // (at 0 the slot rejoins the ring as the newest).
  void lock(uint8_t* item);
  void unlock(uint8_t* item);
  // An unlocked item becomes the most recently used.
  void touch(uint8_t* item);
  // Writes every dirty item and clears its mark.
  void flushAll();
  // 0 when item is a cache item whose slot holds id; else -1 with a message.
  int32_t verify(const uint8_t* item, uint32_t id);

  // Counts the cache's uses and changes (getItem, allocate, touch, lock,
  // dirty marks, reset). While it stays the same, the item getItem handed
  // out last is still its id's and, unless locked, the most recently used:
  // asking for it again would change nothing.
  uint32_t uses() const { return uses_; }

  int32_t itemSize() const { return itemSize_; }
  int32_t slotCount() const { return count_; }
  // State of the slot holding id, for callers that check residency.
  bool isCached(uint32_t id) const { return findSlot(id) >= 0; }
  bool isDirty(uint32_t id) const;
  int32_t lockCount(uint32_t id) const;
  // Damage was met in the store since the last reset: an unfit item, or
  // what an owner found and marked.
  bool isDamaged() const { return damaged_; }
  void markDamaged() { damaged_ = true; }

 private:
  struct Slot {
    uint32_t id = 0;          // item id, 0 = free
    uint8_t locks = 0;        // lock count
    uint8_t dirty = 0;        // changed since read
    int16_t nextFree = -1;    // next slot of the free list
    uint8_t* area = nullptr;  // slot byte, '*', item
  };

  int32_t findSlot(uint32_t id) const;
  // allocate; the item is zeroed only when `zero` is set.
  uint8_t* takeSlot(uint32_t id, bool zero);
  // Slot number of an item pointer, -1 (with a message) when it is not one.
  int32_t slotOf(const uint8_t* item) const;
  void markArea(int32_t slot);

  MemBlock memory_;             // slot table and item areas, one block
  Slot* slots_ = nullptr;       // count_ slots, in memory_
  int32_t slotsAllocated_ = 0;  // slots that got their memory
  int32_t itemSize_;            // bytes per item
  int32_t count_;               // slots
  int32_t freeHead_ = -1;       // first free slot, -1 = none
  // The slot an id was last found in, by its low bits: a guess that
  // findSlot checks before it searches every slot.
  static constexpr uint32_t kHintMask = 127;
  mutable int8_t hints_[kHintMask + 1];
  IntRing ring_;          // unlocked used slots, oldest first
  bool damaged_ = false;  // damage met since the last reset
  uint32_t uses_ = 0;
};
