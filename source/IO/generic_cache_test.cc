/*
 * Exercises GenericCache through a subclass that keeps its items in a std::map instead of a file.
 * A miss in getItem() reaches readPage(), and evicting or flushing a changed item reaches
 * writePage(), so the counts per id show when the cache went to its store. Small slot counts let a
 * few extra ids force evictions in a known order. The last test uses a cache too large to get its
 * memory.
 */
#include "IO/generic_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "support/captured_messages.h"

namespace {

constexpr int32_t kItem = 64;

// Items kept in a map; counts reads and writes per id.
class MemoryCache : public GenericCache {
 public:
  explicit MemoryCache(int32_t count) : GenericCache(kItem, count) {}
  void readPage(uint32_t id, uint8_t* item) override {
    ++reads[id];
    auto it = store.find(id);
    // An id that was never written leaves the buffer as the cache passed it; nothing is zeroed
    // here.
    if (it != store.end()) std::memcpy(item, it->second.data(), kItem);
  }
  void writePage(uint32_t id, const uint8_t* item) override {
    ++writes[id];
    // The bytes are copied, because the cache reuses the slot for other ids.
    store[id].assign(item, item + kItem);
  }
  std::map<uint32_t, std::vector<uint8_t>> store;
  std::map<uint32_t, int> reads, writes;
};

TEST(GenericCache, EvictsTheLeastRecentlyUsedAndWritesItBackWhenDirty) {
  MemoryCache c(50);
  ASSERT_TRUE(c.isComplete());
  for (uint32_t id = 1; id <= 50; ++id) {
    uint8_t* item = c.getItem(id);
    ASSERT_NE(item, nullptr);
    item[0] = static_cast<uint8_t>(id);
    c.setDirty(item, true);
  }
  c.getItem(1);  // page 1 is now the newest, page 2 the oldest
  // Indexing the map inserts a zero entry for id 2. Tests that check writes.empty() or
  // writes.size() must not index an id that was never written.
  EXPECT_EQ(c.writes[2], 0);
  ASSERT_NE(c.getItem(51), nullptr);
  EXPECT_FALSE(c.isCached(2));
  EXPECT_TRUE(c.isCached(1));
  EXPECT_EQ(c.writes[2], 1);
  uint8_t* again = c.getItem(2);  // read back from the store
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[0], 2);
  // One read for the first miss, one more after the eviction.
  EXPECT_EQ(c.reads[2], 2);
  EXPECT_FALSE(c.isCached(3));  // evicted to make room for page 2
}

TEST(GenericCache, IdsSharingLowBitsAreEachFoundInTheirOwnSlot) {
  // 5, 133 and 261 have the same low seven bits; with three slots every
  // fourth id evicts one of them, so a slot once found for an id may later
  // hold another.
  MemoryCache c(3);
  const uint32_t ids[] = {5, 133, 261};
  for (uint32_t id : ids) {
    uint8_t* item = c.getItem(id);
    ASSERT_NE(item, nullptr);
    // 261 is stored as 261 - 256 = 5, the same mark as id 5, so this byte cannot tell the two
    // apart; verify() does that below.
    item[0] = static_cast<uint8_t>(id);
    c.setDirty(item, true);
  }
  for (int round = 0; round < 3; ++round)
    for (uint32_t id : ids) {
      uint8_t* item = c.lookup(id);
      ASSERT_NE(item, nullptr) << id;
      EXPECT_EQ(item[0], static_cast<uint8_t>(id));
      EXPECT_EQ(c.verify(item, id), 0);
    }
  ASSERT_NE(c.getItem(389), nullptr);  // same low bits again: evicts 5
  EXPECT_FALSE(c.isCached(5));
  EXPECT_EQ(c.lookup(5), nullptr);
  uint8_t* back = c.getItem(5);  // read back, in the slot 133 had
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], 5);
  EXPECT_FALSE(c.isCached(133));
  EXPECT_EQ(c.lookup(133), nullptr);
  EXPECT_EQ(c.verify(c.lookup(261), 261), 0);
  EXPECT_EQ(c.verify(c.lookup(389), 389), 0);
}

TEST(GenericCache, CleanPagesAreDroppedWithoutWriting) {
  MemoryCache c(3);
  // Four ids in three slots push out id 1, which was never marked dirty.
  for (uint32_t id = 1; id <= 4; ++id) c.getItem(id);
  EXPECT_FALSE(c.isCached(1));
  EXPECT_TRUE(c.writes.empty());
}

TEST(GenericCache, LockedPagesStayAndAllLockedGivesOutOfSpace) {
  lxtest::CapturedMessages messages;
  MemoryCache c(50);
  uint8_t* first = c.getItem(1);
  c.lock(first);
  // These 59 ids have to share the 49 other slots, and page 1 must keep its address throughout.
  for (uint32_t id = 2; id <= 60; ++id) c.getItem(id);
  EXPECT_TRUE(c.isCached(1));
  EXPECT_EQ(c.lookup(1), first);

  MemoryCache full(50);
  for (uint32_t id = 1; id <= 50; ++id) full.lock(full.getItem(id));
  EXPECT_EQ(full.getItem(51), nullptr);
  EXPECT_TRUE(messages.contains("ERROR GenericCache: out of space"));
}

TEST(GenericCache, LockCountsNestAndNeverGoBelowZero) {
  MemoryCache c(2);
  uint8_t* a = c.getItem(1);
  c.lock(a);
  c.lock(a);
  c.unlock(a);
  EXPECT_EQ(c.lockCount(1), 1);
  c.getItem(2);
  c.getItem(3);  // must evict 2, page 1 being locked
  EXPECT_TRUE(c.isCached(1));
  c.unlock(a);  // back in the ring as the newest
  // The count is already zero, so this call must change nothing. The order is now 3, 1.
  c.unlock(a);
  EXPECT_EQ(c.lockCount(1), 0);
  c.getItem(4);  // evicts 3, the oldest
  EXPECT_TRUE(c.isCached(1));
  EXPECT_FALSE(c.isCached(3));
  // Page 1 is the oldest now, the order being 1, 4.
  c.getItem(5);
  EXPECT_FALSE(c.isCached(1));
}

TEST(GenericCache, FlushAllWritesEachDirtyPageOnce) {
  MemoryCache c(8);
  for (uint32_t id = 1; id <= 5; ++id) {
    uint8_t* item = c.getItem(id);
    if (id % 2) c.setDirty(item, true);
  }
  c.flushAll();
  EXPECT_EQ(c.writes.size(), 3u);
  for (uint32_t id : {1u, 3u, 5u}) EXPECT_EQ(c.writes[id], 1);
  for (uint32_t id = 1; id <= 5; ++id) EXPECT_FALSE(c.isDirty(id));
  // The first flush cleared the dirty marks, so this one has nothing to write.
  c.flushAll();
  EXPECT_EQ(c.writes.size(), 3u);
  for (uint32_t id : {1u, 3u, 5u}) EXPECT_EQ(c.writes[id], 1);
}

TEST(GenericCache, AllocateAndPutDoNotRead) {
  MemoryCache c(4);
  // A read of id 7 would show as 0xAB in the allocated item.
  c.store[7] = std::vector<uint8_t>(kItem, 0xAB);
  uint8_t* item = c.allocate(7);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item[0], 0);
  EXPECT_EQ(c.reads[7], 0);
  const char text[] = "page";
  // sizeof text is 5, which includes the NUL that the string comparison needs.
  uint8_t* p = c.put(text, 9, sizeof text);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(p), "page");
  // lookup() only finds what is cached; unlike getItem() it does not load a missing id.
  EXPECT_EQ(c.lookup(10), nullptr);
}

TEST(GenericCache, VerifyTellsItemsAndTheirIds) {
  lxtest::CapturedMessages messages;
  MemoryCache c(4);
  uint8_t* item = c.getItem(5);
  EXPECT_EQ(c.verify(item, 5), 0);
  EXPECT_EQ(c.verify(item, 6), -1);
  EXPECT_TRUE(messages.contains("ERROR GenericCache::verify(id = 6) failed (id = 5)"));
  // Memory outside the cache has no id to report, so the message below ends after "failed".
  uint8_t foreign[8] = {0, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(c.verify(foreign + 2, 5), -1);
  EXPECT_TRUE(messages.contains("ERROR GenericCache::verify(id = 5) failed\n"));
}

}  // namespace

namespace {

class HugeCache : public GenericCache {
 public:
  // Each item is 536870912 bytes; four make 2147483648, one more than an int32_t can hold.
  HugeCache() : GenericCache(1 << 29, 4) {}
  void readPage(uint32_t, uint8_t*) override {}
  void writePage(uint32_t, const uint8_t*) override {}
};

TEST(GenericCache, WithoutItsMemoryTheCacheIsIncompleteAndHandsOutNothing) {
  HugeCache c;
  EXPECT_FALSE(c.isComplete());
  EXPECT_EQ(c.reset(), -1);
  EXPECT_EQ(c.getItem(1), nullptr);
  EXPECT_EQ(c.allocate(1), nullptr);
  // With no slots there is nothing to write; the call only has to return.
  c.flushAll();
}

}  // namespace
