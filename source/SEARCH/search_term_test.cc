/*
 * Checks that the marks of a request word are split off, written back and matched as intended.
 * Parsing is compared field by field; formatting is compared as text and then parsed and formatted
 * again. Soundex, edit matching and the wildcard matcher are tried on short words with known
 * results. The literals take %, #, ~, &, : and byte 4 as the current mark characters.
 */
#include "SEARCH/search_term.h"

#include <gtest/gtest.h>

#include <string>

#include "SEARCH/search_chars.h"
#include "SEARCH/word_matcher.h"

namespace {

std::string formatted(const SearchTerm& t) {
  XString out;
  t.format(out);
  return out.text();
}

// The byte 4 literals are split in two because a hexadecimal escape takes in all hexadecimal
// digits that follow it, so "\x04" and "1F" in one literal would be read as a single escape.
TEST(SearchTermTest, ParseTakesEveryMark) {
  struct Case {
    const char* text;
    const char* word;
    int field, prefix, errors, phonic, stemming, synonyms, weight;
  } cases[] = {
      {"  apple  ", "apple", -1, -1, 0, 0, 0, 0, 1},
      {"colour%%", "colour", -1, 6, 2, 0, 0, 0, 1},
      {"co%l%our", "colour", -1, 2, 2, 0, 0, 0, 1},
      {"eagle#", "eagle", -1, -1, 0, 1, 0, 0, 1},
      {"run~", "run", -1, -1, 0, 0, 1, 0, 1},
      {"car&:5", "car", -1, -1, 0, 0, 0, 1, 5},
      {"car:-3", "car", -1, -1, 0, 0, 0, 0, -3},
      {"car:", "car", -1, -1, 0, 0, 0, 0, 0},
      {"car:99999999999", "car", -1, -1, 0, 0, 0, 0, SearchTerm::kMaxWeight},  // held, not wrapped
      {"car:-99999999999", "car", -1, -1, 0, 0, 0, 0, -SearchTerm::kMaxWeight},
      {"car:32767", "car", -1, -1, 0, 0, 0, 0, 32767},
      {"10~~20", "10~~20", -1, -1, 0, 0, 0, 0, 1},
      {"smith\x04"
       "1F",
       "smith", 0x1f, -1, 0, 0, 0, 0, 1},
      {"smith~\x04"
       "a",
       "smith", 10, -1, 0, 0, 1, 0, 1},
  };
  // The input text is printed on failure, as the cases share these lines.
  for (const Case& c : cases) {
    SearchTerm t(c.text);
    EXPECT_EQ(std::string(c.word), t.word.text()) << c.text;
    EXPECT_EQ(c.field, t.fieldNumber) << c.text;
    EXPECT_EQ(c.prefix, t.exactPrefix) << c.text;
    EXPECT_EQ(c.errors, t.errors) << c.text;
    EXPECT_EQ(c.phonic, t.phonic) << c.text;
    EXPECT_EQ(c.stemming, t.stemming) << c.text;
    EXPECT_EQ(c.synonyms, t.synonyms) << c.text;
    EXPECT_EQ(c.weight, t.weight) << c.text;
  }
}

// The written form need not equal the input: "&:2run#" comes back as "run#&:2", with the marks
// behind the word in format's order.
TEST(SearchTermTest, FormatRoundTrips) {
  struct Case {
    const char* text;
    const char* back;
  } cases[] = {
      {"apple", "apple"},
      {"colour%%", "colour%%"},
      {"co%l%our", "co%%lour"},  // two marks written back as one run
      {"eagle#~&:7", "eagle#~&:7"},
      {"&:2run#", "run#&:2"},
      {"10~~20", "10~~20"},
      {"smith\x04"
       "1F",
       "smith\x04"
       "1f"},
  };
  for (const Case& c : cases) {
    SearchTerm t(c.text);
    EXPECT_EQ(std::string(c.back), formatted(t)) << c.text;
    // Parsing the written form again must change nothing, as terms pass through parse and format
    // more than once while a tree is built.
    SearchTerm again(formatted(t).c_str());
    EXPECT_EQ(std::string(c.back), formatted(again)) << c.text;
  }
}

TEST(SearchTermTest, FuzzinessLevelMarks) {
  struct Case {
    const char* word;
    int level;
    const char* back;
  } cases[] = {
      {"cat", 3, "ca%t"},                      // two exact letters, one error
      {"cat", 9, "ca%t"},                      // three letters cap the level at 3
      {"at", 5, "at"},                         // under three letters: no marks
      {"abcdefghij", 9, "%%%%%%%abcdefghij"},  // 5 * 10 / 7 errors before the word
      {"house", 1, "hous%e"},                  // exact prefix 4 fits, one error
      {"abc", 1, "abc"},                       // exact prefix 4 exceeds the word
  };
  for (const Case& c : cases) {
    SearchTerm t(c.word);
    // Set after construction, because parse resets the level to 0.
    t.fuzzinessLevel = c.level;
    EXPECT_EQ(std::string(c.back), formatted(t)) << c.word << " " << c.level;
  }
  // Explicit marks win over a level.
  SearchTerm own("colour%%");
  // The two typed marks give prefix 6 and 2 errors; level 9 would have put its marks in front of
  // the word.
  own.fuzzinessLevel = 9;
  EXPECT_EQ("colour%%", formatted(own));
}

TEST(SearchTermTest, Soundex) {
  struct Case {
    const char* word;
    const char* code;
  } cases[] = {
      {"eagle", "e24"},    {"eagel", "e24"},    {"Robert", "R163"},
      {"Rupert", "R163"},  {"Tymczak", "T522"},  // vowels separate equal digits
      {"a", "a"},                                // not padded
      {"Pfister", "P236"},                       // the first letter's digit counts as the previous one
  };
  for (const Case& c : cases) {
    // A new string per case is not required, since soundexCode clears its output first.
    XString out;
    soundexCode(c.word, out);
    EXPECT_EQ(std::string(c.code), out.text()) << c.word;
  }
}

TEST(SearchTermTest, EditAndWildcardMatch) {
  EXPECT_TRUE(editMatch("colours", "colour", 0, 1));
  EXPECT_FALSE(editMatch("colo", "colour", 0, 1));
  // The missing "u" and "r" cost one error each, so a limit of 2 is just enough.
  EXPECT_TRUE(editMatch("colo", "colour", 0, 2));
  EXPECT_TRUE(editMatch("colpur", "colour", 0, 1));  // one substitution
  // With no errors allowed, "?" takes the "x" and "*" takes "ing".
  EXPECT_TRUE(editMatch("cxlouring", "c?lour*", 0, 0));
  // The first letters differ, and neither wildcard stands there to absorb it.
  EXPECT_FALSE(editMatch("dolouring", "c?lour*", 0, 0));
  EXPECT_TRUE(lx::termWildcardMatch("apple", "app*"));
  EXPECT_TRUE(lx::termWildcardMatch("apple", "*ple"));
  EXPECT_TRUE(lx::termWildcardMatch("apple", "a?p?e"));
  EXPECT_FALSE(lx::termWildcardMatch("apples", "*ple"));
  EXPECT_TRUE(lx::termWildcardMatch("", "*"));
  EXPECT_FALSE(lx::termWildcardMatch("", "a*"));
  // Many stars on a long text that nearly matches stay fast.
  std::string longText(4000, 'a');
  // The text has no "b", so the match must fail. A matcher that retried every split among the ten
  // earlier stars would take far too long on 4000 letters.
  EXPECT_FALSE(lx::termWildcardMatch(longText.c_str(), "*a*a*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
