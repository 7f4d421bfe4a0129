/*
 * Runs the self-test over string streams and compares its whole output, so an extra or absent line
 * fails just as a wrong return value does.
 */
#include "INDEX/word_sorter_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "support/temp_dir.h"

TEST(WordSorterCheck, IterationsPassAndTheWorkFileGoes) {
  lxtest::TempDir dir;
  const std::string work = dir.write("merge.tmp", "");
  std::istringstream in("3\n");
  std::ostringstream out;
  EXPECT_EQ(rbtSorterTest(in, out, work.c_str()), 0) << out.str();
  EXPECT_EQ(out.str(), "Enter number of iterations: RBT Test #1\nRBT Test #2\nRBT Test #3\nRBT Test PASSED\n");
  struct stat st;
  EXPECT_NE(::stat(work.c_str(), &st), 0);  // deleted with the merge file
}

TEST(WordSorterCheck, AWorkFileThatCannotBeMadeFails) {
  lxtest::TempDir dir;
  // The parent folder does not exist, so opening the file fails, after parse checks that print
  // nothing when they pass.
  const std::string work = dir.file("no-such-folder/merge.tmp");
  std::istringstream in("1\n");
  std::ostringstream out;
  EXPECT_EQ(rbtSorterTest(in, out, work.c_str()), -1);
  EXPECT_EQ(out.str(), "Enter number of iterations: RBT Test #1\nRBT Test -- unable to open " + work + "\n");
}
