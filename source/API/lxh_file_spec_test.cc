/*
 * Pins the selection record's byte layout with 8-byte pointers, and checks that a copy is shallow
 * and a clear reaches every byte.
 */
#include "API/lxh_file_spec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

TEST(LxhFileSpec, FieldOrderWithNativePointers) {
  EXPECT_EQ(offsetof(lxhFileSpec, includeFilters), 0u);
  EXPECT_EQ(offsetof(lxhFileSpec, excludeFilters), 8u);
  EXPECT_EQ(offsetof(lxhFileSpec, dir), 16u);
  EXPECT_EQ(offsetof(lxhFileSpec, dirListName), 16u + 512);
  EXPECT_EQ(offsetof(lxhFileSpec, fileListName), 16u + 1024);
  // Two pointers and three 512-byte names come first: 16 + 1536 = 1552.
  EXPECT_EQ(offsetof(lxhFileSpec, dirs), 16u + 1536);
  EXPECT_EQ(offsetof(lxhFileSpec, fileConditions), 24u + 1536);
  EXPECT_EQ(offsetof(lxhFileSpec, reserved), 32u + 1536);
  EXPECT_EQ(sizeof(lxhFileSpec), 1584u);
}

TEST(LxhFileSpec, CopyTakesPointersNotTexts) {
  // The literal's implicit terminator follows the written one, which gives the empty text that
  // ends the set.
  static const char kInclude[] = "*.txt\0*.doc\0";
  static const char kDirs[] = "/a\0/b\0";
  lxhFileSpec spec;
  EXPECT_EQ(spec.includeFilters, nullptr);
  EXPECT_EQ(spec.dir[0], 0);
  spec.includeFilters = kInclude;
  spec.dirs = kDirs;
  std::strcpy(spec.dir, "/home/docs<+>");
  std::strcpy(spec.fileListName, "/tmp/list.txt");

  lxhFileSpec copy;
  copy.copy(spec);
  // Compares addresses, not characters: both records must point to the same array.
  EXPECT_EQ(copy.includeFilters, kInclude);
  EXPECT_EQ(copy.dirs, kDirs);
  EXPECT_STREQ(copy.dir, "/home/docs<+>");
  EXPECT_STREQ(copy.fileListName, "/tmp/list.txt");
  // The record is packed, so no padding bytes can make equal records differ.
  EXPECT_EQ(std::memcmp(&copy, &spec, sizeof spec), 0);

  copy.clear();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&copy);
  for (size_t i = 0; i < sizeof copy; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_STREQ(spec.dir, "/home/docs<+>");  // the source is untouched
}
