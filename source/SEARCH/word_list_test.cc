#include "SEARCH/word_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "API/lxh_word_list_api.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "IO/key_file.h"
#include "OBJECTS/engine_dirs.h"
#include "SEARCH/search_term.h"
#include "support/temp_dir.h"

namespace {

// An index whose key file holds the words written here, each with a count;
// "apple" also in two fields, and file-condition words before them all.
class WordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setPrivateDirectory(work.path().c_str());
    lx::indexLibrary().clear();
    dir = work.file("ix");
    IndexMaker maker(nullptr);
    maker.addToLibrary = 0;
    ASSERT_EQ(maker.make(dir.c_str(), "Docs", false), 0);
    TextDB db;
    ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
    const std::vector<std::string> plain = {"apple", "banana", "cherry", "date", "elder", "fig", "grape"};
    int32_t n = 2;
    for (const auto& w : plain) {
      add(db, w, n);
      counts[w] += n;
      words.push_back(w);
      n += 3;
    }
    for (int32_t field : {1, 2}) {
      XString key(64);
      makeFieldWord(key, "apple", field);
      add(db, key.text(), 10 * field);
      counts["apple"] += 10 * field;
    }
    for (const char* condition : {"!dt20240101", "!sz12", "!xpdf"}) add(db, condition, 1);
    db.close(ixfAllFiles);
  }
  void TearDown() override { lx::setPrivateDirectory(nullptr); }

  void add(TextDB& db, const std::string& word, int32_t count) {
    WordInfo info;
    info.position = 1;
    info.citeCount = static_cast<uint32_t>(count);
    info.docIdCount = 1;
    uint8_t bytes[12];
    info.encode(bytes);
    ASSERT_EQ(db.keyFile().addWithInfo(kkWord, word.c_str(), bytes, nullptr), 0);
  }

  // The words and counts listed for cursor and range, through the exports.
  std::vector<std::pair<std::string, int32_t>> list(const char* cursor, int32_t range) {
    lxhWLB_ListWords(handle, cursor, range);
    std::vector<std::pair<std::string, int32_t>> out;
    for (int16_t i = 0; i < lxhWLB_GetCount(handle); ++i) {
      char word[64];
      int32_t count = -1;
      lxhWLB_GetWord(handle, i, word, sizeof word, &count);
      out.push_back({word, count});
    }
    return out;
  }
  // words[from, to) with their counts.
  std::vector<std::pair<std::string, int32_t>> slice(size_t from, size_t to) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (size_t i = from; i < to && i < words.size(); ++i) out.push_back({words[i], counts[words[i]]});
    return out;
  }

  lxtest::TempDir work;
  std::string dir;
  std::vector<std::string> words;  // the plain words, in key order
  std::map<std::string, int32_t> counts;
  lxhWordListHandle handle = nullptr;
};

TEST_F(WordListTest, AroundTheCursorWithFieldCountsSummed) {
  handle = lxhWLB_Alloc();
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(lxhWLB_OpenIndex(handle, dir.c_str()), 0);
  // range 1: one word ahead, the cursor word, three behind.
  EXPECT_EQ(list("cherry", 1), slice(1, 6));
  // A cursor between words stands where it would be.
  EXPECT_EQ(list("cz", 1), slice(2, 7));
  // The word with its field-qualified forms is listed once.
  const auto first = list("apple", 0);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], (std::pair<std::string, int32_t>{"apple", 2 + 10 + 20}));
  EXPECT_NE(lxhWLB_CloseIndex(handle), 0u);
  lxhWLB_Free(handle);
}

TEST_F(WordListTest, AtTheEndsOfTheKeys) {
  handle = lxhWLB_Alloc();
  ASSERT_EQ(lxhWLB_OpenIndex(handle, dir.c_str()), 0);
  for (const char* cursor : {"", "a", "!", "apple"}) {
    for (int32_t range : {0, 1, 4}) {
      const auto got = list(cursor, range);
      // From the first real word on: never a file-condition word.
      ASSERT_FALSE(got.empty()) << cursor << " " << range;
      EXPECT_EQ(got, slice(0, got.size())) << cursor << " " << range;
      EXPECT_GE(got.size(), std::min<size_t>(words.size(), range + 3)) << cursor << " " << range;
    }
  }
  // After the last word: the range words ahead of it, then the end of the keys.
  EXPECT_EQ(list("zzz", 2), slice(words.size() - 2, words.size()));
  EXPECT_EQ(list("grape", 1), slice(words.size() - 2, words.size()));

  // Past the end of the list: an empty word and count 0.
  list("cherry", 1);
  char word[16] = "x";
  int32_t count = -1;
  lxhWLB_GetWord(handle, lxhWLB_GetCount(handle), word, sizeof word, &count);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(count, 0);
  // A short buffer gets the word cut.
  lxhWLB_GetWord(handle, 0, word, 4, &count);
  EXPECT_EQ(std::string(word), words[1].substr(0, 3));
  lxhWLB_Free(handle);
}

TEST_F(WordListTest, BadHandlesAndAnIndexThatDoesNotOpen) {
  int dummy = 0;
  WordList* freed = static_cast<WordList*>(lxhWLB_Alloc());
  lxhWLB_Free(freed);
  for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&dummy), static_cast<void*>(freed)}) {
    EXPECT_EQ(lxhWLB_GetCount(bad), -1);
    EXPECT_EQ(lxhWLB_OpenIndex(bad, dir.c_str()), -1);
    EXPECT_EQ(lxhWLB_CloseIndex(bad), 0u);
    lxhWLB_ListWords(bad, "apple", 2);
    char word[8] = "keep";
    int32_t count = 7;
    lxhWLB_GetWord(bad, 0, word, sizeof word, &count);
    EXPECT_STREQ(word, "keep");
    EXPECT_EQ(count, 7);
    lxhWLB_Free(bad);
  }
  EXPECT_EQ(_lxhWLB_GetCount(nullptr), -1);

  handle = lxhWLB_Alloc();
  EXPECT_EQ(lxhWLB_OpenIndex(handle, work.file("none").c_str()), -1);
  EXPECT_TRUE(list("apple", 2).empty());
  EXPECT_EQ(lxhWLB_GetCount(handle), 0);
  lxhWLB_Free(handle);
}

}  // namespace
