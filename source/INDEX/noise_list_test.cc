/*
 * Checks the noise list from file text to answer: load() writes a list file, reads it and builds
 * the trie, and the tests then ask isNoise() about single words. They cover wildcards, the word
 * limit and lists that are empty, missing or closed.
 */
#include "INDEX/noise_list.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

class NoiseListTest : public ::testing::Test {
 protected:
  void load(const std::string& text) {
    const std::string path = dir_.write("INDEX_N.IX", text);
    ASSERT_EQ(list_.read(path.c_str()), 0);
    list_.build();
  }
  lxtest::TempDir dir_;
  NoiseList list_;
};

TEST_F(NoiseListTest, PlainWordsAndWildcards) {
  load("the\r\nwh?\r\n\r\nbe*   \r\n?he\r\nand\r\nan\r\n");
  struct Case {
    const char* word;
    bool noise;
  };
  // "BEING" and "she" fail on the first byte, which is compared exactly even when the entry starts
  // with '?'. The literal with \x04 is split because "1f" would otherwise be read as part of the
  // hex escape.
  const Case cases[] = {
      {"the", true},
      {"then", false},
      {"who", true},
      {"why", true},
      {"what", false},
      {"wh", false},
      {"be", true},
      {"being", true},
      {"BEING", false},
      {"?he", true},
      {"she", false},
      {"an", true},
      {"and", true},
      {"a", false},
      {"ant", false},
      {"the\x04"
       "1f",
       true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(list_.isNoise(c.word), c.noise) << c.word;
}

TEST_F(NoiseListTest, StarAfterPrefixCoversBoth) {
  load("the*\nthe\n");
  EXPECT_TRUE(list_.isNoise("the"));
  EXPECT_TRUE(list_.isNoise("then"));
  EXPECT_TRUE(list_.isNoise("THEN") == false);
}

TEST_F(NoiseListTest, StarPatternInsideWord) {
  load("b*s\nbox\n");
  EXPECT_TRUE(list_.isNoise("bus"));
  EXPECT_TRUE(list_.isNoise("bosses"));
  // "ox" does not fit the pattern "*s", so the walk must go on to the sibling node 'o'.
  EXPECT_TRUE(list_.isNoise("box"));
  EXPECT_FALSE(list_.isNoise("bu"));
}

TEST_F(NoiseListTest, KeepsFirstThousandWords) {
  std::string text;
  for (int i = 0; i < 1001; ++i) text += "w" + std::to_string(i) + "\r\n";
  load(text);
  EXPECT_EQ(list_.count(), 1000);
  // Counting starts at w0, so w999 is the thousandth word and w1000 is the first one left out.
  EXPECT_TRUE(list_.isNoise("w999"));
  EXPECT_FALSE(list_.isNoise("w1000"));
}

TEST_F(NoiseListTest, EmptyOrMissingListHasNoNoise) {
  NoiseList missing;
  EXPECT_EQ(missing.read(dir_.file("none").c_str()), -1);
  // Building after a failed read is allowed: read() empties the list before it opens the file.
  missing.build();
  EXPECT_FALSE(missing.isNoise("the"));
  load("");
  EXPECT_FALSE(list_.isNoise("the"));
  load("the\n");
  list_.close();
  EXPECT_FALSE(list_.isNoise("the"));
}

}  // namespace
