/*
 * Checks the pool through its counters and the pointers it returns. A successful take moves one
 * item from freeCount to inUse and giving it back reverses that, so the two add up to itemCount
 * while the pool lives. The memset calls fill an item's full usable size.
 */
#include "OBJECTS/fixed_size_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <thread>
#include <vector>

TEST(FixedSizePool, TakesGrowsAndReusesItems) {
  FixedSizePool pool(24, 2, 3);
  EXPECT_TRUE(pool.isAlive());
  EXPECT_EQ(pool.itemCount(), 2);
  EXPECT_EQ(pool.freeCount(), 2);
  std::set<void*> seen;
  std::vector<void*> items;
  // Takes 1 and 2 empty the list; take 3 adds 3 items and uses one of them, which leaves 2 free
  // out of 5.
  for (int i = 0; i < 3; ++i) {
    void* p = pool.take();
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xEE, 24);  // the whole usable size is ours
    items.push_back(p);
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(pool.itemCount(), 5);  // 2 at first, then 3 more
  EXPECT_EQ(pool.freeCount(), 2);
  EXPECT_EQ(pool.inUse(), 3);
  pool.giveBack(items[1]);
  EXPECT_EQ(pool.inUse(), 2);
  EXPECT_EQ(pool.freeCount(), 3);
  EXPECT_EQ(pool.take(), items[1]);  // the free list is last in, first out
  pool.giveBack(nullptr);
  EXPECT_EQ(pool.inUse(), 3);
  for (void* p : items) pool.giveBack(p);
  EXPECT_EQ(pool.inUse(), 0);
  EXPECT_EQ(pool.freeCount(), 5);
}

TEST(FixedSizePool, GivingBackToADestroyedPoolLeavesItsListAlone) {
  alignas(FixedSizePool) unsigned char storage[sizeof(FixedSizePool)];
  auto* pool = new (storage) FixedSizePool(16, 1, 1);
  void* item = pool->take();
  ASSERT_NE(item, nullptr);
  pool->~FixedSizePool();
  EXPECT_FALSE(pool->isAlive());
  EXPECT_EQ(pool->freeCount(), 0);
  pool->giveBack(item);  // freed, not listed
  EXPECT_EQ(pool->freeCount(), 0);
  EXPECT_EQ(pool->inUse(), 1);
}

TEST(FixedSizePool, SharedStringBufferPool) {
  FixedSizePool& pool = lx::stringBufferPool();
  EXPECT_EQ(&pool, &lx::stringBufferPool());
  EXPECT_EQ(pool.itemSize(), 512);
  EXPECT_GE(pool.itemCount(), 200);
  // The shared pool is a function-local static that other code may have used before, so the test
  // compares with the count found here instead of 0.
  int32_t inUse = pool.inUse();
  void* p = pool.take();
  ASSERT_NE(p, nullptr);
  std::memset(p, 'a', 512);
  EXPECT_EQ(pool.inUse(), inUse + 1);
  pool.giveBack(p);
  EXPECT_EQ(pool.inUse(), inUse);
}

TEST(FixedSizePool, SeveralThreadsShareOnePool) {
  FixedSizePool pool(8, 0, 4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool] {
      for (int i = 0; i < 500; ++i) {
        void* a = pool.take();
        void* b = pool.take();
        if (a) pool.giveBack(a);
        if (b) pool.giveBack(b);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(pool.inUse(), 0);
  EXPECT_EQ(pool.freeCount(), pool.itemCount());
  // The pool grows only when its list is empty, that is, when all items are out. The other three
  // threads hold at most 2 each and the growing one at most 1, so at most 7 items exist then, and
  // 4 more stay within 12.
  EXPECT_LE(pool.itemCount(), 4 * 2 + 4);
}
