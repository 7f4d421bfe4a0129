/*
 * Runs the iterator over a small key file and compares complete entries: key, hits, documents and
 * position. Each key gets its own hit count and position, so a sum shows exactly which keys went
 * into it. The synonym test installs a thesaurus in the engine's global slot.
 */
#include "SEARCH/word_iterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SEARCH/expansion_word_set.h"
#include "SEARCH/thesaurus_interface.h"
#include "SEARCH/word_matcher.h"
#include "support/temp_dir.h"

namespace {

struct Entry {
  std::string key;
  uint32_t hits;
  uint32_t docs;
  uint32_t position;
  bool operator==(const Entry& o) const {
    return key == o.key && hits == o.hits && docs == o.docs && position == o.position;
  }
};

// Lets GoogleTest print entries readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.key << " " << e.hits << " " << e.docs << " " << e.position << "}";
}

class SynonymThesaurus : public ThesaurusInterface {
 public:
  // Records each word it is asked for, so a test can check how often and with what text the lookup
  // happened.
  void findRelated(const char* word, ExpansionWordSet& list, AbortChecker*, int) override {
    asked.push_back(word);
    if (!lx::termWildcardMatch("car", word)) return;
    auto* g = new RelatedWordGroup;
    g->words.add("cart");  // also matches the term's own pattern car*
    g->words.add("auto");
    list.addGroup(g);
  }
  std::vector<std::string> asked;
};

class WordIteratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, keys.create(dir.file("INDEX_K.IX").c_str(), 512));
    uint32_t position = 10;
    // Positions run from 10 to 70 and hits from 1 to 7 in this order, so "car" and its two field
    // variants have 2, 3 and 4 hits.
    for (const char* w : {"auto", "car",
                          "car\x04"
                          "1",
                          "car\x04"
                          "a",
                          "cart", "cat", "!s00000010"}) {
      add(w, position, position / 10, 1);
      position += 10;
    }
  }
  // The thesaurus is a local of the test body, so the global pointer must not outlive the test.
  void TearDown() override { lx::setEngineUserThesaurus(nullptr); }
  void add(const char* word, uint32_t position, uint32_t hits, uint32_t docs) {
    WordInfo info;
    info.position = position;
    info.citeCount = hits;
    info.docIdCount = docs;
    uint8_t bytes[12];
    uint8_t old[12];
    info.encode(bytes);
    ASSERT_EQ(0, keys.addWithInfo(kkWord, word, bytes, old));
  }
  std::vector<Entry> list(const char* term, int32_t flags) {
    WordIterator it(&keys, term, nullptr, flags);
    std::vector<Entry> out;
    XString key(520);
    WordInfo info;
    while (it.next(key, info) == 0) out.push_back({key.text(), info.citeCount, info.docIdCount, info.position});
    return out;
  }

  lxtest::TempDir dir;
  KeyFile keys;
};

TEST_F(WordIteratorTest, PlainTermsListTheirKeys) {
  std::vector<Entry> expected = {{"car", 2, 1, 20},
                                 {"car\x04"
                                  "1",
                                  3, 1, 30},
                                 {"car\x04"
                                  "a",
                                  4, 1, 40},
                                 {"cart", 5, 1, 50}};
  EXPECT_EQ(expected, list("car*", 0));
  EXPECT_EQ(expected, list("car*", WordIterator::kOnce));  // no effect without synonyms
  EXPECT_EQ(expected, list("car*", WordIterator::kOnce | WordIterator::kNoMerge));
}

TEST_F(WordIteratorTest, FieldVariantsMerge) {
  // The three "car" keys merge to 2 + 3 + 4 = 9 hits and 1 + 1 + 1 = 3 documents. "cart" is a
  // different word and stays apart.
  std::vector<Entry> expected = {{"car", 9, 3, 0xFFFFFFFFu}, {"cart", 5, 1, 0xFFFFFFFFu}};
  // No key here begins with "!"; the flag matters because any flag left set turns merging on.
  EXPECT_EQ(expected, list("car*", WordIterator::kSkipConditions));
  std::vector<Entry> conditions = {{"!s00000010", 7, 1, 70}};
  EXPECT_EQ(conditions, list("!s*", WordIterator::kNoMerge));
  EXPECT_TRUE(list("!s*", WordIterator::kSkipConditions | WordIterator::kNoMerge).empty());
}

TEST_F(WordIteratorTest, SynonymsFollowTheTermOnce) {
  SynonymThesaurus thesaurus;
  lx::setEngineUserThesaurus(&thesaurus);
  // The term's own keys come first, then the expansion's. "cart" is offered by both but appears
  // once, with its 5 hits not doubled.
  std::vector<Entry> expected = {{"car", 9, 3, 0xFFFFFFFFu}, {"cart", 5, 1, 0xFFFFFFFFu}, {"auto", 1, 1, 0xFFFFFFFFu}};
  EXPECT_EQ(expected, list("car*&", WordIterator::kOnce | WordIterator::kUserThesaurus));
  ASSERT_EQ(1u, thesaurus.asked.size());
  EXPECT_EQ("car*", thesaurus.asked[0]);
  // Without the thesaurus flag only the term's own keys.
  std::vector<Entry> own = {{"car", 9, 3, 0xFFFFFFFFu}, {"cart", 5, 1, 0xFFFFFFFFu}};
  // The synonym mark keeps kOnce in force, so variants merge here, unlike in the plain "car*"
  // listing.
  EXPECT_EQ(own, list("car*&", WordIterator::kOnce));
}

}  // namespace
