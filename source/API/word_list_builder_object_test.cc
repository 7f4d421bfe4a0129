/*
 * Compares the automation object with the plain word-list exports it is built on. A small index is
 * listed once directly and once through dispatch calls, and words, counts and the total must
 * agree. Positions outside the list and a failed open are tried afterwards on the same object, so
 * the order of the steps matters.
 */
#include "API/word_list_builder_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "API/lxh_word_list_api.h"
#include "tests/support/dispatch_client.h"
#include "tests/support/engine_index.h"

namespace {

using lxtest::DispatchClient;

struct Listed {
  std::string word;
  int32_t count;
};

// The list straight from the word-list exports.
std::vector<Listed> listDirectly(const std::string& index, const char* cursor, int32_t range) {
  lxhWordListHandle h = lxhWLB_Alloc();
  EXPECT_EQ(lxhWLB_OpenIndex(h, index.c_str()), 0);
  lxhWLB_ListWords(h, cursor, range);
  std::vector<Listed> out;
  for (int16_t i = 0; i < lxhWLB_GetCount(h); ++i) {
    char word[256];
    int32_t n = 0;
    lxhWLB_GetWord(h, i, word, sizeof word, &n);
    out.push_back({word, n});
  }
  lxhWLB_Free(h);
  return out;
}

TEST(WordListBuilderObject, ListsTheWordsAroundTheCursor) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  // "banana" stands in both files and the other words in one, so the document counts are not all
  // alike.
  ASSERT_EQ(engine.make("Words", {{"a.txt", "apple banana cherry damson"}, {"b.txt", "banana elder fig"}}), 0);
  const std::vector<Listed> expected = listDirectly(engine.folder(), "cherry", 2);
  // An empty list would let the comparison loop below pass without comparing anything.
  ASSERT_FALSE(expected.empty());

  DispatchClient words(lx::newWordListBuilderObject());
  ASSERT_TRUE(words);
  EXPECT_EQ(words.number("Count"), 0);
  EXPECT_EQ(words.number("OpenIndex", {lx::variantOfText(engine.folder().c_str())}), 0);
  const int32_t n = words.number("ListWords", {lx::variantOfText("cherry"), lx::variantOfI2(2)});
  EXPECT_EQ(n, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(words.number("Count"), n);
  // The word is asked for before its count at each position, so the count is answered from the
  // object's cache.
  for (int16_t i = 0; i < n; ++i) {
    EXPECT_EQ(words.text("GetNthWord", {lx::variantOfI2(i)}), expected[i].word) << i;
    EXPECT_EQ(words.number("GetNthWordCount", {lx::variantOfI2(i)}), expected[i].count) << i;
  }
  // The cache follows the position asked for, both ways.
  EXPECT_EQ(words.text("GetNthWord", {lx::variantOfI2(0)}), expected[0].word);
  EXPECT_EQ(words.number("GetNthWordCount", {lx::variantOfI2(0)}), expected[0].count);

  // n is the first position past the end, as positions run from 0 to n - 1.
  for (int16_t outside : {static_cast<int16_t>(n), static_cast<int16_t>(-1), static_cast<int16_t>(n + 5)}) {
    EXPECT_EQ(words.text("GetNthWord", {lx::variantOfI2(outside)}), "(none)") << outside;
    EXPECT_EQ(words.number("GetNthWordCount", {lx::variantOfI2(outside)}), 0) << outside;
  }

  // A failed open keeps the last list.
  EXPECT_NE(words.number("OpenIndex", {lx::variantOfText(engine.privateFile("nothing").c_str())}), 0);
  // openIndex leaves the stored count alone, so the number from ListWords still shows after the
  // failure.
  EXPECT_EQ(words.number("Count"), n);
  words.call("CloseIndex");
}

}  // namespace
