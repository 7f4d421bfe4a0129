// SortedStringList: a set of texts copied into pool memory and kept in
// ascending order of unsigned bytes (strcmp order), found by binary search.
// Equal texts are kept; a new one goes before those already there.
#pragma once

#include <cstdint>

#include "OBJECTS/array_v.h"
#include "OBJECTS/mem_block.h"

class SortedStringList {
 public:
  static constexpr int kPoolBlockSize = 1024;

  // Index blocks of max(2, blockSize, initialCount) entries.
  SortedStringList(int initialCount, int blockSize);
  virtual ~SortedStringList();
  SortedStringList(const SortedStringList&) = delete;
  SortedStringList& operator=(const SortedStringList&) = delete;

  // Copies text into the pool and inserts it in order. 1 when an equal
  // text was already present, 0 when not, -1 when it could not be stored
  // (no memory, or a text of 64000 bytes or more).
  int add(const char* text);
  // Index of an equal string, or -1.
  int find(const char* text) const;
  const char* at(int i) const;  // "" outside 0..count - 1
  int count() const { return count_; }
  // Count 0; the index shrinks to one block and the pool to one new block.
  void clear();

 private:
  // First position whose string is not less than text.
  int lowerBound(const char* text) const;

  LinkedMemPool pool_{kPoolBlockSize};  // the copies of the strings
  ArrayV<const char*> index_;           // ascending; its count is count_
  int32_t count_ = 0;                   // strings in the list
};
