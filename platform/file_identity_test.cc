/*
 * Checks file identity through a dotted path, a symbolic link and a twin with equal content.
 */
#include "platform/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

TEST(FileIdentity, OneFileUnderTwoSpellings) {
  lxtest::TempDir t;
  std::string a = t.write("a.txt", "x");
  std::string b = t.write("b.txt", "x");
  ASSERT_EQ(symlink(a.c_str(), t.file("link").c_str()), 0);
  EXPECT_TRUE(lx::sameFile(a.c_str(), (t.path() + "/./a.txt").c_str()));
  EXPECT_TRUE(lx::sameFile(a.c_str(), t.file("link").c_str()));
  EXPECT_FALSE(lx::sameFile(a.c_str(), b.c_str()));
  EXPECT_FALSE(lx::sameFile(a.c_str(), t.file("missing").c_str()));
  // None of the three parts exists, so the temporary folder answers for the path.
  EXPECT_TRUE(lx::sameFileSystem(a.c_str(), t.file("not/yet/there").c_str()));
  // /proc is a mount of its own, so its device differs.
  EXPECT_FALSE(lx::sameFileSystem(a.c_str(), "/proc/self"));
}

}  // namespace
