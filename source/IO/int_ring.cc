#include "IO/int_ring.h"

IntRing::IntRing(int32_t capacity) : capacity_(capacity < 1 ? 1 : capacity), values_(new int32_t[capacity_]()) {}

int32_t IntRing::push(int32_t v) {
  if (count_ >= capacity_) return -1;
  tail_ = next(tail_);
  values_[tail_] = v;
  ++count_;
  return tail_;
}

int32_t IntRing::popFront() {
  if (count_ < 1) return -1;
  int32_t v = values_[head_];
  head_ = next(head_);
  --count_;
  return v;
}

int32_t IntRing::popBack() {
  if (count_ < 1) return -1;
  int32_t v = values_[tail_];
  tail_ = prev(tail_);
  --count_;
  return v;
}

int32_t IntRing::find(int32_t v) const {
  int32_t i = head_;
  for (int32_t n = 0; n < count_; ++n) {
    if (values_[i] == v) return i;
    i = next(i);
  }
  return -1;
}

int32_t IntRing::remove(int32_t v) {
  // Searched from the newest end: callers move recently used values, which
  // sit there, and few entries then have to close the gap.
  int32_t i = tail_;
  int32_t n = 0;
  for (; n < count_; ++n) {
    if (values_[i] == v) break;
    i = i == 0 ? capacity_ - 1 : i - 1;
  }
  if (n == count_) return -1;
  while (i != tail_) {
    int32_t j = i + 1 == capacity_ ? 0 : i + 1;
    values_[i] = values_[j];
    i = j;
  }
  popBack();
  return 0;
}

int32_t IntRing::touch(int32_t v) {
  if (count_ > 0 && values_[tail_] == v) return tail_;  // already the newest
  remove(v);
  return push(v);
}
