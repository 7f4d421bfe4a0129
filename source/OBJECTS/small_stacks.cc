/*
 * Implements two stacks and a text buffer over arrays allocated once in the constructor and freed
 * in the destructor. Every write is checked against the capacity first, so a full container drops
 * what doesn't fit.
 */
#include "OBJECTS/small_stacks.h"

#include <cstring>

// A capacity below 1 is stored as 0 with no array, so the count checks in push, pop and top fail
// before data_ is touched.
CharStack::CharStack(int capacity)
    : capacity_(capacity > 0 ? capacity : 0), data_(capacity > 0 ? new char[capacity] : nullptr), count_(0) {}

CharStack::~CharStack() {
  delete[] data_;
  data_ = nullptr;
  capacity_ = count_ = 0;
}

int CharStack::push(char c) {
  if (count_ < capacity_) data_[count_++] = c;
  return count_;
}

int CharStack::pushString(const char* text) {
  return text ? pushBytes(text, static_cast<int>(std::strlen(text))) : count_;
}

int CharStack::pushBytes(const char* p, int n) {
  if (p == nullptr) return count_;
  // When room runs out, the front of the text is lost: "abc" pushed with two places free stores c
  // and b, and pops give "bc".
  for (int i = n - 1; i >= 0; --i) push(p[i]);
  return count_;
}

// A stored zero char looks the same as an empty stack; count() tells them apart.
char CharStack::pop() { return count_ > 0 ? data_[--count_] : 0; }

char CharStack::top() const { return count_ > 0 ? data_[count_ - 1] : 0; }

LongStack::LongStack(int capacity)
    : capacity_(capacity > 0 ? capacity : 0), data_(capacity > 0 ? new int32_t[capacity] : nullptr), count_(0) {}

LongStack::~LongStack() {
  delete[] data_;
  data_ = nullptr;
  capacity_ = count_ = 0;
}

int LongStack::push(int32_t v) {
  if (count_ < capacity_) data_[count_++] = v;
  return count_;
}

int32_t LongStack::pop() { return count_ > 0 ? data_[--count_] : 0; }

int32_t LongStack::top() const { return count_ > 0 ? data_[count_ - 1] : 0; }

CharBuffer::CharBuffer(int capacity)
    : capacity_(capacity > 0 ? capacity : 0), data_(capacity > 0 ? new char[capacity] : nullptr), length_(0) {}

CharBuffer::~CharBuffer() {
  delete[] data_;
  data_ = nullptr;
  capacity_ = length_ = 0;
}

void CharBuffer::appendText(const char* text) {
  if (text) appendBytes(text, static_cast<int>(std::strlen(text)));
}

void CharBuffer::appendBytes(const char* p, int n) {
  if (p == nullptr || n < 1) return;
  // With capacity 5 and two bytes held, room is 2. With capacity 0 it is -1, and the check below
  // returns before the null array is used.
  int room = capacity_ - 1 - length_;
  if (n > room) n = room;
  if (n < 1) return;
  std::memcpy(data_ + length_, p, static_cast<size_t>(n));
  length_ += n;
}

const char* CharBuffer::text() {
  if (data_ == nullptr) return "";
  // The terminator isn't counted in length_, so the next append overwrites it.
  data_[length_] = 0;
  return data_;
}
