/*
 * Checks free-space and volume queries against the real system, and the probe that replaces the
 * free-space query.
 */
#include "platform/disk_space.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Simulates a nearly full volume: 3 blocks of 4096 bytes, 12288 in all.
int fakeFull(const char*, lx::DiskSpace* out) {
  out->bytesPerBlock = 4096;
  out->freeBlocks = 3;
  return 0;
}

TEST(DiskSpace, QueriesTheVolumeOfAPathNotYetCreated) {
  lxtest::TempDir t;
  lx::DiskSpace real;
  ASSERT_EQ(lx::queryDiskSpace(t.path().c_str(), &real), 0);
  EXPECT_GT(real.bytesPerBlock, 0u);
  lx::DiskSpace later;
  ASSERT_EQ(lx::queryDiskSpace((t.path() + "/a/b/new.txt").c_str(), &later), 0);
  // Only the block size is compared, as free space may change between the two queries.
  EXPECT_EQ(later.bytesPerBlock, real.bytesPerBlock);
}

TEST(DiskSpace, ProbeCanBeReplacedAndRestored) {
  lx::DiskSpaceProbe old = lx::setDiskSpaceProbe(fakeFull);
  lx::DiskSpace s;
  ASSERT_EQ(lx::queryDiskSpace("/", &s), 0);
  EXPECT_EQ(s.freeBlocks, 3u);
  // The setter returns the probe it replaces, which also shows that fakeFull was installed.
  EXPECT_EQ(lx::setDiskSpaceProbe(old), &fakeFull);
  ASSERT_EQ(lx::queryDiskSpace("/", &s), 0);
  EXPECT_GT(s.bytesPerBlock, 0u);
}

TEST(DiskSpace, VolumeOfAPathIsItsLongestMountPoint) {
  std::string dir, type;
  ASSERT_EQ(lx::queryVolume("/proc/self/status", &dir, &type), 0);
  EXPECT_EQ(dir, "/proc");
  EXPECT_EQ(type, "proc");
  ASSERT_EQ(lx::queryVolume("/no/such/path/at/all", &dir, &type), 0);
  EXPECT_EQ(dir, "/");
}

}  // namespace
