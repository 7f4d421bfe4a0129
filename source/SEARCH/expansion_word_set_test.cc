/*
 * Feeds the set from a fake thesaurus that answers each lookup with two overlapping groups, then
 * checks the cleaned lookup text, the merged word order and the empty set.
 */
#include "SEARCH/expansion_word_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GroupThesaurus : public ThesaurusInterface {
 public:
  void findRelated(const char* word, ExpansionWordSet& list, AbortChecker*, int) override {
    asked.push_back(word);
    auto* a = new RelatedWordGroup;
    for (const char* w : {"pear", "Apple", "fig"}) a->words.add(w);
    auto* b = new RelatedWordGroup;
    // "fig" is in both groups and must come out once, while "Apple" and "apple" differ in bytes
    // and both stay, capitals first.
    for (const char* w : {"fig", "apple", "Banana"}) b->words.add(w);
    list.addGroup(a);
    list.addGroup(b);
  }
  std::vector<std::string> asked;
};

TEST(ExpansionWordSetTest, WordsOnceInByteOrder) {
  GroupThesaurus thesaurus;
  ExpansionWordSet set;
  set.add(thesaurus, "FRUIT&#", 0);
  ASSERT_EQ(1u, thesaurus.asked.size());
  EXPECT_EQ("fruit#", thesaurus.asked[0]);  // synonym mark dropped, lower-cased
  EXPECT_EQ(2, set.groupCount());
  std::vector<std::string> words;
  for (const char* w = set.next(); w; w = set.next()) words.push_back(w);
  std::vector<std::string> expected = {"Apple", "Banana", "apple", "fig", "pear"};
  EXPECT_EQ(expected, words);
  // Reading past the end stays null and does not start over.
  EXPECT_EQ(nullptr, set.next());
}

TEST(ExpansionWordSetTest, EmptySet) {
  ExpansionWordSet set;
  EXPECT_EQ(nullptr, set.next());
  EXPECT_EQ(0, set.groupCount());
}

}  // namespace
