// Three tiny containers of a capacity fixed at creation; none of them ever
// grows. Pushes and appends beyond the capacity are ignored or clipped.
#pragma once

#include <cstdint>

// A stack of chars.
class CharStack {
 public:
  explicit CharStack(int capacity);
  virtual ~CharStack();
  CharStack(const CharStack&) = delete;
  CharStack& operator=(const CharStack&) = delete;

  int push(char c);  // ignored when full; returns the count
  // Push the chars last first, so that pops give them in reading order.
  int pushString(const char* text);
  int pushBytes(const char* p, int n);
  char pop();  // 0 when empty
  char top() const;
  int count() const { return count_; }
  void clear() { count_ = 0; }

 private:
  int32_t capacity_;  // chars that fit
  char* data_;        // null when capacity < 1
  int32_t count_;     // chars on the stack
};

// A stack of 32-bit values.
class LongStack {
 public:
  explicit LongStack(int capacity);
  virtual ~LongStack();
  LongStack(const LongStack&) = delete;
  LongStack& operator=(const LongStack&) = delete;

  int push(int32_t v);  // ignored when full; returns the count
  int32_t pop();        // 0 when empty
  int32_t top() const;
  int count() const { return count_; }
  void clear() { count_ = 0; }

 private:
  int32_t capacity_;  // values that fit
  int32_t* data_;     // null when capacity < 1
  int32_t count_;     // values on the stack
};

// A byte buffer that keeps one byte for a terminator.
class CharBuffer {
 public:
  explicit CharBuffer(int capacity);
  virtual ~CharBuffer();
  CharBuffer(const CharBuffer&) = delete;
  CharBuffer& operator=(const CharBuffer&) = delete;

  void appendText(const char* text);  // clipped
  void appendBytes(const char* p, int n);
  // Terminates the bytes and returns them ("" when the capacity is below 1).
  const char* text();
  int length() const { return length_; }
  void clear() { length_ = 0; }

 private:
  int32_t capacity_;  // bytes, terminator included
  char* data_;        // null when capacity < 1
  int32_t length_;    // bytes held
};
