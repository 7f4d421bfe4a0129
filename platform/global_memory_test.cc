/*
 * Follows one block from allocation through nested locks to its release, then uses the dead handle
 * again.
 */
#include "platform/global_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalMemory, LocksCountAndFreedBlocksAreRefused) {
  lx::HGLOBAL block = lx::GlobalAlloc(lx::GMEM_MOVEABLE, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(lx::GlobalSize(block), 10u);
  auto* a = static_cast<uint8_t*>(lx::GlobalLock(block));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[9], 0);
  EXPECT_EQ(lx::GlobalLock(block), a);
  EXPECT_EQ(lx::globalLockCount(block), 2u);
  // Two locks are held, so the first unlock leaves one and answers true; the second leaves none.
  EXPECT_TRUE(lx::GlobalUnlock(block));
  EXPECT_FALSE(lx::GlobalUnlock(block));
  EXPECT_FALSE(lx::GlobalUnlock(block)) << "no lock left to release";
  EXPECT_EQ(lx::GlobalFree(block), nullptr);
  EXPECT_EQ(lx::GlobalLock(block), nullptr);
  EXPECT_EQ(lx::GlobalSize(block), 0u);
  // A refused free hands the handle back.
  EXPECT_EQ(lx::GlobalFree(block), block);
}

}  // namespace
