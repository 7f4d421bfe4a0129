/*
 * Tests the process-wide lock and its scoped guard with real threads: one thread may nest guards,
 * other threads stay out until the outermost guard ends, and a guard on a destroyed section has no
 * effect.
 */
#include "OBJECTS/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

TEST(CriticalSection, GlobalLockIsOneRecursiveSection) {
  CriticalSection& lock = globalLock();
  EXPECT_EQ(&lock, &globalLock());
  EXPECT_TRUE(lock.isInitialised());
  std::atomic<bool> entered{false};
  std::thread other;
  {
    LockGuard outer(lock);
    {
      LockGuard inner(lock);  // the same thread may enter again
      other = std::thread([&] {
        LockGuard guard(globalLock());
        entered = true;
      });
      // The pause gives the other thread time to reach the lock. A lock that works passes however
      // slowly that thread starts; the delay only makes a broken one likely to be caught.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(entered.load());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());  // still held once
  }
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(CriticalSection, GuardsKeepCountersConsistent) {
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 2000; ++i) {
        LockGuard guard(globalLock());
        LockGuard again(globalLock());
        // A plain int, so the total is exact only if the guards keep the other five threads out.
        ++counter;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 6 * 2000);
}

TEST(CriticalSection, DestroyedSectionIsNotEntered) {
  alignas(CriticalSection) unsigned char storage[sizeof(CriticalSection)];
  auto* cs = new (storage) CriticalSection;
  { LockGuard guard(*cs); }
  cs->~CriticalSection();
  EXPECT_FALSE(cs->isInitialised());
  LockGuard late(*cs);  // does nothing, and leaving does nothing
}
