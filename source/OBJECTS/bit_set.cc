/*
 * Stores bits in an array of 32-bit words and walks the set ones. resize and free keep the word
 * pointer, both sizes and the valid flag in step, and the other methods rely on that: single-bit
 * calls check the bit count, whole-word calls loop up to the word count, so neither touches a null
 * pointer.
 */
#include "OBJECTS/bit_set.h"

#include <bit>
#include <new>

BitSet::BitSet(int32_t bitCount) { resize(bitCount); }

BitSet::~BitSet() { free(); }

void BitSet::resize(int32_t bitCount) {
  free();
  bitCount_ = bitCount > 0 ? bitCount : 0;
  if (bitCount_ == 0) return;
  // The sum is done in 64 bits because adding 31 to a bit count near INT32_MAX would overflow. For
  // example, 32 bits give 63 / 32 + 1 = 2 words and 33 bits give 3.
  const int32_t words = static_cast<int32_t>((static_cast<int64_t>(bitCount_) + 31) / 32 + 1);
  words_ = new (std::nothrow) uint32_t[words]();
  if (words_ == nullptr) {
    // With a bit count of 0, later set, clear and test calls ignore every index.
    bitCount_ = 0;
    return;
  }
  wordCount_ = words;
  valid_ = 1;
}

void BitSet::free() {
  delete[] words_;
  words_ = nullptr;
  wordCount_ = 0;
  bitCount_ = 0;
  valid_ = 0;
}

void BitSet::set(int32_t i) {
  if (i >= 0 && i < bitCount_) words_[i / 32] |= 1u << (i % 32);
}

void BitSet::clear(int32_t i) {
  if (i >= 0 && i < bitCount_) words_[i / 32] &= ~(1u << (i % 32));
}

int32_t BitSet::test(int32_t i) const {
  if (i < 0 || i >= bitCount_) return 0;
  return (words_[i / 32] >> (i % 32)) & 1;
}

void BitSet::clearAll() {
  for (int32_t w = 0; w < wordCount_; ++w) words_[w] = 0;
}

void BitSet::setAll() {
  for (int32_t w = 0; w < wordCount_; ++w) words_[w] = ~0u;
}

void BitSet::invert() {
  for (int32_t w = 0; w < wordCount_; ++w) words_[w] = ~words_[w];
}

void BitSet::assign(const BitSet& other) {
  if (&other == this) return;
  int32_t w = 0;
  for (; w < wordCount_ && w < other.wordCount_; ++w) words_[w] = other.words_[w];
  for (; w < wordCount_; ++w) words_[w] = 0;
}

void BitSet::andWith(const BitSet& other) {
  int32_t w = 0;
  for (; w < wordCount_ && w < other.wordCount_; ++w) words_[w] &= other.words_[w];
  for (; w < wordCount_; ++w) words_[w] = 0;
}

void BitSet::orWith(const BitSet& other) {
  for (int32_t w = 0; w < wordCount_ && w < other.wordCount_; ++w) words_[w] |= other.words_[w];
}

int32_t BitSet::count() const {
  int32_t n = 0;
  for (int32_t w = 0; w < wordCount_; ++w) n += std::popcount(words_[w]);
  return n;
}

BitSetIterator::BitSetIterator(const BitSet& set) : set_(&set), words_(set.words()) {}

int32_t BitSetIterator::first() {
  wordIndex_ = 0;
  bitIndex_ = 0;
  return next();
}

// With bits 5 and 40 set, the call after 5 masks off bits 0 to 5 of word 0, finds nothing, and
// takes bit 8 of word 1: 32 + 8 = 40. At bit 31 the mask is skipped, since shifting by 32 is
// undefined. At the end the position is parked past the last word, so further calls keep giving 0.
int32_t BitSetIterator::next() {
  const int32_t words = set_->wordCount();
  if (words_ == nullptr || wordIndex_ >= words) return 0;
  // Bits above the current one in the current word, then whole words.
  uint32_t rest = bitIndex_ >= 31 ? 0 : words_[wordIndex_] & (~0u << (bitIndex_ + 1));
  while (rest == 0) {
    if (++wordIndex_ >= words) {
      bitIndex_ = 31;
      wordIndex_ = words;
      return 0;
    }
    rest = words_[wordIndex_];
  }
  bitIndex_ = std::countr_zero(rest);
  return wordIndex_ * 32 + bitIndex_;
}
