// DStringList: strings kept back to back in one double-NUL text block
//
//   "one\0two\0three\0\0"
//    ^     ^    ^          offsets[i]: where string i starts
//
// with a table of where each string starts. The block starts at 1024 bytes
// and grows to n + 2 x its size + 1 when a string of n chars does not fit.
#pragma once

#include <cstdint>

#include "OBJECTS/long_array.h"

class DString;

class DStringList {
 public:
  static constexpr int32_t kInitialTextCapacity = 1024;

  DStringList();
  // A first block of textCapacity bytes (at least 4) instead of 1024, for
  // lists that are many and short.
  explicit DStringList(int32_t textCapacity);
  explicit DStringList(const char* multiString);  // a double-NUL text
  DStringList(const DStringList& other);
  DStringList& operator=(const DStringList& other);
  virtual ~DStringList();

  // Appends n chars of text (n = -1: up to its NUL); a null or empty text is
  // stored as one blank.
  void add(const char* text, int n = -1);
  const char* at(int i) const { return text_ + offset(i); }  // no range check
  void remove(int i);                                        // ignored outside 0..count - 1
  void clear();
  int count() const { return count_; }
  int bytesUsed() const { return textUsed_; }  // the final NUL counted
  const char* text() const { return text_; }   // the double-NUL text
  // Clears, pre-sizes the block to size bytes when size > 0, and adds every
  // string of a double-NUL text.
  void setFromMultiString(const char* multiString, int size = 0);
  void addAll(const DStringList& other);
  // Adds the pieces of text between separators. keepEmpty: an empty piece
  // is added (as one blank); else blank pieces are not added.
  void split(const char* text, char separator, bool keepEmpty);
  void splitAny(const char* text, const char* separators, bool keepEmpty);
  // Appends the strings to out with separator between every two, each
  // enclosed in quote when quote is not 0.
  void join(DString& out, const char* separator = ", ", char quote = 0) const;

 private:
  int32_t offset(int i) const;
  void setOffset(int i, int32_t v);
  void reserveText(int bytes);

  int32_t count_ = 0;         // strings in the list
  int32_t textCapacity_ = 0;  // bytes of the text block
  int32_t textUsed_ = 1;      // bytes used, the final NUL counted
  char* text_ = nullptr;      // the double-NUL text
  LongArray offsets_{20, 5};  // string i starts at text_ + offsets_[i]
};
