#include "SEARCH/word_matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WordMatcherTest, KeyRanges) {
  struct Case { const char* term; const char* first; std::string last; const char* pattern; };
  const Case cases[] = {
      {"apple", "apple", "applf", "apple"},
      {"  app*  ", "app", "apq", "app*"},
      {"a?c", "a", "b", "a?c"},
      {"10~~20", "10", "21", "*"},
      {"*ple", "", std::string(99, '\xFF'), "*ple"},
      {"ab\xFF", "ab\xFF", "ab" + std::string(509, '\xFF'), "ab\xFF"},
  };
  for (const Case& c : cases) {
    WordMatcher m;
    m.setPattern(c.term);
    XString first;
    m.getFirstKey(first);
    EXPECT_STREQ(first.text(), c.first) << c.term;
    EXPECT_EQ(std::string(m.lastKey().text()), c.last) << c.term;
    EXPECT_STREQ(m.pattern().text(), c.pattern) << c.term;
  }
}

TEST(WordMatcherTest, MatchesAndPastLast) {
  struct Case { const char* term; const char* key; int match; bool past; };
  const Case cases[] = {
      {"apple", "apple", 1, false},   {"apple", "apples", 0, false},
      {"apple", "applf", 0, true},    {"app*", "app", 1, false},
      {"app*", "apple", 1, false},    {"app*", "apq", 0, true},
      {"app*", "ap", 0, false},       {"*ple", "apple", 1, false},
      {"*ple", "plea", 0, false},     {"a?ple", "ample", 1, false},
      {"10~~20", "15", 1, false},     {"10~~20", "9", 0, true},
      {"10~~20", "21", 0, true},      {"10~~20", "0", 0, false},
      {"*", "!dsomething", 0, false}, {"!d*", "!dsomething", 1, false},
      {"!s00000400~~!s7fffffff", "!s00000800", 1, false},
      {"!s00000400~~!s7fffffff", "!s000003ff", 0, false},
      {"Apple", "apple", 0, true},
  };
  for (const Case& c : cases) {
    WordMatcher m;
    m.setPattern(c.term);
    EXPECT_EQ(m.matches(c.key), c.match) << c.term << " / " << c.key;
    EXPECT_EQ(m.isPastLastKey(c.key), c.past) << c.term << " / " << c.key;
  }
}

TEST(WordMatcherTest, FieldNumbers) {
  WordMatcher field;
  field.setPattern("word\x04" "1f");
  EXPECT_EQ(field.fieldNumber(), 0x1f);
  EXPECT_EQ(field.matches("word\x04" "1f"), 1);
  EXPECT_EQ(field.matches("word\x04" "2"), 0);
  EXPECT_EQ(field.matches("word"), 0);
  WordMatcher any;
  any.setPattern("word");
  EXPECT_EQ(any.matches("word\x04" "1f"), 1);
  EXPECT_EQ(any.matches("word"), 1);
  XString w;
  EXPECT_EQ(lx::splitFieldNumber("abc\x04" "A0", &w), 0xa0);
  EXPECT_STREQ(w.text(), "abc");
  EXPECT_EQ(lx::splitFieldNumber("abc", &w), -1);
}

TEST(WordMatcherTest, WildcardMatch) {
  EXPECT_TRUE(lx::termWildcardMatch("abc", "a*"));
  EXPECT_TRUE(lx::termWildcardMatch("abc", "*c"));
  EXPECT_TRUE(lx::termWildcardMatch("abc", "a*b*c"));
  EXPECT_TRUE(lx::termWildcardMatch("", "*"));
  EXPECT_FALSE(lx::termWildcardMatch("", "?"));
  EXPECT_FALSE(lx::termWildcardMatch("abcd", "abc"));
  EXPECT_FALSE(lx::termWildcardMatch("ab", "abc"));
}

}  // namespace
