/*
 * Drives ArrayV through its public calls and checks results that follow from its block arithmetic:
 * the capacity after growth, which slot an index reaches, and whether addresses stay put. Each
 * test builds its own arrays, so nothing passes between tests. std::string and a small struct
 * stand in for int32_t where construction or assignment by the element type matters.
 */
#include "OBJECTS/array_v.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The 33rd append finds count and capacity both 32, so reserve(33) doubles the capacity to 64 by
// adding one block. Growth replaces only the pointer table, so the addresses collected in the loop
// must still match after 5000 elements.
TEST(ArrayV, GrowsByWholeBlocksAndKeepsElementAddresses) {
  ArrayV<int32_t> a(32, 1);
  EXPECT_EQ(a.capacity(), 32);
  EXPECT_EQ(a.blockCount(), 1);
  std::vector<int32_t*> addresses;
  for (int32_t i = 0; i < 33; ++i) {
    ASSERT_EQ(a.append(i * 10), 0);
    addresses.push_back(&a.at(i));
  }
  EXPECT_EQ(a.getCount(), 33);
  EXPECT_EQ(a.blockCount(), 2);
  EXPECT_EQ(a.capacity(), 64);
  // grow a lot more: nothing stored so far moves
  for (int32_t i = 33; i < 5000; ++i) ASSERT_EQ(a.append(i * 10), 0);
  for (int32_t i = 0; i < 33; ++i) {
    EXPECT_EQ(&a.at(i), addresses[i]) << i;
    EXPECT_EQ(a.at(i), i * 10);
  }
  for (int32_t i = 0; i < 5000; i += 97) EXPECT_EQ(a[i], i * 10);
  // capacity stays a whole number of blocks
  EXPECT_EQ(a.capacity() % 32, 0);
  EXPECT_EQ(a.capacity(), a.blockCount() * 32);
}

TEST(ArrayV, AtOutsideTheCapacityAnswersElementZero) {
  ArrayV<int32_t> a(32, 1);
  for (int32_t i = 0; i < 33; ++i) a.append(100 + i);
  EXPECT_EQ(a.capacity(), 64);
  struct Case {
    int32_t index;
    int32_t expected;
  };
  // With two blocks of 32, index 32 is slot 0 of the second block and 64 is the first index past
  // the capacity. Negative indexes turn into large unsigned numbers, miss the fast path, and then
  // fail the i >= 0 check.
  const Case cases[] = {
      {0, 100}, {32, 132}, {64, 100}, {1000, 100}, {-1, 100}, {-32, 100}, {INT32_MIN, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(a.at(c.index), c.expected) << c.index;
  // between the count and the capacity the slot itself is answered
  EXPECT_EQ(&a.at(40), &a.at(39) + 1);
  EXPECT_NE(&a.at(40), &a.at(0));
}

TEST(ArrayV, ReserveDoublesAndAddsBlocks) {
  ArrayV<int32_t> a(32, 1);
  a.reserve(1);
  EXPECT_EQ(a.capacity(), 32);
  a.reserve(40);  // the capacity at least doubles: 64
  EXPECT_EQ(a.capacity(), 64);
  EXPECT_EQ(a.blockCount(), 2);
  a.reserve(65);  // doubling again: 128
  EXPECT_EQ(a.capacity(), 128);
  a.reserve(1000);
  EXPECT_EQ(a.capacity(), 1024);
  EXPECT_EQ(a.blockCount(), 32);
  EXPECT_EQ(a.getCount(), 0);
}

TEST(ArrayV, StartsWithoutBlocksAndGrowsToAtLeastTwo) {
  ArrayV<int32_t> a(5, 0);
  EXPECT_EQ(a.capacity(), 0);
  a.at(3) = 7;  // a spare element, not the array
  EXPECT_EQ(a.capacity(), 0);
  // The target is raised to 2, which one block of 5 covers; with blocks of 1, as in b below, it
  // takes two.
  a.reserve(0);
  EXPECT_EQ(a.capacity(), 5);
  ArrayV<int32_t> b(1, 0);
  b.reserve(1);
  EXPECT_EQ(b.capacity(), 2);
}

TEST(ArrayV, PutRaisesCountAndGrowsByBlocks) {
  ArrayV<int32_t> a(32, 1);
  EXPECT_EQ(a.put(100, 5), 0);
  EXPECT_EQ(a.getCount(), 101);
  EXPECT_EQ(a.capacity(), 128);
  EXPECT_EQ(a.at(100), 5);
  EXPECT_EQ(a.put(3, 9), 0);
  EXPECT_EQ(a.getCount(), 101);
  EXPECT_EQ(a.put(-1, 9), -1);
  EXPECT_EQ(a.put(INT32_MAX, 9), -1);  // past any count an array can hold
  // Rounded up to blocks of 32 this would be 2^31 elements, one more than INT32_MAX, so addBlocks
  // refuses before allocating anything.
  EXPECT_EQ(a.reserve(INT32_MAX), -1);
  EXPECT_EQ(a.capacity(), 128);
  EXPECT_EQ(a.at(0), 0);
}

TEST(ArrayV, InsertAtShiftsLaterElements) {
  ArrayV<int32_t> a(4, 1);
  for (int32_t v : {10, 20, 30}) a.append(v);
  a.insertAt(15, 1);
  a.insertAt(5, 0);
  ASSERT_EQ(a.getCount(), 5);
  const int32_t want[] = {5, 10, 15, 20, 30};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(a.at(i), want[i]) << i;
  a.insertAt(99, -1);
  EXPECT_EQ(a.getCount(), 5);
  // across block boundaries
  for (int32_t i = 0; i < 20; ++i) a.insertAt(1000 + i, 2);
  EXPECT_EQ(a.getCount(), 25);
  // Each insert at 2 pushes the earlier ones up, so the last value is at 2 and the first, 1000,
  // has moved 19 slots to 21. The old 15 has moved 20 slots, from 2 to 22.
  EXPECT_EQ(a.at(2), 1019);
  EXPECT_EQ(a.at(21), 1000);
  EXPECT_EQ(a.at(22), 15);
  EXPECT_EQ(a.at(24), 30);
}

TEST(ArrayV, InsertAtPastTheCountLeavesTheGap) {
  ArrayV<int32_t> a(32, 1, true);
  for (int32_t v : {1, 2, 3}) a.append(v);
  a.at(3) = 44;  // a slot past the count keeps what it holds
  // Index 5 is past the count of 3, so nothing shifts; slots 3 and 4 become elements with whatever
  // they already held.
  a.insertAt(7, 5);
  EXPECT_EQ(a.getCount(), 6);
  EXPECT_EQ(a.at(3), 44);
  EXPECT_EQ(a.at(4), 0);
  EXPECT_EQ(a.at(5), 7);
}

TEST(ArrayV, ElementsAreBuiltByTheirTypeAndZeroFilledWhenAsked) {
  struct Sized {
    int32_t size = 72;
    int32_t other = 5;
  };
  ArrayV<Sized> plain(8, 1);
  EXPECT_EQ(plain.at(7).size, 72);
  // Sized is trivially copyable despite its member initializers, so the flag takes effect: the
  // constructor sets 72 and 5, then the memset overwrites both with 0.
  ArrayV<Sized> zeroed(8, 1, true);
  EXPECT_EQ(zeroed.at(7).size, 0);
  EXPECT_EQ(zeroed.at(3).other, 0);
  zeroed.reserve(9);
  EXPECT_EQ(zeroed.at(15).size, 0);

  ArrayV<std::string> texts(2, 1);
  for (int i = 0; i < 7; ++i) texts.append(std::string(i + 20, 'a' + i));
  EXPECT_EQ(texts.at(6), std::string(26, 'g'));
  EXPECT_EQ(texts.at(7), "");
}

TEST(ArrayV, FreeBlocksEmptiesAndAllowsReuse) {
  ArrayV<int32_t> a(16, 2);
  for (int32_t i = 0; i < 40; ++i) a.append(i);
  a.freeBlocks();
  EXPECT_EQ(a.capacity(), 0);
  EXPECT_EQ(a.getCount(), 0);
  EXPECT_EQ(a.blockCount(), 0);
  // freeBlocks keeps the block size, so growing from nothing adds one block of 16 again.
  EXPECT_EQ(a.append(8), 0);
  EXPECT_EQ(a.at(0), 8);
  EXPECT_EQ(a.capacity(), 16);
}

TEST(ArrayV, SetCountOnlyShortens) {
  ArrayV<int32_t> a(4);
  for (int32_t i = 0; i < 6; ++i) a.append(i * 10);
  a.setCount(2);
  EXPECT_EQ(a.getCount(), 2);
  a.setCount(5);  // never lengthens
  a.setCount(-1);
  EXPECT_EQ(a.getCount(), 2);
  a.append(7);
  EXPECT_EQ(a.at(2), 7);
  EXPECT_EQ(a.at(1), 10);
  a.setCount(0);
  EXPECT_EQ(a.getCount(), 0);
}

TEST(ArrayV, RemoveAtMovesLaterElementsDown) {
  ArrayV<int32_t> a(3);
  for (int32_t i = 0; i < 7; ++i) a.append(i);
  a.removeAt(2);
  a.removeAt(-1);  // outside: nothing
  a.removeAt(6);
  ASSERT_EQ(a.getCount(), 6);
  const int32_t expected[] = {0, 1, 3, 4, 5, 6};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(a[i], expected[i]) << i;
  a.removeAt(5);
  EXPECT_EQ(a.getCount(), 5);
  EXPECT_EQ(a[4], 5);
}

TEST(ArrayV, CopyFromTakesCountAndValuesAndKeepsBlockSize) {
  ArrayV<std::string> source(4), target(2);
  for (int32_t i = 0; i < 9; ++i) source.append(std::to_string(i * 3));
  target.append("old");
  for (int pass = 0; pass < 2; ++pass) {  // copying again replaces, never adds
    ASSERT_EQ(target.copyFrom(source), 0);
    ASSERT_EQ(target.getCount(), 9);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(target[i], std::to_string(i * 3));
    EXPECT_EQ(target.blockSize(), 2);
  }
  source[0] = "changed";
  EXPECT_EQ(target[0], "0");
  // The early return matters here: copyFrom clears the count first, which would empty an array
  // copied onto itself.
  EXPECT_EQ(target.copyFrom(target), 0);
  EXPECT_EQ(target.getCount(), 9);
}

TEST(ArrayV, MakeContiguousKeepsValuesInOneBlockAndGrowsAgain) {
  ArrayV<int32_t> a(10);
  for (int32_t i = 0; i < 95; ++i) a.append(i * 7);
  ASSERT_GT(a.blockCount(), 1);
  // Doubling from 10 gives 160 for 95 elements. makeContiguous turns that into the block size, so
  // the next growth adds a second block of 160, where index 299 lies.
  const int32_t capacity = a.capacity();
  ASSERT_EQ(a.makeContiguous(), 0);
  EXPECT_EQ(a.blockCount(), 1);
  EXPECT_EQ(a.capacity(), capacity);
  EXPECT_EQ(a.getCount(), 95);
  for (int32_t i = 1; i < 95; ++i) EXPECT_EQ(&a[i], &a[0] + i) << i;
  for (int32_t i = 0; i < 95; ++i) EXPECT_EQ(a[i], i * 7) << i;
  for (int32_t i = 95; i < 300; ++i) a.append(i * 7);
  for (int32_t i = 0; i < 300; i += 13) EXPECT_EQ(a[i], i * 7) << i;
  a.setAll(88);
  EXPECT_EQ(a[5], 88);
  EXPECT_EQ(a[299], 88);
}
