#include "platform/memory_probe.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

namespace {

TEST(MemoryProbe, TellsUsableFromUnusableMemory) {
  long page = 4096;
  auto* region = static_cast<char*>(
      mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(region, MAP_FAILED);
  ASSERT_EQ(munmap(region + 2 * page, page), 0);         // a hole after two pages
  ASSERT_EQ(mprotect(region + page, page, PROT_READ), 0);  // second page read-only

  EXPECT_TRUE(lx::canReadMemory(region, 2 * page));
  EXPECT_FALSE(lx::canReadMemory(region, 2 * page + 1));
  EXPECT_TRUE(lx::canWriteMemory(region, page));
  EXPECT_FALSE(lx::canWriteMemory(region, page + 1));
  EXPECT_FALSE(lx::canReadMemory(nullptr, 1));

  std::memset(region, 'a', page);
  char* tail = region + page - 3;  // a text running into the read-only page
  EXPECT_TRUE(lx::canReadString(tail, 512));
  // Without a terminator before the hole the text is unreadable.
  ASSERT_EQ(mprotect(region + page, page, PROT_READ | PROT_WRITE), 0);
  std::memset(region + page, 'b', page);
  EXPECT_FALSE(lx::canReadString(region + page - 10, 2 * page));
  EXPECT_TRUE(lx::canReadString(region + page - 10, 512));  // 512 readable bytes suffice

  EXPECT_TRUE(lx::isExecutableAddress(reinterpret_cast<void*>(&lx::canReadMemory)));
  EXPECT_FALSE(lx::isExecutableAddress(region));
  munmap(region, 2 * page);
}

}  // namespace
