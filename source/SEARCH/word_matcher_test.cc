/*
 * Runs WordMatcher over tables of terms and keys, checking the key range a term yields, the
 * verdict on a key and the point where a scan may stop. A matcher is given its term through
 * setPattern before it is asked anything, because that call derives the pattern, the keys and the
 * flags the other methods read. Expected range ends follow byte order: the fixed leading text with
 * its last byte raised. Only the stemming test needs outside data, a small rule file written to a
 * temporary folder.
 */
#include "SEARCH/word_matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WordMatcherTest, KeyRanges) {
  struct Case {
    const char* term;
    const char* first;
    std::string last;
    const char* pattern;
  };
  // "a?c" is cut at its wildcard, so its keys run from "a" up to "b". "10~~20" raises "20" to "21"
  // so that 20 itself stays inside. A leading wildcard leaves no fixed text, and 99 bytes of 0xFF
  // serve as the end. A last byte 0xFF cannot be raised, so the key is filled to 511 characters:
  // "ab" and 509 more.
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
  struct Case {
    const char* term;
    const char* key;
    int match;
    bool past;
  };
  // No match and past the range are separate answers: "apples" fails against "apple" but still
  // sorts before "applf". Ranges compare text, not numbers, so "9" lies past "21". "*" spans
  // "!dsomething" as well, and only the rule for "!" keys rejects it.
  const Case cases[] = {
      {"apple", "apple", 1, false},
      {"apple", "apples", 0, false},
      {"apple", "applf", 0, true},
      {"app*", "app", 1, false},
      {"app*", "apple", 1, false},
      {"app*", "apq", 0, true},
      {"app*", "ap", 0, false},
      {"*ple", "apple", 1, false},
      {"*ple", "plea", 0, false},
      {"a?ple", "ample", 1, false},
      {"10~~20", "15", 1, false},
      {"10~~20", "9", 0, true},
      {"10~~20", "21", 0, true},
      {"10~~20", "0", 0, false},
      {"*", "!dsomething", 0, false},
      {"!d*", "!dsomething", 1, false},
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

TEST(WordMatcherTest, AWordLongerThanTheIndexKeepsIsLookedForAsTheIndexerCutIt) {
  const std::string word = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";  // 40 letters
  for (const int32_t length : {0, 10}) {
    const size_t limit = length == 0 ? 32 : 10;  // 0: the matcher's default
    const std::string kept = word.substr(0, limit);
    struct Case {
      std::string term, key;
      int match;
    };
    // With a limit of 10, a 13-letter prefix and "*" has its wildcard at index 13, so the term is
    // cut to 10 letters and the star is lost. The 8-letter prefix keeps its star and reaches the
    // stored word through it.
    const Case cases[] = {
        {word, kept, 1},
        {word.substr(0, limit + 3) + "*", kept, 1},  // a wildcard past the limit
        {word.substr(0, limit - 2) + "*", kept, 1},
        {"x" + word, kept, 0},
        {"!n/" + word, "!n/" + word, 1},  // file-condition words are whole
    };
    for (const Case& c : cases) {
      WordMatcher byDefault;
      WordMatcher cut(nullptr, length);
      WordMatcher& m = length == 0 ? byDefault : cut;
      m.setPattern(c.term.c_str());
      EXPECT_EQ(m.matches(c.key.c_str()), c.match) << length << " " << c.term;
    }
  }
}

TEST(WordMatcherTest, PastLastMatchEndsAPlainWordAfterItsFieldKeys) {
  struct Case {
    const char* term;
    const char* key;
    bool past;
  };
  // The stop key of "gnu" is "gnu" and 0x05: field keys continue with 0x04 and sort before it,
  // while "gnu0" and "gnus" sort after. A field suffix on the term leaves the same word and hence
  // the same stop key.
  const Case cases[] = {
      {"gnu", "gnu", false},
      {"gnu",
       "gnu\x04"
       "3",
       false},  // the word in a field
      {"gnu", "gnu0", true},
      {"gnu", "gnus", true},
      {"gnu", "gnt", false},
      {"gnu\x04"
       "3",
       "gnu\x04"
       "3",
       false},
      {"gnu\x04"
       "3",
       "gnu_c", true},
      {"gnu*", "gnus", false},  // wildcards run to the last key
      {"gnu*", "gnv", true},
      {"10~~20", "15", false},
      {"10~~20", "21", true},
  };
  for (const Case& c : cases) {
    WordMatcher m;
    m.setPattern(c.term);
    EXPECT_EQ(m.isPastLastMatch(c.key), c.past) << c.term << " / " << c.key;
    // No key past the stop can match.
    if (c.past) {
      EXPECT_EQ(m.matches(c.key), 0) << c.term << " / " << c.key;
    }
  }
  // A fuzzy term matches longer words too: its scan runs to the last key.
  WordMatcher fuzzy;
  // "colours" sorts after "colour" and 0x05, so the stop key of a plain word would end the scan
  // too early here.
  fuzzy.setPattern("colour%%");
  EXPECT_FALSE(fuzzy.isPastLastMatch("colours"));
  EXPECT_EQ(fuzzy.matches("colours"), 1);
}

TEST(WordMatcherTest, FieldNumbers) {
  WordMatcher field;
  // The literal is split because a hexadecimal escape takes every hex digit that follows: joined
  // up, \x04 and "1f" would be read as one escape.
  field.setPattern(
      "word\x04"
      "1f");
  EXPECT_EQ(field.fieldNumber(), 0x1f);
  EXPECT_EQ(field.matches("word\x04"
                          "1f"),
            1);
  EXPECT_EQ(field.matches("word\x04"
                          "2"),
            0);
  // A key without a suffix reports field -1, which differs from 0x1f, so a term bound to a field
  // rejects the bare word.
  EXPECT_EQ(field.matches("word"), 0);
  WordMatcher any;
  any.setPattern("word");
  EXPECT_EQ(any.matches("word\x04"
                        "1f"),
            1);
  EXPECT_EQ(any.matches("word"), 1);
  XString w;
  // The field number is read as hexadecimal in capitals too, and the word comes back without its
  // suffix.
  EXPECT_EQ(lx::splitFieldNumber("abc\x04"
                                 "A0",
                                 &w),
            0xa0);
  EXPECT_STREQ(w.text(), "abc");
  EXPECT_EQ(lx::splitFieldNumber("abc", &w), -1);
}

TEST(WordMatcherTest, WildcardMatch) {
  EXPECT_TRUE(lx::termWildcardMatch("abc", "a*"));
  EXPECT_TRUE(lx::termWildcardMatch("abc", "*c"));
  EXPECT_TRUE(lx::termWildcardMatch("abc", "a*b*c"));
  // An empty text takes its own branch: stars are skipped and the pattern must then be used up,
  // which "?" is not.
  EXPECT_TRUE(lx::termWildcardMatch("", "*"));
  EXPECT_FALSE(lx::termWildcardMatch("", "?"));
  EXPECT_FALSE(lx::termWildcardMatch("abcd", "abc"));
  EXPECT_FALSE(lx::termWildcardMatch("ab", "abc"));
}

}  // namespace

#include "SEARCH/stemming_rules.h"
#include "support/temp_dir.h"

namespace {

TEST(WordMatcherTest, FuzzyTerms) {
  WordMatcher m;
  m.setPattern("colour%%");
  XString first;
  m.getFirstKey(first);
  EXPECT_STREQ("colour", first.text());
  // The two marks allow two errors, and the exact prefix is the six letters before them, so the
  // range runs from "colour" to "colous".
  EXPECT_STREQ("colous", m.lastKey().text());
  EXPECT_EQ(6, m.exactPrefix());
  EXPECT_EQ(2, m.errors());
  // "colourer" is two insertions away and passes; "colourful" needs three. "colo" is also two
  // edits away, but it sorts below the first key.
  struct Case {
    const char* key;
    int match;
  } cases[] = {
      {"colour", 1}, {"colours", 1}, {"colourful", 0}, {"colourer", 1}, {"colo", 0},  // outside the exact prefix
  };
  for (const Case& c : cases) EXPECT_EQ(c.match, m.matches(c.key)) << c.key;
  // A mark at the start visits the whole index.
  WordMatcher all;
  all.setPattern("%cat");
  all.getFirstKey(first);
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(std::string(99, '\xFF'), all.lastKey().text());
  EXPECT_EQ(1, all.matches("bat"));
  EXPECT_EQ(1, all.matches("cats"));
  EXPECT_EQ(0, all.matches("dogs"));
}

TEST(WordMatcherTest, PhonicTerms) {
  for (const char* term : {"eagle#", "eagel#"}) {
    WordMatcher m;
    m.setPattern(term);
    XString first;
    m.getFirstKey(first);
    EXPECT_STREQ("e24", m.soundex().text()) << term;
    EXPECT_STREQ("e", first.text()) << term;
    EXPECT_STREQ("f", m.lastKey().text()) << term;
    EXPECT_EQ(1, m.matches("eagle")) << term;
    EXPECT_EQ(1, m.matches("egle")) << term;
    EXPECT_EQ(0, m.matches("eager")) << term;
    // "fagle" sorts after "f", so the range check turns it away before any code is computed.
    EXPECT_EQ(0, m.matches("fagle")) << term;  // outside the first letter's keys
  }
}

TEST(WordMatcherTest, StemmedTerms) {
  lxtest::TempDir dir;
  StemmingRules rules;
  ASSERT_EQ(0, rules.read(dir.write("STEMMING.DAT", "ies -> y\ns  ->\n").c_str()));
  WordMatcher m(&rules);
  m.setPattern("ponies~");
  EXPECT_TRUE(m.isStemmed());
  EXPECT_STREQ("pony", m.pattern().text());
  EXPECT_STREQ("ponies", m.writtenWord().text());
  XString first;
  m.getFirstKey(first);
  // The first key is shorter than the stem because it must lead to both "ponies" and "pony";
  // starting at "pony" would miss "ponies", which sorts earlier.
  EXPECT_STREQ("pon", first.text());
  EXPECT_STREQ("poo", m.lastKey().text());
  // "ponys" loses its "s" and equals the stem. "ponds" lies in the range too, but its stem is
  // "pond".
  struct Case {
    const char* key;
    int match;
  } cases[] = {
      {"pony", 1}, {"ponies", 1}, {"ponys", 1}, {"pond", 0}, {"ponds", 0}, {"apony", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.match, m.matches(c.key)) << c.key;
  // Without rules a stemmed term matches like the plain word.
  WordMatcher plain(nullptr);
  plain.setPattern("ponies~");
  EXPECT_EQ(1, plain.matches("ponies"));
  EXPECT_EQ(0, plain.matches("pony"));
}

TEST(WordMatcherTest, RangesOverFileConditionWords) {
  WordMatcher m;
  // The digits are zero-padded to a fixed width, so byte order agrees with numeric order. Raising
  // the final "4" to "5" keeps the upper bound inclusive.
  m.setPattern("!i0000000a~~!i00000014");
  XString first;
  m.getFirstKey(first);
  EXPECT_STREQ("!i0000000a", first.text());
  EXPECT_STREQ("!i00000015", m.lastKey().text());
  EXPECT_EQ(1, m.matches("!i0000000a"));
  EXPECT_EQ(1, m.matches("!i00000010"));
  EXPECT_EQ(1, m.matches("!i00000014"));
  EXPECT_EQ(0, m.matches("!i00000015"));
  WordMatcher size;
  size.setPattern("!s000003e8~~!s7fffffff");
  EXPECT_EQ(1, size.matches("!s00001000"));
  EXPECT_EQ(0, size.matches("!s00000001"));
  // A plain range never reaches "!" words.
  WordMatcher digits;
  // The low end begins with "!", which is what admits "!" keys although a range's pattern is "*".
  digits.setPattern("!~~9");
  EXPECT_EQ(1, digits.matches("!i00000001"));
  WordMatcher star;
  star.setPattern("*");
  EXPECT_EQ(0, star.matches("!i00000001"));
}

TEST(WordMatcherTest, FieldQualifiedWildcard) {
  WordMatcher m;
  // The wildcard is tried on the word without its suffix; the field is compared separately, so
  // "1e" fails although "smith" fits.
  m.setPattern(
      "sm?th\x04"
      "1f");
  EXPECT_EQ(1, m.matches("smith\x04"
                         "1f"));
  EXPECT_EQ(1, m.matches("smyth\x04"
                         "1f"));
  EXPECT_EQ(0, m.matches("smith\x04"
                         "1e"));
  EXPECT_EQ(0, m.matches("smith"));
}

TEST(WordMatcherTest, ManyStarsStayLinear) {
  // The text has no "b", so the match must fail. A matcher that retried every way of placing the
  // stars would take far too long here; no time limit is asserted.
  std::string key(3000, 'a');
  WordMatcher m;
  m.setPattern("*a*a*a*a*a*a*a*a*a*a*a*a*b");
  EXPECT_EQ(0, m.matches(key.c_str()));
}

}  // namespace
