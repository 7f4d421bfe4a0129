// A bounded ring queue of integers. The page cache keeps its least-recently-
// used order in one: the oldest entry sits at the front.
#pragma once

#include <cstdint>
#include <memory>

class IntRing {
 public:
  explicit IntRing(int32_t capacity);  // empty; head 1, tail 0
  IntRing(const IntRing&) = delete;
  IntRing& operator=(const IntRing&) = delete;

  // Appends v as the newest entry. Returns its index, or -1 when full.
  int32_t push(int32_t v);
  // Removes and returns the oldest (popFront) or newest (popBack) entry;
  // -1 when empty.
  int32_t popFront();
  int32_t popBack();
  // Index of v searching from the oldest entry; -1 when absent.
  int32_t find(int32_t v) const;
  // Takes v out (its newest occurrence), closing the gap towards the head.
  // 0, or -1 when absent.
  int32_t remove(int32_t v);
  // Makes v the newest entry (remove, then push).
  int32_t touch(int32_t v);

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  // The i-th entry counted from the oldest (0 <= i < count()).
  int32_t at(int32_t i) const { return values_[(head_ + i) % capacity_]; }

 private:
  int32_t next(int32_t i) const { return (i + 1) % capacity_; }
  int32_t prev(int32_t i) const { return (i + capacity_ - 1) % capacity_; }

  int32_t capacity_;                   // places in the ring
  int32_t count_ = 0;                  // entries held
  int32_t head_ = 1;                   // index of the oldest entry
  int32_t tail_ = 0;                   // index of the newest entry
  std::unique_ptr<int32_t[]> values_;  // capacity_ places
};
