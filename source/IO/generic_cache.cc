/*
 * Keeps items in numbered slots and moves each slot between three states: on the free list, in the
 * LRU ring, or locked and outside both. getItem and allocate meet in takeSlot, which reuses the
 * id's slot, else takes a free one, else evicts the oldest in the ring, writing it first if dirty.
 * Calls that take an item pointer get back to its slot through slotOf, which reads the two bytes
 * in front of the item. New or changed contents reach the store only if the caller calls setDirty
 * before eviction or flushAll.
 */
#include "IO/generic_cache.h"

#include <cstring>
#include <new>

#include "OBJECTS/error_message.h"
#include "OBJECTS/message_channel.h"

GenericCache::GenericCache(int32_t itemSize, int32_t count) : itemSize_(itemSize), count_(count), ring_(count + 3) {
  if (count_ > 127) count_ = 127;
  if (count_ < 0) count_ = 0;
  // Sized in 64 bits so the limit test sees the true product: 10 slots of 1024-byte items need (16
  // + 1024 + 2) * 10 = 10420 bytes. Outside the limits nothing is allocated and reset returns -1.
  int64_t bytes = static_cast<int64_t>(sizeof(Slot) + itemSize_ + 2) * count_;
  if (bytes > 0 && bytes < (int64_t{1} << 30)) memory_.allocate(static_cast<int>(bytes));
  reset();
}

GenericCache::~GenericCache() = default;

void GenericCache::markArea(int32_t slot) {
  uint8_t* area = slots_[slot].area;
  area[0] = static_cast<uint8_t>(static_cast<int8_t>(slot));
  area[1] = '*';
}

// Drops dirty marks and locks too, so item pointers handed out earlier must not be used
// afterwards.
int32_t GenericCache::reset() {
  ++uses_;
  freeHead_ = -1;
  slotsAllocated_ = 0;
  damaged_ = false;
  std::memset(hints_, -1, sizeof hints_);
  while (ring_.popBack() >= 0) {
  }
  slots_ = nullptr;
  if (!memory_.hasMemory()) return -1;
  memory_.reset();
  // Slot is 16 bytes, so the table keeps the block's alignment.
  char* table = memory_.takeZeroed(static_cast<int>(sizeof(Slot)) * count_);
  if (table == nullptr) return -1;
  slots_ = reinterpret_cast<Slot*>(table);
  for (int32_t i = 0; i < count_; ++i) {
    // Not touched here: allocate marks and zeroes an area when it hands
    // it out. A cache is reset at every open and close of its file, and a
    // search uses few of its pages.
    uint8_t* area = reinterpret_cast<uint8_t*>(memory_.take(itemSize_ + 2));
    // Stopping early leaves slotsAllocated_ below count_, so isComplete is false and takeSlot
    // refuses every request.
    if (area == nullptr) break;
    Slot& s = *new (&slots_[i]) Slot();
    s.area = area;
    s.nextFree = static_cast<int16_t>(freeHead_);
    // Each slot is pushed in front, so with 3 slots the list runs 2, 1, 0.
    freeHead_ = i;
    ++slotsAllocated_;
  }
  return 0;
}

int32_t GenericCache::findSlot(uint32_t id) const {
  // Free slots carry id 0, so searching for 0 would match one of them.
  if (id == 0 || slots_ == nullptr) return -1;
  static_assert(sizeof(Slot) % alignof(Slot) == 0);
  int8_t& hint = hints_[id & kHintMask];
  // Ids with equal low bits share a hint (5 and 133 both use entry 5), and eviction leaves hints
  // stale, hence the id comparison.
  if (hint >= 0 && hint < count_ && slots_[hint].id == id) return hint;
  for (int32_t i = 0; i < count_; ++i)
    if (slots_[i].id == id) {
      hint = static_cast<int8_t>(i);
      return i;
    }
  return -1;
}

int32_t GenericCache::slotOf(const uint8_t* item) const {
  if (item == nullptr || item[-1] != '*') {
    lx::internalChannel().post("ERROR getCacheMember failed! (1)");
    return -1;
  }
  int32_t slot = static_cast<int8_t>(item[-2]);
  // A '*' can also occur in ordinary data, so the slot's own address must match as well.
  if (slot < 0 || slot >= count_ || slots_[slot].area + 2 != item) {
    lx::internalChannel().post("ERROR getCacheMember failed! (2)");
    return -1;
  }
  return slot;
}

bool GenericCache::isDirty(uint32_t id) const {
  int32_t i = findSlot(id);
  return i >= 0 && slots_[i].dirty != 0;
}

int32_t GenericCache::lockCount(uint32_t id) const {
  int32_t i = findSlot(id);
  return i >= 0 ? slots_[i].locks : 0;
}

uint8_t* GenericCache::getItem(uint32_t id) {
  ++uses_;
  int32_t i = findSlot(id);
  if (i >= 0) {
    uint8_t* item = slots_[i].area + 2;
    if (slotOf(item) < 0) {
      lx::internalChannel().post("ERROR GenericCache: bad item");
      return nullptr;
    }
    if (slots_[i].locks == 0) ring_.touch(i);
    return item;
  }
  uint8_t* item = takeSlot(id, !readsWholeItems());
  if (item == nullptr) return nullptr;
  readPage(id, item);
  i = slotOf(item);
  slots_[i].dirty = 0;
  if (!checkItem(id, item)) {
    // Not kept: the slot goes back to the free list.
    damaged_ = true;
    Slot& s = slots_[i];
    // Must leave the ring before joining the free list, or the same slot could be handed out
    // twice.
    if (s.locks == 0) ring_.remove(i);
    s.id = 0;
    s.nextFree = static_cast<int16_t>(freeHead_);
    freeHead_ = i;
    return nullptr;
  }
  return item;
}

uint8_t* GenericCache::lookup(uint32_t id) {
  int32_t i = findSlot(id);
  return i >= 0 ? slots_[i].area + 2 : nullptr;
}

uint8_t* GenericCache::allocate(uint32_t id) { return takeSlot(id, true); }

// For an id already cached, the slot and its lock count stay, but the dirty mark is cleared, so
// unwritten changes are discarded.
uint8_t* GenericCache::takeSlot(uint32_t id, bool zero) {
  ++uses_;
  if (!isComplete()) return nullptr;
  int32_t i = findSlot(id);
  if (i < 0 && freeHead_ >= 0) {
    i = freeHead_;
    freeHead_ = slots_[i].nextFree;
  }
  if (i < 0) {
    i = ring_.popFront();
    if (i < 0) {
      lx::internalChannel().post("ERROR GenericCache: out of space");
      return nullptr;
    }
    Slot& victim = slots_[i];
    // Written while the slot still holds the old id, which writePage needs.
    if (victim.dirty) writePage(victim.id, victim.area + 2);
    victim.id = 0;
    victim.dirty = 0;
  }
  Slot& s = slots_[i];
  s.id = id;
  hints_[id & kHintMask] = static_cast<int8_t>(i);
  s.dirty = 0;
  s.nextFree = -1;
  markArea(i);
  if (zero) std::memset(s.area + 2, 0, static_cast<size_t>(itemSize_));
  if (s.locks == 0) ring_.touch(i);
  return s.area + 2;
}

uint8_t* GenericCache::put(const void* data, uint32_t id, int32_t size) {
  uint8_t* item = allocate(id);
  if (item == nullptr) return nullptr;
  // With 1024-byte items, size 100 copies 100 bytes and leaves 924 zero; size 0 or 2000 copies
  // 1024, so data must hold that many.
  int32_t n = (size <= 0 || size > itemSize_) ? itemSize_ : size;
  std::memcpy(item, data, static_cast<size_t>(n));
  return item;
}

void GenericCache::setDirty(uint8_t* item, bool flag) {
  ++uses_;
  int32_t i = slotOf(item);
  if (i < 0) return;
  slots_[i].dirty = flag ? 1 : 0;
  if (slots_[i].locks == 0) ring_.touch(i);
}

void GenericCache::lock(uint8_t* item) {
  ++uses_;
  int32_t i = slotOf(item);
  if (i < 0) return;
  if (slots_[i].locks == 0) ring_.remove(i);
  // Stops at 255, since wrapping to 0 would make a locked slot look unlocked.
  if (slots_[i].locks < 255) ++slots_[i].locks;
}

void GenericCache::unlock(uint8_t* item) {
  ++uses_;
  int32_t i = slotOf(item);
  if (i < 0 || slots_[i].locks == 0) return;
  // A locked slot is never in the ring: it goes back in as the newest.
  if (--slots_[i].locks == 0) ring_.push(i);
}

void GenericCache::touch(uint8_t* item) {
  ++uses_;
  int32_t i = slotOf(item);
  if (i >= 0 && slots_[i].locks == 0) ring_.touch(i);
}

// Goes in slot order, includes locked items, and leaves everything cached.
void GenericCache::flushAll() {
  for (int32_t i = 0; i < slotsAllocated_; ++i) {
    Slot& s = slots_[i];
    if (s.id != 0 && s.dirty) {
      writePage(s.id, s.area + 2);
      s.dirty = 0;
    }
  }
}

int32_t GenericCache::verify(const uint8_t* item, uint32_t id) {
  int32_t i = (item != nullptr && item[-1] == '*') ? slotOf(item) : -1;
  if (i < 0) {
    ErrorMessage("ERROR GenericCache::verify(id = %ld) failed\n", static_cast<int32_t>(id)).post();
    return -1;
  }
  if (slots_[i].id != id) {
    ErrorMessage("ERROR GenericCache::verify(id = %ld) failed (id = %ld)\n", static_cast<int32_t>(id),
                 static_cast<int32_t>(slots_[i].id))
        .post();
    return -1;
  }
  return 0;
}
