/*
 * Checks BitSet and BitSetIterator, above all where the two limits differ: single-bit calls stop
 * at the bit count, while whole-word calls and the iterator also reach the spare bits. The sizes
 * are chosen around multiples of 32, where the word count changes. Expected bit lists come from
 * walking a set with the iterator, so they show spare bits too.
 */
#include "OBJECTS/bit_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the set bits in ascending order. A set bit 0 is missing from the result, because 0 ends
// the loop.
std::vector<int32_t> iterate(const BitSet& set) {
  std::vector<int32_t> bits;
  BitSetIterator it(set);
  for (int32_t b = it.first(); b != 0; b = it.next()) bits.push_back(b);
  return bits;
}

TEST(BitSet, WordsIncludeAnExtraWord) {
  struct Case {
    int32_t bits;
    int32_t words;
  };
  // 32 bits still need 2 words, (32 + 31) / 32 + 1, and 33 bits are the first to need 3.
  const Case cases[] = {{0, 0}, {1, 2}, {31, 2}, {32, 2}, {33, 3}, {64, 3}, {65, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BitSet set(c.bits);
    EXPECT_EQ(set.wordCount(), c.words);
    EXPECT_EQ(set.valid(), c.bits > 0 ? 1 : 0);
    EXPECT_EQ(set.count(), 0);
  }
}

TEST(BitSet, SetClearTestStayInsideBitCount) {
  BitSet set(64);
  set.set(63);
  EXPECT_NE(set.test(63), 0);
  set.set(64);  // beyond the bit count: ignored although the words hold it
  set.set(-1);
  EXPECT_EQ(set.test(64), 0);
  EXPECT_EQ(set.test(-1), 0);
  EXPECT_EQ(set.count(), 1);
  set.clear(63);
  EXPECT_EQ(set.test(63), 0);
  set.clear(1000);
  EXPECT_EQ(set.count(), 0);
}

TEST(BitSet, SetAllAndInvertReachTheExtraWord) {
  BitSet one(1);
  one.setAll();
  // One bit gets two words, so setAll sets 64 bits; inverting with only bit 0 set later leaves 63.
  EXPECT_EQ(one.count(), 64);
  one.invert();
  EXPECT_EQ(one.count(), 0);
  one.set(0);
  one.invert();
  EXPECT_EQ(one.count(), 63);
  EXPECT_EQ(one.test(0), 0);
  one.clearAll();
  EXPECT_EQ(one.count(), 0);
}

TEST(BitSet, CountAndIteratorSkipBitZero) {
  BitSet set(100);
  set.set(0);
  set.set(5);
  set.set(40);
  EXPECT_EQ(set.count(), 3);
  BitSetIterator it(set);
  EXPECT_EQ(it.first(), 5);
  EXPECT_EQ(it.next(), 40);
  EXPECT_EQ(it.next(), 0);
  // A finished iterator stays at the end until first is called.
  EXPECT_EQ(it.next(), 0);
  EXPECT_EQ(it.first(), 5);  // first restarts
}

TEST(BitSet, IteratorSeesEveryWordAndItsEdges) {
  BitSet set(200);
  const std::vector<int32_t> bits = {1, 31, 32, 63, 64, 150, 199};
  for (int32_t b : bits) set.set(b);
  EXPECT_EQ(iterate(set), bits);

  BitSet all(33);  // 3 words: the iterator walks all 96 bits
  all.setAll();
  const std::vector<int32_t> got = iterate(all);
  ASSERT_EQ(got.size(), 95u);
  EXPECT_EQ(got.front(), 1);
  EXPECT_EQ(got.back(), 95);

  BitSet none(0);
  EXPECT_EQ(iterate(none), std::vector<int32_t>());
}

TEST(BitSet, CombineSetsOfDifferentSizes) {
  BitSet small(40);   // 3 words
  BitSet large(200);  // 8 words
  large.set(3);
  large.set(70);
  large.set(150);
  small.set(3);
  small.set(10);

  BitSet orSmall(40);
  orSmall.set(10);
  orSmall.orWith(large);  // only the words this set has
  // Three words cover bits 0 to 95, so 70 comes across although it is past the bit count of 40,
  // and the iterator reports it. Bit 150 is in word 4, which this set lacks.
  EXPECT_EQ(iterate(orSmall), (std::vector<int32_t>{3, 10, 70}));
  EXPECT_EQ(orSmall.wordCount(), 3);

  BitSet andLarge(200);
  andLarge.setAll();
  andLarge.andWith(small);  // words past the small set's are cleared
  // The small set has no words 3 to 7, so those are cleared here instead of keeping their ones.
  EXPECT_EQ(iterate(andLarge), (std::vector<int32_t>{3, 10}));

  BitSet assignLarge(200);
  assignLarge.setAll();
  assignLarge.assign(small);
  EXPECT_EQ(iterate(assignLarge), (std::vector<int32_t>{3, 10}));

  BitSet assignSmall(40);
  assignSmall.assign(large);
  EXPECT_EQ(iterate(assignSmall), (std::vector<int32_t>{3, 70}));
}

TEST(BitSet, ResizeAndFree) {
  BitSet set(10);
  set.set(5);
  set.resize(100);
  EXPECT_EQ(set.bitCount(), 100);
  EXPECT_EQ(set.count(), 0);
  set.set(99);
  EXPECT_NE(set.test(99), 0);
  set.free();
  EXPECT_EQ(set.valid(), 0);
  EXPECT_EQ(set.count(), 0);
  // After free the bit count is 0, so this index is out of range and no word is touched.
  set.set(1);
  EXPECT_EQ(set.test(1), 0);
  set.setAll();  // nothing to set
  EXPECT_EQ(set.count(), 0);
}

}  // namespace
