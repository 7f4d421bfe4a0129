/*
 * Checks the trie through its public calls: keys go in with add, build turns them into nodes, and
 * lookup then answers with a term, -1 or -2. Each test builds its own matcher, so no marks or keys
 * carry over between tests.
 */
#include "SEARCH/word_prefix_matcher.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(WordPrefixMatcher, TheSelfTestPasses) {
  std::ostringstream out;
  EXPECT_EQ(testWordPrefixMatcher(nullptr, out), 0);
  EXPECT_EQ(out.str(), "WordPrefixMatcher test... WordPrefixMatcher test PASSED\n");
}

TEST(WordPrefixMatcher, TheShortestKeyThatIsAPrefixAnswers) {
  WordPrefixMatcher m;
  m.add("storm", 0);
  m.add("lighthouse", 1);
  m.add("light", 2);
  m.add("harbour", 3);
  m.add("harbour", 4);  // two terms, one key
  m.build();
  struct Case {
    const char* word;
    int answer;
  } cases[] = {
      {"storm", 0},
      {"storms", 0},
      {"stor", -2},
      {"light", -1},
      {"lighthouses", -1},
      {"lights", -1},
      {"lig", -2},
      {"harbour", -1},
      {"harbours", -1},
      {"zebra", -2},
      {"", -2},
      {"storm\x04"
       "1",
       0},
      {"\x04storm", -2},
      {"sto\x04rm", -2},
  };
  for (const Case& c : cases) EXPECT_EQ(m.lookup(c.word, false), c.answer) << c.word;
  // A key that is a prefix of another answers for several terms.
  XString dump(4096);
  m.dump(dump);
  // Keys come out in byte order whatever the order of add; the two terms of harbour stay separate
  // here, though lookup gives -1 for them.
  EXPECT_NE(std::string(dump.text()).find("harbour=3 harbour=4 light=2 lighthouse=1 storm=0"), std::string::npos)
      << dump.text();
  EXPECT_NE(std::string(dump.text()).find("        s -> \n            t -> \n"), std::string::npos) << dump.text();
}

TEST(WordPrefixMatcher, AnEmptyKeySendsEveryWordToEveryTerm) {
  WordPrefixMatcher m;
  m.add("apple", 0);
  m.add("", 1);
  m.add("pear", 2);
  m.build();
  for (const char* word : {"apple", "pear", "zzz", "\xe9t\xe9", "1999"}) EXPECT_EQ(m.lookup(word, false), -1) << word;
  // Nothing stands before the field marker, so even the empty key gives no match.
  EXPECT_EQ(m.lookup("\x04"
                     "1",
                     false),
            -2);
  EXPECT_EQ(m.lookup("", false), -2);
}

TEST(WordPrefixMatcher, MarkMakesTheKeyAnswerForSeveral) {
  WordPrefixMatcher m;
  m.add("cat", 7);
  m.build();
  EXPECT_EQ(m.lookup("cats", false), 7);
  EXPECT_EQ(m.lookup("cats", true), -1);
  // The mark set by the lookup before stays in the trie, so the order of these calls matters: cat
  // now gives -1 even without mark.
  EXPECT_EQ(m.lookup("cat", false), -1);
  // A rebuild starts from the keys again.
  m.build();
  EXPECT_EQ(m.lookup("cat", false), 7);
  // Keys are cut at the field marker.
  m.add(
      "dog\x04"
      "2",
      8);
  m.build();
  // The word has no marker, so this matches only if add dropped the bytes from the marker on.
  EXPECT_EQ(m.lookup("dog", false), 8);
}

}  // namespace
