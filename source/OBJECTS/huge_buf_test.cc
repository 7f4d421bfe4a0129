#include "OBJECTS/huge_buf.h"

#include <gtest/gtest.h>

#include <cstring>

#include "OBJECTS/mem_block.h"

TEST(HugeBuf, BlockArithmetic) {
  struct Case {
    int size;
    int blocks;
    int lastBlockBytes;
  };
  const Case cases[] = {
      {100000, 2, 34600},  // 65400 + 34600
      {66000, 1, 65400},   // the rest of the size goes unallocated
      {65400 + 1024, 1, 65400},
      {65400 + 1025, 2, 1025},
      {2000000, 31, 2000000 - 30 * 65400},
      {1024, 0, 0},  // nothing beyond the reserve
  };
  for (const Case& c : cases) {
    HugeBuf buf(c.size);
    EXPECT_TRUE(buf.isValid()) << c.size;
    EXPECT_EQ(buf.blockCount(), c.blocks) << c.size;
    EXPECT_EQ(buf.total(), c.size);
    EXPECT_EQ(buf.bytesLeft(), c.size);
    for (int i = 0; i + 1 < c.blocks; ++i) EXPECT_EQ(buf.block(i)->size(), 65400) << c.size;
    if (c.blocks > 0) {
      EXPECT_EQ(buf.block(c.blocks - 1)->size(), c.lastBlockBytes) << c.size;
      EXPECT_EQ(buf.block(0)->bufferFlag(), 1);
    }
  }
}

TEST(HugeBuf, MovesToTheNextBlockWhenTheRestIsShort) {
  HugeBuf buf(100000);
  char* a = buf.allocate(65400);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(buf.currentIndex(), 0);
  EXPECT_EQ(buf.bytesLeft(), 100000 - 65400);
  char* b = buf.allocate(10);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(buf.currentIndex(), 1);
  EXPECT_EQ(buf.block(1)->bytesLeft(), 34590);
  EXPECT_EQ(buf.bytesLeft(), 100000 - 65410);
  std::memset(a, 1, 65400);
  std::memset(b, 2, 10);

  // a request that skips the rest of a block counts that rest as used
  HugeBuf c(100000);
  c.allocate(65000);
  ASSERT_NE(c.allocate(1000), nullptr);
  EXPECT_EQ(c.currentIndex(), 1);
  EXPECT_EQ(c.bytesLeft(), 100000 - 65400 - 1000);
}

TEST(HugeBuf, LowFlagNearTheEndAndOnFailure) {
  HugeBuf buf(3000);
  ASSERT_EQ(buf.blockCount(), 1);  // (3000 - 1024 + 65399) / 65400
  EXPECT_EQ(buf.block(0)->size(), 3000);
  ASSERT_NE(buf.allocate(1900), nullptr);
  EXPECT_FALSE(buf.isLow());
  ASSERT_NE(buf.allocate(100), nullptr);  // 1000 left: below the reserve
  EXPECT_TRUE(buf.isLow());
  buf.rewind();
  EXPECT_FALSE(buf.isLow());
  EXPECT_EQ(buf.bytesLeft(), 3000);
  EXPECT_EQ(buf.allocate(3001), nullptr);
  EXPECT_TRUE(buf.isLow());
  buf.rewind();
  char* p = buf.allocate(-5);  // counts as 128
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(buf.bytesLeft(), 3000 - 128);
}

TEST(HugeBuf, UndoLastWithinABlockAndAcrossBlocks) {
  HugeBuf buf(100000);
  char* a = buf.allocate(100);
  char* b = buf.allocate(50);
  EXPECT_EQ(b, a + 100);
  buf.undoLast();
  EXPECT_EQ(buf.bytesLeft(), 100000 - 100);
  EXPECT_EQ(buf.allocate(50), b);

  // the undone allocation came from the second block: the first block's
  // earlier bytes stay taken and the next request starts where it did
  HugeBuf c(100000);
  char* first = c.allocate(65000);
  std::memset(first, 'k', 65000);
  char* second = c.allocate(1000);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(c.currentIndex(), 1);
  c.undoLast();
  EXPECT_EQ(c.currentIndex(), 0);
  EXPECT_EQ(c.bytesLeft(), 100000 - 65000);
  EXPECT_EQ(c.block(0)->bytesLeft(), 400);
  EXPECT_EQ(c.block(1)->bytesLeft(), 34600);
  char* small = c.allocate(300);  // fits the first block's rest
  EXPECT_EQ(small, first + 65000);
  EXPECT_EQ(first[64999], 'k');

  // undoing a failed request gives nothing back
  HugeBuf d(3000);
  d.allocate(2000);
  EXPECT_EQ(d.allocate(2000), nullptr);
  d.undoLast();
  EXPECT_EQ(d.bytesLeft(), 1000);
  EXPECT_EQ(d.block(0)->bytesLeft(), 1000);
}

TEST(HugeBuf, FitsTellsWhatAllocateWouldGiveAndTakesNothing) {
  // Within the current block, and near the end where it marks the buffer low.
  HugeBuf buf(3000);
  char* a = buf.allocate(100);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(buf.fits(1800));
  EXPECT_EQ(buf.bytesLeft(), 2900);
  EXPECT_EQ(buf.block(0)->bytesLeft(), 2900);
  EXPECT_FALSE(buf.isLow());
  EXPECT_TRUE(buf.fits(1900));  // 1000 would be left: below the reserve
  EXPECT_TRUE(buf.isLow());
  EXPECT_EQ(buf.bytesLeft(), 2900);
  EXPECT_EQ(buf.allocate(10), a + 100);  // nothing was taken
  // What undoLast undoes is still the allocation before.
  buf.undoLast();
  EXPECT_EQ(buf.bytesLeft(), 2900);
  buf.rewind();
  EXPECT_FALSE(buf.fits(3001));
  EXPECT_TRUE(buf.isLow());
  EXPECT_EQ(buf.bytesLeft(), 3000);

  // A request the current block cannot hold but the next one can.
  HugeBuf c(100000);
  ASSERT_NE(c.allocate(65000), nullptr);
  EXPECT_TRUE(c.fits(1000));
  EXPECT_EQ(c.currentIndex(), 0);
  EXPECT_EQ(c.bytesLeft(), 100000 - 65000);
  EXPECT_EQ(c.block(0)->bytesLeft(), 400);
  EXPECT_EQ(c.block(1)->bytesLeft(), 34600);
  EXPECT_FALSE(c.isLow());
  // A request no block can hold leaves the buffer as a failed allocate does.
  HugeBuf twin(100000);
  ASSERT_NE(twin.allocate(65000), nullptr);
  EXPECT_EQ(twin.allocate(40000), nullptr);
  EXPECT_FALSE(c.fits(40000));
  EXPECT_TRUE(c.isLow());
  EXPECT_EQ(c.bytesLeft(), twin.bytesLeft());
  EXPECT_EQ(c.currentIndex(), twin.currentIndex());
}

TEST(HugeBuf, InitErrorsAndClear) {
  HugeBuf buf;
  EXPECT_FALSE(buf.isValid());
  EXPECT_EQ(buf.allocate(1), nullptr);
  EXPECT_EQ(buf.init(0), -1);
  EXPECT_EQ(buf.init(-4), -1);
  EXPECT_FALSE(buf.isValid());
  EXPECT_EQ(buf.init(70000), 0);
  EXPECT_EQ(buf.blockCount(), 2);
  EXPECT_EQ(buf.init(5000), 0);  // the old blocks are replaced
  EXPECT_EQ(buf.blockCount(), 1);
  buf.clear();
  EXPECT_FALSE(buf.isValid());
  EXPECT_EQ(buf.total(), 0);
  EXPECT_EQ(buf.bytesLeft(), 0);
  EXPECT_EQ(buf.blockCount(), 0);
  EXPECT_EQ(buf.allocate(1), nullptr);
}
