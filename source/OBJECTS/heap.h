// Binary heaps ordered by a caller's compare function, with the greatest
// item on top: LongHeap over 32-bit values (and heapSort built on it), and
// IntHeap over 16-bit item numbers, used to merge sorted runs.
//
// Items live in slots 1..count of the item array; slot 0 holds a sentinel
// (all ones) that stops sifting up and is never passed to the compare
// function. An array for capacity items therefore has capacity + 1 slots.
// A push on a full heap posts "ERROR heap overflow" on the internal channel
// and stores nothing.
#pragma once

#include <cstdint>

// <0, 0 or >0 as a orders before, with or after b.
using HeapCompare = int32_t (*)(void* context, int32_t a, int32_t b);

class LongHeap {
 public:
  LongHeap() = default;  // no items and no room until init
  LongHeap(const LongHeap&) = delete;
  LongHeap& operator=(const LongHeap&) = delete;

  // Heap over a caller's buffer of capacity + 1 slots (not owned); empty.
  void init(int32_t* buffer, int32_t capacity, HeapCompare compare, void* context);

  void push(int32_t value);
  // Removes and returns the top item; -1 when the heap is empty.
  int32_t pop();

  int32_t isEmpty() const { return empty_; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  int32_t valid() const { return valid_; }

 private:
  int32_t* items_ = nullptr;       // slot 0 sentinel, items in 1..count
  int32_t capacity_ = 0;           // items the buffer holds
  int32_t count_ = 0;              // items held
  void* context_ = nullptr;        // passed first to compare
  HeapCompare compare_ = nullptr;  // the order
  int32_t empty_ = 1;              // 1 at start and when a pop empties the heap
  int32_t valid_ = 0;              // 1 when the heap has a buffer
};

class IntHeap {
 public:
  IntHeap() { reset(); }
  // Allocates room for capacity items (capacity x 2 + 4 bytes); empty.
  IntHeap(int32_t capacity, HeapCompare compare, void* context);
  ~IntHeap();
  IntHeap(const IntHeap&) = delete;
  IntHeap& operator=(const IntHeap&) = delete;

  // Heap over a caller's buffer of capacity + 1 slots (not owned); empty.
  // Frees a buffer the heap allocated before.
  void init(uint16_t* buffer, int32_t capacity, HeapCompare compare, void* context);
  // Frees an own buffer, then clears every field: no items, no room, empty.
  void reset();
  // Frees the heap's own buffer (nothing for a caller's buffer); no room left.
  void free();

  // REQUIRES: value < 65535 (the sentinel).
  void push(int32_t value);
  // Removes and returns the top item; -1 when the heap is empty.
  int32_t pop();
  // The top item without removing it; -1 when the heap is empty.
  int32_t top() const { return count_ > 0 ? items_[1] : -1; }
  // A pop and a push of value in one pass through the heap: returns the top
  // item that value replaces; -1 (and nothing stored) when empty. Items
  // that compare equal may then come out in another order than after a pop
  // and a push. REQUIRES: value < 65535.
  int32_t replaceTop(int32_t value);

  int32_t isEmpty() const { return empty_; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  int32_t valid() const { return valid_; }

  static constexpr int32_t kMaxCapacity = 65534;  // item numbers and counts are 16-bit

 private:
  uint16_t* allocation_ = nullptr;  // owned buffer; null over a caller's buffer
  uint16_t* items_ = nullptr;       // slot 0 sentinel, items in 1..count
  uint16_t capacity_ = 0;           // items the buffer holds
  uint16_t count_ = 0;              // items held
  void* context_ = nullptr;         // passed first to compare
  HeapCompare compare_ = nullptr;   // the order
  int32_t empty_ = 1;               // 1 at start and when a pop empties the heap
  int32_t valid_ = 0;               // 1 when the heap has a buffer
};

// Sorts n values in place, ascending by compare (not stable). workArea, when
// given, has room for n + 5 values; without one it is allocated and freed.
// Returns 0, or -1 when no work area could be had.
int32_t heapSort(int32_t* values, int32_t* workArea, int32_t n, HeapCompare compare, void* context);
inline int32_t heapSort(int32_t* values, int32_t n, HeapCompare compare, void* context) {
  return heapSort(values, nullptr, n, compare, context);
}
