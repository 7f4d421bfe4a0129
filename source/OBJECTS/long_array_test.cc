/*
 * Pins down the growth arithmetic, the fill of new slots and the results at the edges of the index
 * range.
 */
#include "OBJECTS/long_array.h"

#include <gtest/gtest.h>

TEST(LongArray, GrowsToMultiplesOfTheStep) {
  LongArray a;  // 20 entries, step 5
  EXPECT_EQ(a.capacity(), 20);
  EXPECT_EQ(a.step(), 5);
  EXPECT_EQ(a.highWater(), 0);
  struct Case {
    int32_t index;
    int32_t capacity;
  };
  // The cases run in order on one array. Index 19 fits the initial 20 entries, 20 asks for 21 and
  // gets 25, 24 still fits, and 100 asks for 101 and gets (101 + 6) / 5 * 5 = 105.
  const Case cases[] = {{19, 20}, {20, 25}, {24, 25}, {25, 30}, {100, 105}};
  for (const Case& c : cases) {
    ASSERT_EQ(a.put(c.index, c.index * 3), 0);
    EXPECT_EQ(a.capacity(), c.capacity) << c.index;
    EXPECT_EQ(a.highWater(), c.index + 1);
  }
  for (const Case& c : cases) EXPECT_EQ(a.get(c.index), c.index * 3);
}

TEST(LongArray, FillValueGoesIntoNewSlots) {
  LongArray a(4, 3, true, -7);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(a.get(i), -7);
  a.put(1, 11);
  a.put(10, 5);  // capacity (11 + 4) / 3 x 3 = 15
  EXPECT_EQ(a.capacity(), 15);
  EXPECT_EQ(a.get(1), 11);
  for (int32_t i : {0, 2, 3, 4, 9, 11, 14}) EXPECT_EQ(a.get(i), -7) << i;
  EXPECT_EQ(a.get(10), 5);
}

TEST(LongArray, ReserveAndOutOfRangeReads) {
  LongArray a(2, 1);
  EXPECT_EQ(a.reserve(2), 0);
  EXPECT_EQ(a.capacity(), 2);
  EXPECT_EQ(a.reserve(3), 0);  // step 1: n + 2
  EXPECT_EQ(a.capacity(), 5);
  EXPECT_EQ(a.put(-1, 4), -1);
  EXPECT_EQ(a.put(INT32_MAX, 4), -1);
  EXPECT_EQ(a.reserve(INT32_MAX), -1);  // rounding up would pass the limit
  EXPECT_EQ(a.capacity(), 5);
  EXPECT_EQ(a.get(-1), 0);
  EXPECT_EQ(a.get(5), 0);
  // A step of 0 is raised to 1, and without initial entries the first put has to allocate.
  LongArray empty(0, 0);
  EXPECT_EQ(empty.step(), 1);
  EXPECT_EQ(empty.put(0, 9), 0);
  EXPECT_EQ(empty.get(0), 9);
}
