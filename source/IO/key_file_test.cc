/*
 * Exercises the key file and the pattern search on top of it against real files in a temporary
 * directory. The first tests drive KeyFile directly: kinds kept apart, walks in both directions,
 * retired keys, replaced values, refused input and reopening. The later ones run KeySearch over
 * the same fixture file and compare the keys it yields with fixed lists or with what WordMatcher
 * accepts. Walks and finds share the one cursor inside keys_, so a test that checks the current
 * key must do so before anything else moves it.
 */
#include "IO/key_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "IO/key_search.h"
#include "OBJECTS/abort_checker.h"
#include "SEARCH/word_matcher.h"
#include "tests/support/captured_messages.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives each test its own newly created key file, with helpers that turn cursor walks into vectors
// which can be compared whole.
class KeyFileTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may take an open file for
  // granted.
  void SetUp() override {
    path_ = dir_.file("INDEX_K.IX");
    ASSERT_EQ(keys_.create(path_.c_str(), 512), 0);
  }
  std::string text() {
    XString t;
    keys_.getKeyText(t);
    return t.text();
  }
  // The texts of a kind's live keys, by findFirst and findNext.
  std::vector<std::string> walk(int32_t kind) {
    std::vector<std::string> out;
    // findFirst returns the key's value, not a status, so the end test is against -1; a live key
    // cannot have that value, because it is the signed form of kRetired.
    if (keys_.findFirst(kind) == -1) return out;
    do out.push_back(text());
    while (keys_.findNext(kind) == 0);
    return out;
  }
  // Values count up from 100 in the order given, not in key order, and later tests rely on these
  // numbers. The ASSERT leaves only this helper when it fails, not the calling test.
  void addWords(const std::vector<std::string>& words) {
    uint32_t v = 100;
    for (const auto& w : words) ASSERT_EQ(keys_.add(kkWord, w.c_str(), v++), 0);
  }

  // Members are destroyed in reverse order, so keys_ goes before the directory that holds its
  // file.
  lxtest::TempDir dir_;
  std::string path_;
  KeyFile keys_;
};

TEST_F(KeyFileTest, KindsAreKeptApartByFindAndWalks) {
  ASSERT_EQ(keys_.add(kkFolder, "/docs", 1), 0);
  ASSERT_EQ(keys_.add(kkFolder, "/mail", 2), 0);
  ASSERT_EQ(keys_.add(kkDocName, "1:a.txt", 7), 0);
  addWords({"apple", "banana", "zebra"});
  EXPECT_EQ(walk(kkWord), (std::vector<std::string>{"apple", "banana", "zebra"}));
  EXPECT_EQ(walk(kkDocName), (std::vector<std::string>{"1:a.txt"}));
  EXPECT_EQ(walk(kkFolder), (std::vector<std::string>{"/docs", "/mail"}));
  EXPECT_EQ(keys_.getKeyCount(kkWord), 3);
  EXPECT_EQ(keys_.getKeyCount(kkDocName), 1);
  EXPECT_EQ(keys_.getKeyCount(kkFolder), 2);

  // The same text under another kind is another key.
  EXPECT_EQ(keys_.find(kkDocName, "apple"), -1);
  EXPECT_EQ(keys_.find(kkWord, "apple"), 0);
  EXPECT_EQ(keys_.getValue(), 100u);

  // Walking back from the first word stops at the change of kind.
  ASSERT_EQ(keys_.find(kkWord, "apple"), 0);
  // The key before "apple" is the document name "1:a.txt", whose kind byte is '2' rather than '3'.
  EXPECT_EQ(keys_.findPrev(kkWord), -1);
  ASSERT_EQ(keys_.find(kkDocName, "1:a.txt"), 0);
  // The next key after the only document name is the word "apple", so the step succeeds in the
  // file but reports a change of kind.
  EXPECT_EQ(keys_.findNext(kkDocName), -1);
  ASSERT_EQ(keys_.find(kkWord, "zebra"), 0);
  EXPECT_EQ(keys_.findNext(kkWord), -1);  // onto the high sentinel
  EXPECT_EQ(keys_.currentKind(), -1);
  // The failed step still moved the cursor onto the sentinel, so one step back lands on "zebra"
  // again, not on "banana".
  EXPECT_EQ(keys_.findPrev(kkWord), 0);
  EXPECT_EQ(text(), "zebra");
  EXPECT_EQ(keys_.findPrev(kkWord), 0);
  EXPECT_EQ(text(), "banana");
}

TEST_F(KeyFileTest, WalksOfEachKindSpanLeavesFilledByRunsOfWords) {
  // As an index grows: each batch adds its document names, then its words
  // in ascending order among the words of the batches before; the retired
  // names stay in the file.
  std::set<std::string> words, names, retired;
  uint32_t n = 1;
  for (int batch = 0; batch < 6; ++batch) {
    std::set<std::string> run;
    for (int i = 0; i < 2500; ++i) {
      // 7919 shares no factor with 100000, so the 2500 numbers of a batch are all different. Batch
      // 1 starts with 104729 % 100000, which gives "w4729".
      std::string w = "w" + std::to_string((i * 7919 + batch * 104729) % 100000);
      // Words from earlier batches are kept only for every third i, so a run can mix new keys with
      // replaced ones. The set sorts as text, putting "w10" before "w9", which is the order of the
      // keys in the file.
      if (words.count(w) == 0 || i % 3 == 0) run.insert(w);
    }
    for (int d = 0; d < 40; ++d) {
      std::string name = std::to_string(batch) + ":/docs/file" + std::to_string(d) + ".txt";
      ASSERT_EQ(keys_.add(kkDocName, name.c_str(), n++), 0);
      names.insert(name);
    }
    for (const auto& w : run) ASSERT_EQ(keys_.add(kkWord, w.c_str(), n++), 0);
    words.insert(run.begin(), run.end());
    std::string gone = std::to_string(batch) + ":/docs/file7.txt";
    // Adding an existing name with kRetired replaces its value and keeps the key. Over six batches
    // this retires 6 of the 240 names and leaves 234 live.
    ASSERT_EQ(keys_.add(kkDocName, gone.c_str(), KeyFile::kRetired), 0);
    retired.insert(gone);
  }
  ASSERT_EQ(keys_.add(kkFolder, "/docs", 1), 0);
  // Makes sure that the data really fills many leaves; on a few pages the walks below would prove
  // little about crossing from leaf to leaf.
  EXPECT_GT(keys_.leafPageCount(), 20u);
  std::vector<std::string> live;
  for (const auto& name : names)
    if (retired.count(name) == 0) live.push_back(name);
  EXPECT_EQ(walk(kkWord), std::vector<std::string>(words.begin(), words.end()));
  EXPECT_EQ(walk(kkDocName), live);
  EXPECT_EQ(walk(kkFolder), std::vector<std::string>{"/docs"});
  keys_.close();
  ASSERT_EQ(keys_.open(path_.c_str(), 1), 0);
  // The same walks are repeated after the reopen, so the order must come from the file and not
  // from pages still held in memory.
  EXPECT_EQ(walk(kkWord), std::vector<std::string>(words.begin(), words.end()));
  EXPECT_EQ(walk(kkDocName), live);
  for (const auto& w : words) ASSERT_EQ(keys_.find(kkWord, w.c_str()), 0) << w;
  // From the last word back to the first, then no further.
  ASSERT_EQ(keys_.find(kkWord, words.rbegin()->c_str()), 0);
  // Starts at 1 because the cursor already stands on the last word. The loop ends when findPrev
  // steps from the first word onto a document name.
  size_t back = 1;
  while (keys_.findPrev(kkWord) == 0) ++back;
  EXPECT_EQ(back, words.size());
}

TEST_F(KeyFileTest, FindOfMissingWordLeavesCursorNearby) {
  addWords({"apple", "banana"});
  // "avocado" falls between the two words, so the seek stops on "apple". That is already a word,
  // and find does not step forward.
  EXPECT_EQ(keys_.find(kkWord, "avocado"), -1);
  EXPECT_EQ(text(), "apple");  // greatest smaller word
  ASSERT_EQ(keys_.add(kkDocName, "doc", 1), 0);
  // Here the seek stops before all the words, on the document name "doc", and find's step forward
  // brings the cursor to "apple".
  EXPECT_EQ(keys_.find(kkWord, "aardvark"), -1);
  EXPECT_EQ(text(), "apple");  // no smaller word: the kind's first key
}

TEST_F(KeyFileTest, EmptyKindsAndClosedFile) {
  EXPECT_EQ(keys_.findFirst(kkFolder), -1);
  addWords({"word"});
  ASSERT_EQ(keys_.add(kkDocName, "doc", 1), 0);
  // With no folder stored, the step forward from the seek reaches "doc", and the kind check turns
  // that into -1.
  EXPECT_EQ(keys_.findFirst(kkFolder), -1);
  KeyFile closed;
  // A KeyFile that was never opened answers -1 from the isOpen test, before any seek.
  EXPECT_EQ(closed.find(kkWord, "word"), -1);
  EXPECT_EQ(closed.findFirst(kkWord), -1);
}

TEST_F(KeyFileTest, RetiredKeysAreSkippedButFound) {
  addWords({"alpha", "beta", "gamma", "delta"});
  uint32_t old = 0;
  ASSERT_EQ(keys_.add(kkWord, "alpha", KeyFile::kRetired, &old), 0);
  ASSERT_EQ(keys_.add(kkWord, "delta", KeyFile::kRetired, &old), 0);
  EXPECT_EQ(walk(kkWord), (std::vector<std::string>{"beta", "gamma"}));
  EXPECT_EQ(keys_.find(kkWord, "alpha"), 0);
  EXPECT_EQ(keys_.getValue(), KeyFile::kRetired);
  ASSERT_EQ(keys_.find(kkWord, "gamma"), 0);
  // Key order is alpha, beta, delta, gamma, so this step passes over the retired "delta".
  EXPECT_EQ(keys_.findPrev(kkWord), 0);
  EXPECT_EQ(text(), "beta");
  EXPECT_EQ(keys_.findPrev(kkWord), -1);  // alpha is retired, then the kind changes
  // Retiring two keys does not lower the count, which covers every stored word, live or retired.
  EXPECT_EQ(keys_.getKeyCount(kkWord), 4);
}

TEST_F(KeyFileTest, AddReportsOldValueAndKeepsCount) {
  uint32_t old = 12345;
  ASSERT_EQ(keys_.add(kkDocName, "1:x.doc", 5, &old), 0);
  EXPECT_EQ(old, 12345u);  // untouched for a new key
  ASSERT_EQ(keys_.add(kkDocName, "1:x.doc", 9, &old), 0);
  EXPECT_EQ(old, 5u);
  EXPECT_TRUE(keys_.lastKeyExisted());
  EXPECT_EQ(keys_.getKeyCount(kkDocName), 1);

  WordInfo w{400, 7, 3};
  uint8_t info[12];
  // The bytes are little-endian: position 400 is 0x190 and is written as 90 01 00 00.
  w.encode(info);
  uint8_t oldInfo[12] = {};
  ASSERT_EQ(keys_.addWithInfo(kkWord, "cat", info, oldInfo), 0);
  WordInfo w2{800, 9, 4};
  w2.encode(info);
  ASSERT_EQ(keys_.addWithInfo(kkWord, "cat", info, oldInfo), 0);
  EXPECT_EQ(WordInfo::decode(oldInfo).position, 400u);
  EXPECT_EQ(WordInfo::decode(oldInfo).docIdCount, 3u);
  ASSERT_EQ(keys_.find(kkWord, "cat"), 0);
  // addWithInfo replaces the info as it is, so the count is 9. Adding the old 7 to make 16 is done
  // only by addWordList.
  EXPECT_EQ(WordInfo::decode(keys_.getInfo()).citeCount, 9u);
}

TEST_F(KeyFileTest, EmptyTextIsRefusedWithMessage) {
  lxtest::CapturedMessages messages;
  EXPECT_EQ(keys_.add(kkWord, "", 17), -1);
  EXPECT_TRUE(messages.contains("ERROR KeyFile::insert null key: len 0 val 17"));
  EXPECT_EQ(keys_.getKeyCount(kkWord), 0);
  // Nothing was stored, not even a key made of the kind byte alone.
  EXPECT_EQ(keys_.findFirst(kkWord), -1);
}

TEST_F(KeyFileTest, KeysSurviveReopen) {
  addWords({"one", "two"});
  keys_.close();
  ASSERT_EQ(keys_.open(path_.c_str(), kOpenRead), 0);
  EXPECT_EQ(walk(kkWord), (std::vector<std::string>{"one", "two"}));
  EXPECT_STREQ(keys_.fileName(), path_.c_str());
}

// --- KeySearch --------------------------------------------------------------

std::vector<std::string> searchAll(KeySearch& s, const char* pattern, std::vector<int32_t>* values = nullptr) {
  std::vector<std::string> out;
  for (int32_t v = s.findFirst(pattern); v != -1; v = s.findNext()) {
    out.push_back(s.keyText().text());
    if (values) values->push_back(v);
  }
  return out;
}

TEST_F(KeyFileTest, KeySearchMatchesEachKeyOnce) {
  ASSERT_EQ(keys_.add(kkDocName, "apple.txt", 1), 0);
  addWords({"ape", "app", "apple", "apples", "apply", "apq", "banana", "10", "15", "200", "9"});
  WordMatcher sMatcher;
  KeySearch s(&keys_, nullptr, kkWord, sMatcher);
  struct Case {
    const char* pattern;
    std::vector<std::string> keys;
  };
  // In "a?p" the '?' stands for exactly one character, which leaves out "ape" and "apq". For
  // "10~~20" the expected "200" shows that bounds are compared as text, not as numbers, and that a
  // key beginning with the upper bound still counts; "9" sorts after it.
  const Case cases[] = {
      {"apple", {"apple"}},
      {"app*", {"app", "apple", "apples", "apply"}},
      {"*ple*", {"apple", "apples"}},
      {"a?p", {"app"}},
      {"10~~20", {"10", "15", "200"}},
      {"cherry", {}},
      {"zzz*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(searchAll(s, c.pattern), c.keys) << c.pattern;

  std::vector<int32_t> values;
  searchAll(s, "apple", &values);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(s.findNext(), -1);  // latched
  EXPECT_EQ(s.findNext(), -1);
  ASSERT_EQ(keys_.find(kkWord, "apple"), 0);
  // "apple" is the third word added, so both sides are 102.
  EXPECT_EQ(static_cast<uint32_t>(values[0]), keys_.getValue());

  WordMatcher docsMatcher;
  KeySearch docs(&keys_, nullptr, kkDocName, docsMatcher);
  // Several words also start with "app", but a search bound to document names must not return
  // them.
  EXPECT_EQ(searchAll(docs, "app*"), (std::vector<std::string>{"apple.txt"}));
}

TEST_F(KeyFileTest, KeySearchStopsAtChangeOfKind) {
  // Folders sort before document names, document names before words: a
  // document-name search for "*" ends at the first word and never yields it.
  ASSERT_EQ(keys_.add(kkFolder, "/f", 3), 0);
  ASSERT_EQ(keys_.add(kkDocName, "a", 1), 0);
  ASSERT_EQ(keys_.add(kkDocName, "b", 2), 0);
  addWords({"a", "b"});
  WordMatcher docsMatcher;
  KeySearch docs(&keys_, nullptr, kkDocName, docsMatcher);
  // The words have the same texts as the document names, so running on into the next kind would
  // show up as a second "a" and "b".
  EXPECT_EQ(searchAll(docs, "*"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(docs.findNext(), -1);
  WordMatcher foldersMatcher;
  KeySearch folders(&keys_, nullptr, kkFolder, foldersMatcher);
  EXPECT_EQ(searchAll(folders, "*"), (std::vector<std::string>{"/f"}));
  // No key of the kind at all: the search ends without reading another kind.
  KeyFile other;
  ASSERT_EQ(other.create(dir_.file("K2").c_str(), 512), 0);
  ASSERT_EQ(other.add(kkWord, "word", 5), 0);
  WordMatcher noneMatcher;
  KeySearch none(&other, nullptr, kkDocName, noneMatcher);
  EXPECT_EQ(none.findFirst("*"), -1);
  EXPECT_EQ(none.findNext(), -1);
  WordMatcher noFileMatcher;
  // A search without a key file finds nothing and must not touch the null pointer.
  KeySearch noFile(nullptr, nullptr, kkWord, noFileMatcher);
  EXPECT_EQ(noFile.findFirst("a"), -1);
}

TEST_F(KeyFileTest, KeySearchSkipsRetiredKeys) {
  addWords({"cab", "cat", "cow"});
  ASSERT_EQ(keys_.add(kkWord, "cab", KeyFile::kRetired), 0);
  WordMatcher sMatcher;
  KeySearch s(&keys_, nullptr, kkWord, sMatcher);
  EXPECT_EQ(searchAll(s, "c*"), (std::vector<std::string>{"cat", "cow"}));
  // Even the exact text yields nothing here, although KeyFile::find would still report the retired
  // key.
  EXPECT_EQ(searchAll(s, "cab"), (std::vector<std::string>{}));
}

// Each key a search hands out, in key order, is each live key of the kind
// that the term's matcher accepts: leading texts with a closing '*' (taken
// by their prefix), field-qualified keys, keys that sort just before or
// after the range, file-condition words, and terms that are no plain
// prefix.
TEST_F(KeyFileTest, KeySearchFindsWhatTheMatcherAccepts) {
  // Literals are split after \x04 and \xff because a hex escape takes in every hex digit that
  // follows, so "\x041f" would be a single escape. The keys ending in \xff matter since a prefix
  // with that last byte has no upper limit that could be formed by raising the byte.
  const std::vector<std::string> words = {"co",
                                          "cop",
                                          "copx",
                                          "copy",
                                          "copy\x04"
                                          "1f",
                                          "copy-right",
                                          "copying",
                                          "copyright",
                                          "copyright\x04"
                                          "2",
                                          "copz",
                                          "cp",
                                          "!copy",
                                          "!copyright",
                                          "ab\xff",
                                          "ab\xff"
                                          "c",
                                          "ab\xff\xff",
                                          "ac",
                                          " ",
                                          "  x",
                                          "z"};
  addWords(words);
  // Sorts among the "copy" words and fits "copy*", but being retired it must be missing from both
  // the expected and the found keys.
  ASSERT_EQ(keys_.add(kkWord, "copyleft", KeyFile::kRetired), 0);
  ASSERT_EQ(keys_.add(kkDocName, "copy.txt", 1), 0);
  const char* patterns[] = {"copy*",
                            "cop*",
                            "c*",
                            "copy\x04"
                            "1f*",
                            "copyr*",
                            "copyright*",
                            "!copy*",
                            "!*",
                            "ab\xff*",
                            "ab*",
                            " *",
                            "copy?*",
                            "cop*ing",
                            "copy",
                            "zz*",
                            "copy*\x04"
                            "2"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    WordMatcher matcher;
    matcher.setPattern(pattern);
    std::vector<std::string> want;
    // The expected keys come from testing every live word, with no use of prefixes. The walk
    // completes before the search starts, because both use the cursor of keys_.
    for (const std::string& w : walk(kkWord))
      if (matcher.matches(w.c_str())) want.push_back(w);
    WordMatcher sMatcher;
    KeySearch s(&keys_, nullptr, kkWord, sMatcher);
    EXPECT_EQ(searchAll(s, pattern), want);
  }
}

// Asks for a stop on every call, whatever argument it is given.
int stopAlways(void*) { return 1; }

TEST_F(KeyFileTest, KeySearchAbortEndsAtOnce) {
  addWords({"cab", "cat", "cow"});
  AbortChecker stop(&stopAlways, nullptr, 0);
  WordMatcher sMatcher;
  KeySearch s(&keys_, &stop, kkWord, sMatcher);
  // The key read just before the abort matched: its value, then no more.
  EXPECT_EQ(s.findFirst("c*"), 100);
  EXPECT_EQ(s.findNext(), -1);
  AbortChecker stop2(&stopAlways, nullptr, 0);
  WordMatcher tMatcher;
  KeySearch t(&keys_, &stop2, kkWord, tMatcher);
  // The search starts on "cat", which does not match; the abort comes
  // before "cow" is read, so nothing is found and nothing follows.
  EXPECT_EQ(t.findFirst("co*"), -1);
  EXPECT_EQ(t.findNext(), -1);
}

}  // namespace
