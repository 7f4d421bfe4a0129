/*
 * Exercises membership through add, remove and take, first on one thread and then on eight sharing
 * a set. Only addresses are stored, so plain ints serve as the objects.
 */
#include "OBJECTS/live_set.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(LiveSet, KnowsOnlyWhatIsBetweenAddAndRemove) {
  lx::LiveSet set;
  int a = 0, b = 0;
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_FALSE(set.contains(&a));
  set.add(&a);
  EXPECT_TRUE(set.contains(&a));
  EXPECT_FALSE(set.contains(&b));
  set.remove(&a);
  EXPECT_FALSE(set.contains(&a));
  set.remove(&b);  // removing an unknown pointer is harmless
  EXPECT_FALSE(set.contains(&b));
}

TEST(LiveSet, OnlyTheFirstTakeFindsAnObject) {
  lx::LiveSet set;
  int a = 0, b = 0;
  set.add(&a);
  set.add(&b);
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.take(&a));
  EXPECT_FALSE(set.take(&a));
  EXPECT_FALSE(set.contains(&a));
  EXPECT_TRUE(set.contains(&b));
  EXPECT_EQ(set.size(), 1u);
}

TEST(LiveSet, ThreadsAddAndRemoveTheirOwnObjects) {
  lx::LiveSet set;
  // Sized once up front, because a vector that grew would move its elements away from the
  // addresses already in the set.
  std::vector<int> objects(8 * 500);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) set.add(&objects[t * 500 + i]);
      for (int i = 0; i < 500; i += 2) set.remove(&objects[t * 500 + i]);
    });
  }
  for (auto& th : threads) th.join();
  // Each thread's range starts at an even index (t * 500), so the even overall indexes are the
  // ones removed.
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(set.contains(&objects[i]), i % 2 == 1) << i;
}
