/*
 * Checks the bump pointer of a single block and the chain of the pool, largely through exact byte
 * counts and pointer comparisons, which show where a piece was placed.
 */
#include "OBJECTS/mem_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OBJECTS/xstring.h"

TEST(MemBlock, TakesUntilFullAndGivesBack) {
  MemBlock b(16);
  ASSERT_TRUE(b.hasMemory());
  char* p = b.take(16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.bytesLeft(), 0);
  EXPECT_EQ(b.take(1), nullptr);
  b.giveBackLast();
  EXPECT_EQ(b.bytesLeft(), 16);
  // The same address comes back, which shows that the pointer moved and not just the count.
  EXPECT_EQ(b.take(16), p);
  b.giveBack(100);  // never before the start
  EXPECT_EQ(b.bytesLeft(), 16);
  EXPECT_EQ(b.take(-1), nullptr);
}

TEST(MemBlock, BumpPointerAndZeroedTakes) {
  MemBlock b(64);
  char* a = b.take(10);
  char* c = b.take(6);
  EXPECT_EQ(c, a + 10);
  // Dirty the bytes first, so that the zeros found later must come from takeZeroed.
  std::memset(c, 'x', 6);
  b.giveBack(6);
  char* z = b.takeZeroed(6);
  EXPECT_EQ(z, c);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(z[i], 0);
  b.reset();
  EXPECT_EQ(b.bytesLeft(), 64);
  // reset keeps the heap block, so the first take lands on its start again.
  EXPECT_EQ(b.take(1), a);
}

TEST(MemBlock, CopiesTextsWhileTheyFit) {
  MemBlock b(12);
  char* s = b.copyString("hello");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "hello");
  // Five letters and the terminator used six of the 12 bytes; the next text takes the other six.
  EXPECT_EQ(b.bytesLeft(), 6);
  XString x("world");
  char* t = b.copyXString(x);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "world");
  EXPECT_EQ(b.copyString(""), nullptr);  // no byte left for the terminator
  b.reset();
  EXPECT_EQ(b.copyString("twelve chars"), nullptr);  // 13 bytes with the NUL
  char* e = b.copyString(nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e, "");
}

TEST(MemBlock, AllocateOnlyWithoutMemoryAndRelease) {
  MemBlock b;
  EXPECT_FALSE(b.hasMemory());
  // Even a request for 0 bytes fails without memory, while a block that has memory would return a
  // pointer.
  EXPECT_EQ(b.take(0), nullptr);
  EXPECT_EQ(b.allocate(0), -1);
  EXPECT_EQ(b.allocate(32, __FILE__, __LINE__), 0);
  EXPECT_EQ(b.bytesLeft(), 32);
  EXPECT_EQ(b.allocate(8), -1);  // it already has memory
  b.release();
  EXPECT_FALSE(b.hasMemory());
  EXPECT_EQ(b.size(), 0);
  EXPECT_EQ(b.bytesLeft(), 0);
  EXPECT_EQ(b.allocate(8), 0);
}

TEST(LinkedMemPool, BlockSizeRulesAndTheRequestLimit) {
  LinkedMemPool pool(100);
  EXPECT_EQ(pool.blockSize(), 128);
  ASSERT_NE(pool.newest(), nullptr);
  const LinkedMemBlock* first = pool.newest();
  char* small = pool.allocate(100);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(pool.newest(), first);
  char* big = pool.allocate(128);  // at the block size: blocks of 256 from now on
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(pool.blockSize(), 256);
  EXPECT_NE(pool.newest(), first);
  EXPECT_EQ(pool.newest()->older(), first);
  EXPECT_EQ(pool.newest()->size(), 256);
  // The limit is tested before the block size is raised, so the refused request leaves it at 256.
  EXPECT_EQ(pool.allocate(64000), nullptr);
  EXPECT_EQ(pool.blockSize(), 256);
  // Both pieces are written after the chain grew, since the older block must still be alive.
  std::memset(small, 1, 100);
  std::memset(big, 2, 128);
  EXPECT_EQ(small[99], 1);
}

TEST(LinkedMemPool, NeedsStrictlyMoreThanTheRequestLeft) {
  LinkedMemPool pool(128);
  ASSERT_NE(pool.allocate(100), nullptr);
  const LinkedMemBlock* first = pool.newest();
  EXPECT_EQ(first->bytesLeft(), 28);
  ASSERT_NE(pool.allocate(28), nullptr);  // 28 is not below 28: a new block
  EXPECT_NE(pool.newest(), first);
  EXPECT_EQ(first->bytesLeft(), 28);
}

TEST(LinkedMemPool, CopiesStringsAndFreesAllAtOnce) {
  LinkedMemPool pool(128);
  std::string longText(300, 'q');
  char* a = pool.copyString("abc");
  // 301 bytes with the terminator do not fit a block of 128, so the block size becomes 301 + 128 =
  // 429; the empty text then takes one byte from that same block.
  char* b = pool.copyString(longText.c_str());
  char* c = pool.copyString(nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_STREQ(a, "abc");
  EXPECT_EQ(std::string(b), longText);
  EXPECT_STREQ(c, "");
  pool.freeAll();
  EXPECT_FALSE(pool.isUsable());
  EXPECT_EQ(pool.newest(), nullptr);
  EXPECT_EQ(pool.ensureBlock(), 0);
  EXPECT_TRUE(pool.isUsable());
  pool.freeAll();
  EXPECT_NE(pool.allocate(10), nullptr);  // allocate revives the pool too
  EXPECT_TRUE(pool.isUsable());
}
