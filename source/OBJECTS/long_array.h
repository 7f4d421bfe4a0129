// LongArray: a contiguous array of 32-bit values that grows in steps. The
// high water mark is one past the highest index written; new slots get the
// fill value when the fill flag is on (otherwise they hold 0).
#pragma once

#include <cstdint>

class LongArray {
 public:
  // capacity entries made at once (fill value in them when fill is on);
  // growth rounds to multiples of step (at least 1).
  explicit LongArray(int32_t capacity = 20, int32_t step = 5, bool fill = false, int32_t fillValue = 0);
  ~LongArray();
  LongArray(const LongArray&) = delete;
  LongArray& operator=(const LongArray&) = delete;

  // Makes room for n entries: the capacity becomes the multiple of the step
  // that lies in n + 2 .. n + step + 1. Old entries are kept. 0, or -1 when
  // memory is short (the array is then as it was).
  int reserve(int32_t n);
  // Writes slot i, growing the array when i is at or past the capacity, and
  // raises the high water mark to i + 1. i < 0 does nothing. 0 or -1.
  int put(int32_t i, int32_t value);
  // Slot i; an index outside the capacity reads 0 instead of other memory.
  int32_t get(int32_t i) const { return (i >= 0 && i < capacity_) ? data_[i] : 0; }
  int32_t operator[](int32_t i) const { return get(i); }

  int32_t capacity() const { return capacity_; }
  int32_t step() const { return step_; }
  int32_t highWater() const { return highWater_; }
  const int32_t* data() const { return data_; }

 private:
  int32_t capacity_ = 0;     // entries allocated
  int32_t step_ = 1;         // growth step, at least 1
  int32_t highWater_ = 0;    // one past the highest index written
  int32_t* data_ = nullptr;  // the entries
  int32_t fillValue_ = 0;    // given to new slots when fill_ is set
  int32_t fill_ = 0;         // nonzero: new slots get fillValue_
};
