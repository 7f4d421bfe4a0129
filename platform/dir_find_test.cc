/*
 * Tests pattern matching on its own, then whole searches over files made in a temporary folder.
 * The searches cover order, reported attributes, and how a failed search is told from an empty
 * one.
 */
#include "platform/dir_find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Runs a search to its end in the usual calling order: first, then next until it gives something
// other than 0. A failed search and an empty one both yield an empty list.
std::vector<std::string> names(const std::string& pattern) {
  std::vector<std::string> out;
  lx::DirFind f;
  for (int rc = f.first(pattern.c_str()); rc == 0; rc = f.next()) out.push_back(f.data().name);
  return out;
}

// "README" matches "*." only as "README.", while "readme.txt" already has a dot and is not
// retried. "aXbYb" needs the matcher to let a star grow past the first b.
TEST(FindPattern, WindowsRulesForDotsAndWildcards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"README", "*.*", true},
      {"readme.txt", "*.*", true},
      {"README", "*.", true},
      {"readme.txt", "*.", false},
      {"a.b.c", "*.c", true},
      {"a.b.c", "a.*", true},
      {"readme", "readme.*", true},
      {"abc", "a?c", true},
      {"abbc", "a?c", false},
      {"Report.TXT", "*.txt", false},
      {"x", "*", true},
      {"", "*", true},
      {"ab", "*b*b", false},
      {"aXbYb", "*b*b", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lx::findPatternMatches(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(DirFind, ListsMatchesInNameOrderWithoutDotEntries) {
  lxtest::TempDir t;
  t.write("b.txt", "bb");
  t.write("a.txt", "a");
  t.write(".hidden", "h");
  t.write("c.doc", "c");
  t.write("sub/inner.txt", "i");
  // '.' sorts before the letters, so ".hidden" leads. "sub" has no dot and matches through the
  // appended one; the file inside it is absent because folders are not descended into.
  EXPECT_EQ(names(t.path() + "/*.*"), (std::vector<std::string>{".hidden", "a.txt", "b.txt", "c.doc", "sub"}));
  EXPECT_EQ(names(t.path() + "/*.txt"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(DirFind, ReportsSizeDatesAndFlags) {
  lxtest::TempDir t;
  std::string f = t.write("file.bin", std::string(1234, 'x'));
  std::string h = t.write(".dot", "");
  struct utimbuf times = {983628309, 983628309};  // 2001-03-03 14:05:09 UTC
  ASSERT_EQ(utime(f.c_str(), &times), 0);
  // Clearing the owner's write bit is what makes the entry read-only, even when the test runs as a
  // user who could write it anyway.
  chmod(f.c_str(), 0444);

  lx::DirFind find;
  ASSERT_EQ(find.first(f.c_str()), 0);
  EXPECT_EQ(find.data().name, "file.bin");
  EXPECT_EQ(find.data().size, 1234u);
  EXPECT_EQ(find.data().modified, 983628309);
  EXPECT_TRUE(find.data().readOnly);
  EXPECT_FALSE(find.data().directory);
  EXPECT_FALSE(find.data().hidden);
  uint64_t inode = find.data().inode;
  EXPECT_NE(inode, 0u);
  EXPECT_EQ(find.next(), -1);
  EXPECT_EQ(find.data().name, "");  // past the end: an empty entry

  ASSERT_EQ(find.first(h.c_str()), 0);
  EXPECT_TRUE(find.data().hidden);
  // Both files exist at once in one folder, so their inodes must differ.
  EXPECT_NE(find.data().inode, inode);

  ASSERT_EQ(find.first((t.path() + "/").c_str()), 0);  // trailing slash: the folder itself
  EXPECT_TRUE(find.data().directory);
  ASSERT_EQ(find.first("/"), 0);
  EXPECT_TRUE(find.data().directory);
}

TEST(DirFind, TellsAMissingFolderFromAnEmptyResult) {
  lxtest::TempDir t;
  lx::DirFind find;
  // The folder opens but holds no match: -1 with error 0. The next two searches fail in opendir
  // and in the direct lookup, and both report ENOENT.
  EXPECT_EQ(find.first((t.path() + "/*.xyz").c_str()), -1);
  EXPECT_EQ(find.lastError(), 0);
  EXPECT_EQ(find.first((t.path() + "/nothere/*.*").c_str()), -1);
  EXPECT_EQ(find.lastError(), ENOENT);
  EXPECT_EQ(find.first((t.path() + "/nothere").c_str()), -1);
  EXPECT_EQ(find.lastError(), ENOENT);
  // The parent folder exists, but ".." as the last part is refused before any lookup.
  EXPECT_EQ(find.first((t.path() + "/..").c_str()), -1);
  EXPECT_FALSE(find.isOpen());
}

}  // namespace
