/*
 * Checks the order of entries in IntRing from the oldest to the newest, its limits when full or
 * empty, and removal once the entries run past the end of the array.
 */
#include "IO/int_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> contents(const IntRing& r) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < r.count(); ++i) out.push_back(r.at(i));
  return out;
}

TEST(IntRing, PushIsBoundedAndTouchMovesToNewest) {
  IntRing r(3);
  EXPECT_GE(r.push(1), 0);
  EXPECT_GE(r.push(2), 0);
  EXPECT_GE(r.push(3), 0);
  // A full ring refuses the value and does not drop its oldest entry.
  EXPECT_EQ(r.push(4), -1);
  r.touch(1);
  EXPECT_EQ(contents(r), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(r.popFront(), 2);
  EXPECT_EQ(contents(r), (std::vector<int32_t>{3, 1}));
}

TEST(IntRing, PopsFromBothEndsAndEmptyGivesMinusOne) {
  IntRing r(4);
  EXPECT_EQ(r.popFront(), -1);
  EXPECT_EQ(r.popBack(), -1);
  for (int v : {5, 6, 7}) r.push(v);
  EXPECT_EQ(r.popBack(), 7);
  EXPECT_EQ(r.popFront(), 5);
  EXPECT_EQ(r.popFront(), 6);
  EXPECT_EQ(r.count(), 0);
}

TEST(IntRing, RemoveClosesTheGapAcrossTheWrap) {
  IntRing r(4);
  for (int v : {1, 2, 3, 4}) r.push(v);
  r.popFront();
  r.popFront();
  r.push(5);
  r.push(6);  // the ring has wrapped: 3 4 5 6
  // Here 3 sits at index 3, 4 at 0, 5 at 1 and 6 at 2, so 5 and 6 each move back one place.
  EXPECT_EQ(r.remove(4), 0);
  EXPECT_EQ(contents(r), (std::vector<int32_t>{3, 5, 6}));
  EXPECT_EQ(r.remove(42), -1);
  EXPECT_EQ(r.find(42), -1);
  EXPECT_GE(r.find(6), 0);
}

}  // namespace
