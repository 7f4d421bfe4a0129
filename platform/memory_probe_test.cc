#include "platform/memory_probe.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

TEST(MemoryProbe, TellsUsableFromUnusableMemory) {
  long page = 4096;
  auto* region =
      static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(region, MAP_FAILED);
  ASSERT_EQ(munmap(region + 2 * page, page), 0);           // a hole after two pages
  ASSERT_EQ(mprotect(region + page, page, PROT_READ), 0);  // second page read-only

  EXPECT_TRUE(lx::canReadMemory(region, 2 * page));
  EXPECT_FALSE(lx::canReadMemory(region, 2 * page + 1));
  EXPECT_TRUE(lx::canWriteMemory(region, page));
  EXPECT_FALSE(lx::canWriteMemory(region, page + 1));
  EXPECT_FALSE(lx::canReadMemory(nullptr, 1));
  EXPECT_FALSE(lx::canWriteMemory(region + 2 * page - 1, 2));  // runs into the hole
  EXPECT_FALSE(lx::canWriteMemory(nullptr, 1));

  std::memset(region, 'a', page);
  char* tail = region + page - 3;  // a text running into the read-only page
  EXPECT_TRUE(lx::canReadString(tail, 512));
  // Without a terminator before the hole the text is unreadable.
  ASSERT_EQ(mprotect(region + page, page, PROT_READ | PROT_WRITE), 0);
  std::memset(region + page, 'b', page);
  EXPECT_FALSE(lx::canReadString(region + page - 10, 2 * page));
  EXPECT_TRUE(lx::canReadString(region + page - 10, 512));  // 512 readable bytes suffice

  ASSERT_EQ(mprotect(region + page, page, PROT_NONE), 0);  // neither read nor write
  EXPECT_FALSE(lx::canWriteMemory(region + page, 1));
  EXPECT_FALSE(lx::canReadMemory(region + page, 1));
  EXPECT_TRUE(lx::canWriteMemory(region, page));
  EXPECT_TRUE(lx::isExecutableAddress(reinterpret_cast<void*>(&lx::canReadMemory)));
  EXPECT_FALSE(lx::isExecutableAddress(region));
  static int data = 0;  // a loaded object's data, not its code
  EXPECT_FALSE(lx::isExecutableAddress(&data));
  EXPECT_FALSE(lx::isExecutableAddress(nullptr));
  // Code outside any loaded object is known from the mappings.
  void* code = mmap(nullptr, page, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (code != MAP_FAILED) {
    EXPECT_TRUE(lx::isExecutableAddress(static_cast<char*>(code) + 100));
    munmap(code, page);
  }
  munmap(region, 2 * page);
}

// Under a memo every answer is the one the probes give without it: on a
// page boundary, across into a read-only or missing page, and again once
// the pages are known.
TEST(MemoryProbe, AMemoAnswersAsTheProbesDo) {
  const long page = 4096;
  auto* region =
      static_cast<char*>(mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(region, MAP_FAILED);
  std::memset(region, 'a', 2 * page);
  region[page + 20] = 0;
  ASSERT_EQ(mprotect(region + page, page, PROT_READ), 0);  // second page read-only
  ASSERT_EQ(munmap(region + 2 * page, page), 0);           // third page missing
  struct Case {
    long at, n;
    bool read, write, text;  // text: a terminated text within n bytes
  };
  const Case cases[] = {
      {0, page, true, true, false},
      {page - 4, 4, true, true, false},  // ends on the page boundary
      {page - 4, 5, true, false, true},  // one byte into the read-only page
      {page, 1, true, false, false},
      {2 * page - 1, 1, true, false, false},   // last byte before the hole
      {2 * page - 1, 2, false, false, false},  // across into the hole
      {2 * page, 1, false, false, false},
      {3 * page, page, true, true, false},
      {0, 2 * page, true, false, true},          // a record whose second page is read-only
      {page - 8, 2 * page, false, false, true},  // terminated before the hole
      {page + 30, page, false, false, false},    // a text running into the hole
      {0, 4 * page, false, false, true},         // terminated in the second page
  };
  auto check = [&](const char* when) {
    for (const Case& c : cases) {
      EXPECT_EQ(lx::canReadMemory(region + c.at, static_cast<size_t>(c.n)), c.read) << when << " " << c.at;
      EXPECT_EQ(lx::canWriteMemory(region + c.at, static_cast<size_t>(c.n)), c.write) << when << " " << c.at;
      EXPECT_EQ(lx::canReadString(region + c.at, static_cast<size_t>(c.n)), c.text || c.read) << when << " " << c.at;
    }
  };
  check("without a memo");
  {
    lx::ProbeMemo memo;
    check("with a memo");
    check("with the pages known");
    {
      lx::ProbeMemo inner;
      inner.trust(region, 8);  // the first page only
      check("with an inner memo");
    }
    check("after the inner memo");
  }
  // A page known to a memo that has ended is probed again.
  {
    lx::ProbeMemo memo;
    EXPECT_TRUE(lx::canWriteMemory(region + 3 * page, 8));
  }
  ASSERT_EQ(mprotect(region + 3 * page, page, PROT_NONE), 0);
  EXPECT_FALSE(lx::canReadMemory(region + 3 * page, 8));
  munmap(region, 2 * page);
  munmap(region + 3 * page, page);
}

TEST(MemoryProbe, LongRangesAndWritesThatLeaveMemoryAsItWas) {
  const long page = 4096;
  const long pages = 1200;  // more pages than one probe call takes
  auto* region =
      static_cast<char*>(mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(region, MAP_FAILED);
  for (long i = 0; i < pages; ++i) region[i * page] = static_cast<char>(i);
  EXPECT_TRUE(lx::canReadMemory(region, pages * page));
  EXPECT_TRUE(lx::canWriteMemory(region, pages * page));
  bool same = true;
  for (long i = 0; i < pages; ++i) same = same && region[i * page] == static_cast<char>(i);
  EXPECT_TRUE(same);                                              // the write test changed nothing
  ASSERT_EQ(mprotect(region + 1100 * page, page, PROT_NONE), 0);  // in the third batch
  EXPECT_FALSE(lx::canReadMemory(region, pages * page));
  EXPECT_TRUE(lx::canReadMemory(region, 1100 * page));
  ASSERT_EQ(mprotect(region + 1100 * page, page, PROT_READ), 0);
  EXPECT_TRUE(lx::canReadMemory(region, pages * page));
  EXPECT_FALSE(lx::canWriteMemory(region + 1000 * page, 200 * page));
  EXPECT_FALSE(lx::canReadMemory(reinterpret_cast<void*>(UINTPTR_MAX - 10), 100));  // wraps around
  munmap(region, pages * page);
}

TEST(MemoryProbe, AWriteTestNeverLosesAnotherThreadsStore) {
  // Another thread counts in the probed word meanwhile; every count stays.
  alignas(8) static std::atomic<uint32_t> counter{0};
  constexpr uint32_t kCounts = 2000000;
  counter = 0;
  std::atomic<bool> done{false};
  std::thread counting([&] {
    for (uint32_t i = 0; i < kCounts; ++i) counter.fetch_add(1, std::memory_order_relaxed);
    done = true;
  });
  int probes = 0;
  bool writable = true;
  while (!done) {
    writable = writable && lx::canWriteMemory(&counter, sizeof counter);
    ++probes;
  }
  counting.join();
  EXPECT_TRUE(writable);
  EXPECT_GT(probes, 0);
  EXPECT_EQ(counter.load(), kCounts);
}

}  // namespace
