/*
 * Grows by filling and copying into a larger array before the old one is deleted, so a failed
 * reserve leaves the contents untouched. put extends the array this way before it writes.
 */
#include "OBJECTS/long_array.h"

#include <new>

LongArray::LongArray(int32_t capacity, int32_t step, bool fill, int32_t fillValue)
    : step_(step > 0 ? step : 1), fillValue_(fillValue), fill_(fill ? 1 : 0) {
  if (capacity > 0) {
    data_ = new (std::nothrow) int32_t[capacity]();
    if (data_) {
      capacity_ = capacity;
      if (fill_) {
        for (int32_t k = 0; k < capacity_; ++k) data_[k] = fillValue_;
      }
    }
  }
}

LongArray::~LongArray() { delete[] data_; }

int LongArray::reserve(int32_t n) {
  if (n <= capacity_) return 0;
  int32_t s = step_;
  // Worked in 64 bits so that the sum cannot overflow. With step 5, n = 21 gives 27 / 5 * 5 = 25,
  // and n = 25 gives 31 / 5 * 5 = 30.
  int64_t wanted = s > 0 ? (static_cast<int64_t>(n) + s + 1) / s * s : n;
  if (wanted > INT32_MAX) return -1;
  int32_t newCapacity = static_cast<int32_t>(wanted);
  int32_t* data = new (std::nothrow) int32_t[newCapacity]();
  if (!data) return -1;
  if (fill_) {
    for (int32_t k = capacity_; k < newCapacity; ++k) data[k] = fillValue_;
  }
  for (int32_t k = 0; k < capacity_; ++k) data[k] = data_[k];
  delete[] data_;
  data_ = data;
  capacity_ = newCapacity;
  return 0;
}

int LongArray::put(int32_t i, int32_t value) {
  // INT32_MAX is refused because i + 1 would overflow.
  if (i < 0 || i == INT32_MAX) return -1;
  if (i >= capacity_ && reserve(i + 1) != 0) return -1;
  if (i >= highWater_) highWater_ = i + 1;
  data_[i] = value;
  return 0;
}
