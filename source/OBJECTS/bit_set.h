// A fixed-size set of bits, used for document and word selections, and an
// iterator over its set bits.
//
// Bit i is bit (i mod 32) of word i / 32, counted from the least significant.
// The set holds (bitCount + 31) / 32 + 1 words, so there are always more bits
// than bitCount: set, clear and test see only bits below bitCount, but
// setAll, invert, count and the iterator see every bit of every word.
#pragma once

#include <cstdint>

class BitSet {
 public:
  explicit BitSet(int32_t bitCount = 0);  // all clear; no words for 0 bits
  ~BitSet();
  BitSet(const BitSet&) = delete;
  BitSet& operator=(const BitSet&) = delete;

  // Frees the words and allocates words for n bits, all clear. valid() tells
  // whether the allocation worked.
  void resize(int32_t bitCount);
  // Frees the words; the set is then empty and not valid.
  void free();

  // For 0 <= i < bitCount; any other i is ignored (test gives 0).
  void set(int32_t i);
  void clear(int32_t i);
  int32_t test(int32_t i) const;

  void clearAll();  // every word zero
  void setAll();    // every word all ones, the extra bits included
  void invert();    // every word inverted

  // Copies the words both sets have; clears this set's remaining words.
  void assign(const BitSet& other);
  // ANDs the words both sets have; clears this set's remaining words.
  void andWith(const BitSet& other);
  // ORs the words both sets have; this set keeps its size.
  void orWith(const BitSet& other);

  // Number of set bits in all words, bit 0 included.
  int32_t count() const;

  int32_t bitCount() const { return bitCount_; }
  int32_t wordCount() const { return wordCount_; }
  const uint32_t* words() const { return words_; }
  int32_t valid() const { return valid_; }

 private:
  int32_t bitCount_ = 0;       // bits addressable by set, clear and test
  int32_t wordCount_ = 0;      // (bitCount + 31) / 32 + 1, or 0 without words
  uint32_t* words_ = nullptr;  // the bits
  int32_t valid_ = 0;          // 1 when the words could be allocated
};

// Walks the set bits of a BitSet from bit 1 upward. Bit 0 is never returned,
// as 0 means the end; callers that use bit 0 test it themselves.
// REQUIRES: the set is not resized or freed while the iterator is in use.
class BitSetIterator {
 public:
  explicit BitSetIterator(const BitSet& set);

  // Restarts at bit 0; the number of the first set bit above 0, or 0.
  int32_t first();
  // The number of the next set bit after the current one; 0 at the end.
  int32_t next();

 private:
  int32_t wordIndex_ = 0;  // word of the current bit
  int32_t bitIndex_ = 0;   // current bit within that word
  const BitSet* set_;      // the set walked
  const uint32_t* words_;  // its words, taken when the iterator was made
};
