/*
 * Keeps items in array-based binary heaps with the greatest on top, and sorts with one of them.
 * LongHeap and IntHeap hold only the buffer, count and order; their push and pop go through shared
 * templates that sift over slots 1 to count, where the children of slot s are 2s and 2s + 1. The
 * constructor with a capacity or init() must supply a buffer before items can be stored. IntHeap
 * may own its buffer, while LongHeap always borrows one.
 */
#include "OBJECTS/heap.h"

#include <new>

#include "OBJECTS/message_channel.h"

namespace {

constexpr int32_t kLongSentinel = -1;  // all ones
constexpr uint16_t kIntSentinel = 0xFFFF;

void postOverflow() { lx::internalChannel().post("ERROR heap overflow"); }

// The two heaps share their sifting; Slot is the item type.
template <typename Slot>
void siftUp(Slot* items, int32_t slot, Slot sentinel, HeapCompare compare, void* context) {
  const Slot value = items[slot];
  // Written on each push, so the buffer needs slot 0 even though no item lives there. The loop
  // ends by slot > 1, before compare could be given the sentinel.
  items[0] = sentinel;
  // Equal items move up past each other, so the newest of equals is on top.
  while (slot > 1 && compare(context, items[slot / 2], value) <= 0) {
    items[slot] = items[slot / 2];
    slot /= 2;
  }
  items[slot] = value;
}

// Expects the item to place in slot 1 and a valid heap below it. Greater children move up until
// the item is no smaller than both children or has none.
template <typename Slot>
void siftDown(Slot* items, int32_t count, HeapCompare compare, void* context) {
  const Slot value = items[1];
  int32_t slot = 1;
  // count / 2 is the last slot with a child. With an even count that slot has only a left child,
  // hence the child < count test before the right one is read.
  while (slot <= count / 2) {
    int32_t child = slot * 2;
    if (child < count && compare(context, items[child + 1], items[child]) > 0) ++child;
    if (compare(context, value, items[child]) >= 0) break;
    items[slot] = items[child];
    slot = child;
  }
  items[slot] = value;
}

// The push and pop of both heaps; Count is the heap's count field.
template <typename Slot, typename Count>
void pushItem(Slot* items, Count& count, int32_t capacity, int32_t& empty, Slot value, Slot sentinel,
              HeapCompare compare, void* context) {
  // This check comes before any write, so a heap without a buffer, whose capacity is 0, never
  // touches its null pointers.
  if (count >= capacity) {
    postOverflow();
    return;
  }
  items[++count] = value;
  empty = 0;
  siftUp(items, static_cast<int32_t>(count), sentinel, compare, context);
}

template <typename Slot, typename Count>
int32_t popItem(Slot* items, Count& count, int32_t& empty, HeapCompare compare, void* context) {
  // In a LongHeap -1 can also be a stored value, so callers tell the two apart by isEmpty() or
  // count().
  if (count == 0) return -1;
  const int32_t top = items[1];
  // The last item fills the hole at the top, which keeps slots 1 to count without gaps. From 9, 1,
  // 5 a pop leaves 5, 1.
  items[1] = items[count];
  if (--count == 0) {
    empty = 1;
    return top;
  }
  siftDown(items, static_cast<int32_t>(count), compare, context);
  return top;
}

}  // namespace

// ---- LongHeap ----------------------------------------------------------------

void LongHeap::init(int32_t* buffer, int32_t capacity, HeapCompare compare, void* context) {
  items_ = buffer;
  capacity_ = buffer != nullptr && capacity > 0 ? capacity : 0;
  count_ = 0;
  compare_ = compare;
  context_ = context;
  empty_ = 1;
  // valid_ tells only that there is a buffer: with a capacity of 0 it is still 1, though every
  // push is refused.
  valid_ = buffer != nullptr ? 1 : 0;
}

void LongHeap::push(int32_t value) {
  pushItem(items_, count_, capacity_, empty_, value, kLongSentinel, compare_, context_);
}

int32_t LongHeap::pop() { return popItem(items_, count_, empty_, compare_, context_); }

// ---- IntHeap -----------------------------------------------------------------

IntHeap::IntHeap(int32_t capacity, HeapCompare compare, void* context) {
  reset();
  if (capacity < 0) capacity = 0;
  // The limit keeps the 16-bit count_ from wrapping when a push increments it.
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  // capacity x 2 + 4 bytes: the sentinel slot, the items and one spare slot.
  allocation_ = new (std::nothrow) uint16_t[capacity + 2]();
  if (allocation_ == nullptr) return;
  items_ = allocation_;
  capacity_ = static_cast<uint16_t>(capacity);
  compare_ = compare;
  context_ = context;
  valid_ = 1;
}

IntHeap::~IntHeap() { free(); }

void IntHeap::init(uint16_t* buffer, int32_t capacity, HeapCompare compare, void* context) {
  // Frees a buffer from an earlier allocation before items_ is pointed elsewhere; allocation_
  // stays null, which marks the new buffer as the caller's.
  reset();
  if (capacity < 0) capacity = 0;
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  items_ = buffer;
  capacity_ = buffer != nullptr ? static_cast<uint16_t>(capacity) : 0;
  compare_ = compare;
  context_ = context;
  valid_ = buffer != nullptr ? 1 : 0;
}

void IntHeap::reset() {
  delete[] allocation_;
  allocation_ = nullptr;
  items_ = nullptr;
  capacity_ = 0;
  count_ = 0;
  context_ = nullptr;
  compare_ = nullptr;
  empty_ = 1;
  valid_ = 0;
}

void IntHeap::free() {
  // A heap over a caller's buffer returns here with its items and room intact; reset() is what
  // detaches it.
  if (allocation_ == nullptr) return;
  delete[] allocation_;
  allocation_ = nullptr;
  items_ = nullptr;
  capacity_ = 0;
  count_ = 0;
  empty_ = 1;
  valid_ = 0;
}

void IntHeap::push(int32_t value) {
  pushItem(items_, count_, capacity_, empty_, static_cast<uint16_t>(value), kIntSentinel, compare_, context_);
}

int32_t IntHeap::pop() { return popItem(items_, count_, empty_, compare_, context_); }

// The count stays the same. The way down compares only children, never the old top, so a caller
// may change the key behind the top item before this call. With 9, 5, 8 and value 7, the 8 moves
// up, 7 lands in slot 3 and stays below it: 8, 5, 7.
int32_t IntHeap::replaceTop(int32_t value) {
  if (count_ == 0) return -1;
  const int32_t top = items_[1];
  // The hole at the top goes down the greater children to a leaf, one
  // comparison a level; value then rises from there, which for a merge's
  // next key is seldom more than a step.
  const int32_t count = count_;
  int32_t slot = 1;
  for (int32_t child = 2; child <= count; child = slot * 2) {
    if (child < count && compare_(context_, items_[child + 1], items_[child]) > 0) ++child;
    items_[slot] = items_[child];
    slot = child;
  }
  const uint16_t item = static_cast<uint16_t>(value);
  while (slot > 1 && compare_(context_, item, items_[slot / 2]) > 0) {
    items_[slot] = items_[slot / 2];
    slot /= 2;
  }
  items_[slot] = item;
  return top;
}

// ---- heapSort ----------------------------------------------------------------

int32_t heapSort(int32_t* values, int32_t* workArea, int32_t n, HeapCompare compare, void* context) {
  if (n <= 1) return 0;
  int32_t* own = nullptr;
  if (workArea == nullptr) {
    own = new (std::nothrow) int32_t[static_cast<size_t>(n) + 5];
    if (own == nullptr) return -1;
    workArea = own;
  }
  LongHeap heap;
  // Slots 0 to n of the work area are used. It must not overlap values, which are still being read
  // while the heap fills.
  heap.init(workArea, n, compare, context);
  for (int32_t i = 0; i < n; ++i) heap.push(values[i]);
  // The greatest comes out first, so filling from the end gives ascending order: 3, 1, 2 pops 3
  // into index 2, then 2, then 1.
  for (int32_t i = n - 1; i >= 0; --i) values[i] = heap.pop();
  delete[] own;
  return 0;
}
