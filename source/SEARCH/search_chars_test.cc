/*
 * Changes the global options and checks that the word characters, the term parser and the range
 * marker follow them.
 */
#include "SEARCH/search_chars.h"

#include <gtest/gtest.h>

#include <string>

#include "API/user_options.h"
#include "SEARCH/search_term.h"

namespace {

TEST(SearchCharsTest, WordCharsFollowTheOptions) {
  lx::OptionGlobals saved = lx::optionGlobals();
  updateSearchSpecialChars();
  EXPECT_EQ(std::string("?*~#%&:"), lx::searchChars().wordChars);
  lx::optionGlobals().fuzzyChar = '$';
  lx::optionGlobals().phoneticChar = 0;  // switched off
  updateSearchSpecialChars();
  EXPECT_EQ(std::string("?*~$&:"), lx::searchChars().wordChars);
  // With "$" as fuzzy and phonic off, each "$" counts as one error and "#" stays an ordinary part
  // of the word.
  SearchTerm t("colour$$#");
  EXPECT_EQ(2, t.errors);
  EXPECT_EQ(0, t.phonic);
  EXPECT_EQ(std::string("colour#"), t.word.text());
  lx::optionGlobals() = saved;
  // No update call comes before this check: searchChars itself has to notice the restored options.
  EXPECT_EQ(std::string("?*~#%&:"), lx::searchChars().wordChars);
}

TEST(SearchCharsTest, RangeMarkerIsTheStemmingCharTwice) {
  EXPECT_TRUE(lx::hasRangeMarker("10~~20"));
  EXPECT_FALSE(lx::hasRangeMarker("run~"));
  char marker[3];
  lx::rangeMarker(marker);
  EXPECT_STREQ("~~", marker);
}

}  // namespace
