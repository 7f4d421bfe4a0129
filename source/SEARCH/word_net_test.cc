/*
 * Checks WordNet lookups and expansion on two kinds of database. One fixture opens the installed
 * database and compares results with lines that the helpers find by plain scans and split on their
 * own, so that bisection and parsing are held against something independent. The other writes
 * small data and index files into a temporary folder to reach stale offsets, a missing index, the
 * environment folder and the key file index. A last test feeds lines straight to the index line
 * parser.
 */
#include "SEARCH/word_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "IO/key_file.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/word_net_index.h"
#include "support/temp_dir.h"

namespace {

const char* kDebianFolder = "/usr/share/wordnet";

std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// The line of a database index file for lemma, found by reading every line.
std::string indexLine(const char* file, const std::string& lemma) {
  std::ifstream in(std::string(kDebianFolder) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    // rfind from position 0 tests for a prefix; the added blank keeps "car" from matching a longer
    // lemma such as "cart".
    if (line.rfind(lemma + " ", 0) == 0) return line;
  }
  return "";
}

// The synset offsets of an index line: the last sense_cnt tokens.
std::vector<uint32_t> offsetsOf(const std::string& line) {
  const std::vector<std::string> t = split(line);
  const size_t pointers = std::stoul(t[3]);
  const size_t senses = std::stoul(t[4 + pointers]);
  std::vector<uint32_t> out;
  // Counting back from the end makes tagsense_cnt irrelevant: "car n 5 6 @ ~ #m #p %p - 5 2" and
  // its five offsets are 17 tokens, so reading starts at token 12, behind the 2.
  for (size_t i = t.size() - senses; i < t.size(); ++i) out.push_back(std::stoul(t[i]));
  return out;
}

// The tokens of the data line at offset.
std::vector<std::string> dataTokens(const char* file, uint32_t offset) {
  std::ifstream in(std::string(kDebianFolder) + "/" + file);
  in.seekg(offset);
  std::string line;
  std::getline(in, line);
  // The gloss is cut off before splitting, so its words cannot be taken for fields; without a bar
  // the whole line stays.
  return split(line.substr(0, line.find('|')));
}

std::vector<std::string> dataWords(const char* file, uint32_t offset) {
  const std::vector<std::string> t = dataTokens(file, offset);
  // w_cnt is hexadecimal, so "0a" means ten words. A word takes two tokens, itself and its lex_id,
  // from token 4 on.
  const size_t n = std::stoul(t[3], nullptr, 16);
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) {
    std::string w = t[4 + 2 * i];
    for (char& c : w) c = c == '_' ? ' ' : c;
    out.push_back(w);
  }
  return out;
}

size_t dataPointerCount(const char* file, uint32_t offset) {
  const std::vector<std::string> t = dataTokens(file, offset);
  const size_t n = std::stoul(t[3], nullptr, 16);
  // p_cnt is decimal and stands right after the words: with "05 n 02 cat 0 true_cat 0 001" behind
  // the offset, n is 2 and the count is token 8.
  return std::stoul(t[4 + 2 * n]);
}

std::vector<std::string> wordsOf(const StringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.at(i));
  return out;
}

struct Group {
  std::vector<std::string> words;
  std::string symbol;
  char partOfSpeech;
};

// Runs findRelated without an abort checker and copies the groups out, as the list ends with this
// call. With related 0 the tests expect the word's own synsets, with 1 also those their pointers
// lead to.
std::vector<Group> groupsOf(WordNet& wn, const char* word, int related) {
  ExpansionWordSet list;
  wn.findRelated(word, list, nullptr, related);
  std::vector<Group> out;
  for (int32_t g = 0; g < list.groupCount(); ++g) {
    RelatedWordGroup& group = list.group(g);
    out.push_back({wordsOf(group.words), group.relationSymbol, group.partOfSpeech});
  }
  return out;
}

class WordNetDebian : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a machine without the database
  // reports failures rather than skipped tests.
  void SetUp() override {
    ASSERT_TRUE(PathName("/usr/share/wordnet/data.noun").exists())
        << "the database of Debian's wordnet-base is missing (scripts/install-deps.sh)";
    ASSERT_EQ(wn.open(kDebianFolder), 0);
    ASSERT_TRUE(wn.isOpen());
  }
  WordNet wn;
};

TEST_F(WordNetDebian, CarHasTheSynsetsOfItsIndexLine) {
  const std::vector<uint32_t> offsets = offsetsOf(indexLine("index.noun", "car"));
  ASSERT_FALSE(offsets.empty());
  std::vector<WordNetLookupEntry> entries;
  ASSERT_EQ(wn.lookupSynsets("car", entries, nullptr), 0);
  ASSERT_EQ(entries.size(), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(entries[i].offset, offsets[i]);
    EXPECT_EQ(entries[i].partOfSpeech, 'n');
    EXPECT_STREQ(entries[i].relation->symbol, "sy");
    EXPECT_EQ(wordsOf(entries[i].words), dataWords("data.noun", offsets[i]));
    EXPECT_EQ(entries[i].pointers.size(), dataPointerCount("data.noun", offsets[i]));
  }
  EXPECT_EQ(wordsOf(entries[0].words)[1], "auto");
  EXPECT_EQ(entries[0].description.rfind("car, auto, automobile: a motor vehicle", 0), 0u);
}

TEST_F(WordNetDebian, RelatedSynsetsFollowEachSense) {
  const std::vector<uint32_t> offsets = offsetsOf(indexLine("index.noun", "car"));
  const std::vector<Group> plain = groupsOf(wn, "car", 0);
  ASSERT_EQ(plain.size(), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(plain[i].words, dataWords("data.noun", offsets[i]));
    EXPECT_EQ(plain[i].symbol, "sy");
    EXPECT_EQ(plain[i].partOfSpeech, 'n');
  }
  const std::vector<Group> related = groupsOf(wn, "car", 1);
  size_t expected = 0;
  // A sense gives one group for itself and one per pointer: two senses with 3 and 2 pointers would
  // give 4 + 3 = 7 groups.
  for (uint32_t o : offsets) expected += 1 + dataPointerCount("data.noun", o);
  ASSERT_EQ(related.size(), expected);
  // The first sense, then one group per pointer of it.
  EXPECT_EQ(related[0].words, plain[0].words);
  const size_t second = 1 + dataPointerCount("data.noun", offsets[0]);
  EXPECT_EQ(related[second].words, plain[1].words);
  EXPECT_NE(related[1].symbol, "sy");
}

TEST_F(WordNetDebian, TwoWordsAndSingleSenseWords) {
  const std::vector<uint32_t> offsets = offsetsOf(indexLine("index.noun", "motor_vehicle"));
  ASSERT_EQ(offsets.size(), 1u);
  // The caller's blank has to become the underscore of the lemma for the index line to be found.
  const std::vector<Group> groups = groupsOf(wn, "motor vehicle", 0);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].words, dataWords("data.noun", offsets[0]));
  EXPECT_EQ(groups[0].words[0], "motor vehicle");
  for (const auto& w : groups[0].words) EXPECT_EQ(w.find("software"), std::string::npos);
}

TEST_F(WordNetDebian, AMarkedTermLooksUpItsOwnWord) {
  // The search hands its terms over with their marks; the text index finds
  // the word they carry.
  std::vector<std::vector<std::string>> expected;
  for (const Group& g : groupsOf(wn, "car", 0)) expected.push_back(g.words);
  // Without this, a lookup that finds nothing would compare equal for the marked terms too.
  ASSERT_FALSE(expected.empty());
  // Marks at the end, a mark inside the word, and capitals; each term must give the groups of
  // plain "car".
  for (const char* term : {"car~", "car:3", "car#", "ca%r", "CAR~"}) {
    std::vector<std::vector<std::string>> got;
    for (const Group& g : groupsOf(wn, term, 0)) got.push_back(g.words);
    EXPECT_EQ(got, expected) << term;
  }
  EXPECT_EQ(groupsOf(wn, "motor vehicle~", 0).size(), 1u);
}

TEST_F(WordNetDebian, AdjectiveMarkersAreCut) {
  // "outback" is a noun and an adjective; the adjective's synset stores it
  // with a marker.
  const std::vector<Group> groups = groupsOf(wn, "outback", 0);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].partOfSpeech, 'n');
  // The letter is the ss_type of the data line; 's' shares the adjective file with 'a'.
  EXPECT_EQ(groups[1].partOfSpeech, 's');
  std::vector<std::string> stored = dataWords("data.adj", offsetsOf(indexLine("index.adj", "outback"))[0]);
  // Shows that the file really holds the marker, so that the comparison below proves it was cut.
  ASSERT_EQ(stored[0], "outback(a)");
  stored[0] = "outback";
  EXPECT_EQ(groups[1].words, stored);
}

// The outermost lemmas are where a bisection with a wrong border would miss.
TEST_F(WordNetDebian, TheFirstAndLastLinesOfAnIndexAreFound) {
  std::ifstream in(std::string(kDebianFolder) + "/index.noun");
  std::string first, last;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  ", 0) == 0) continue;
    if (first.empty()) first = line;
    last = line;
  }
  for (const std::string& line : {first, last}) {
    const std::string lemma = line.substr(0, line.find(' '));
    std::vector<WordNetLookupEntry> entries;
    ASSERT_EQ(wn.lookupSynsets(lemma.c_str(), entries, nullptr), 0) << lemma;
    EXPECT_EQ(entries[0].offset, offsetsOf(line)[0]) << lemma;
  }
  std::vector<WordNetLookupEntry> none;
  EXPECT_EQ(wn.lookupSynsets("zzzzzzzz", none, nullptr), -1);
  // A key that begins like a licence line must not bring back synsets.
  EXPECT_EQ(wn.lookupSynsets("  1", none, nullptr), -1);
}

// Four threads share one WordNet and so its streams. A seek by one between another's seek and read
// would yield wrong words, which then differ from the results gathered beforehand.
TEST_F(WordNetDebian, ParallelSearchesGetWhatOneGets) {
  const char* words[] = {"car", "house", "run", "quick", "slowly", "motor vehicle"};
  std::map<std::string, std::vector<std::vector<std::string>>> serial;
  for (const char* w : words) {
    for (const Group& g : groupsOf(wn, w, 1)) serial[w].push_back(g.words);
  }
  std::vector<std::thread> threads;
  // One int per thread, checked after the join. A vector of bool would pack the flags together,
  // and writes to neighbours would race.
  std::vector<int> ok(4, 1);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (const char* w : words) {
          std::vector<std::vector<std::string>> got;
          for (const Group& g : groupsOf(wn, w, 1)) got.push_back(g.words);
          if (got != serial[w]) ok[t] = 0;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(4, 1));
}

// A small database in the layout with ".dat" and ".idx" names and index
// lines without the tagged-sense count. Synset bodies name other synsets as
// "{k}"; each line starts with its own offset.
class WordNetFixture : public ::testing::Test {
 protected:
  // Offsets here take eight digits, so the first pass, run with zeros, already has the final
  // layout, and the second puts in the offsets it measured. The licence line takes 39 bytes, so
  // the first synset starts with "00000039".
  std::vector<uint32_t> writeData(const char* name, const std::vector<std::string>& bodies) {
    std::vector<uint32_t> offsets;
    std::string text;
    for (int pass = 0; pass < 2; ++pass) {
      text = "  1 licence words before the synsets  \n";
      std::vector<uint32_t> at;
      // A copy, so that the marks are still there for the second pass.
      for (std::string body : bodies) {
        for (size_t k = 0; k < bodies.size(); ++k) {
          const std::string mark = "{" + std::to_string(k) + "}";
          char number[16];
          std::snprintf(number, sizeof number, "%08u", pass ? offsets[k] : 0u);
          for (size_t p; (p = body.find(mark)) != std::string::npos;) body.replace(p, mark.size(), number);
        }
        at.push_back(static_cast<uint32_t>(text.size()));
        char own[16];
        std::snprintf(own, sizeof own, "%08u ", at.back());
        text += own + body + "  \n";
      }
      offsets = at;
    }
    dir.write(name, text);
    return offsets;
  }
  // Sorts the lines, since the lookup bisects and could miss lemmas in a file out of order.
  void writeIndex(const char* name, std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& l : lines) text += l + "  \n";
    dir.write(name, text);
  }
  static std::string off(uint32_t o) {
    char b[16];
    std::snprintf(b, sizeof b, "%08u", o);
    return b;
  }
  lxtest::TempDir dir;
};

TEST_F(WordNetFixture, OldNamesFirstAndLastLinesPrefixesAndStaleOffsets) {
  const std::string longGloss(12000, 'g');
  const std::vector<uint32_t> n =
      writeData("noun.dat", {"05 n 01 aardvark 0 000 | first", "05 n 02 cat 0 true_cat 0 001 @ {2} n 0000 | feline",
                             "05 n 01 animal 0 000 | beast", "05 n 01 cats 0 000 | many cats",
                             "05 n 01 zebra 0 000 | " + longGloss + " end"});
  const std::vector<uint32_t> v = writeData("verb.dat", {"29 v 01 cat 0 000 | to vomit"});
  writeIndex("noun.idx", {"aardvark n 1 0 1 " + off(n[0]), "cat n 1 1 @ 1 " + off(n[1]), "animal n 1 0 1 " + off(n[2]),
                          "cats n 1 0 1 " + off(n[3]), "zebra n 1 0 1 " + off(n[4]),
                          // into the middle of a line, and at a line of another synset
                          "stale n 1 0 2 " + off(n[2] + 3) + " " + off(0)});
  writeIndex("verb.idx", {"cat v 1 0 1 " + off(v[0])});

  WordNet wn;
  ASSERT_EQ(wn.open(dir.path().c_str()), 0);
  ASSERT_TRUE(wn.isOpen());
  std::vector<WordNetLookupEntry> e;
  ASSERT_EQ(wn.lookupSynsets("aardvark", e, nullptr), 0);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].description, "aardvark: first");
  e.clear();
  ASSERT_EQ(wn.lookupSynsets("zebra", e, nullptr), 0);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].description, "zebra: " + longGloss + " end");
  e.clear();
  // The noun first, then the verb; "cats" is not taken for "cat".
  ASSERT_EQ(wn.lookupSynsets("cat", e, nullptr), 0);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].partOfSpeech, 'n');
  EXPECT_EQ(wordsOf(e[0].words), (std::vector<std::string>{"cat", "true cat"}));
  EXPECT_EQ(e[1].partOfSpeech, 'v');
  ASSERT_EQ(e[0].pointers.size(), 1u);
  EXPECT_EQ(e[0].pointers[0].offset, n[2]);
  e.clear();
  // Both references are stale: the index answers, no synset is read.
  EXPECT_EQ(wn.lookupSynsets("stale", e, nullptr), 0);
  EXPECT_TRUE(e.empty());
  WordNetLookupEntry one;
  // One byte past a line start, a letter without a data file, and offset 1048576, far behind the
  // end of this file.
  EXPECT_EQ(wn.readSynset('n', n[1] + 1, one), -1);
  EXPECT_EQ(wn.readSynset('q', n[1], one), -1);
  EXPECT_EQ(wn.readSynset('n', 1u << 20, one), -1);

  const std::vector<Group> related = groupsOf(wn, "cat", 1);
  // The noun, the synset of its one pointer, then the verb, which has no pointers: 2 + 1 = 3.
  ASSERT_EQ(related.size(), 3u);
  EXPECT_EQ(related[1].symbol, "@");
  EXPECT_EQ(related[1].words, std::vector<std::string>{"animal"});
  EXPECT_EQ(related[2].partOfSpeech, 'v');
}

// A data file alone makes open succeed, yet without an index no word can be looked up, which
// isOpen reports.
TEST_F(WordNetFixture, WithoutAnIndexTheDatabaseIsNotOpen) {
  writeData("noun.dat", {"05 n 01 cat 0 000 | feline"});
  WordNet wn;
  EXPECT_EQ(wn.open(dir.path().c_str()), 0);
  EXPECT_FALSE(wn.isOpen());
  std::vector<WordNetLookupEntry> e;
  EXPECT_EQ(wn.lookupSynsets("cat", e, nullptr), -1);
  EXPECT_TRUE(groupsOf(wn, "cat", 0).empty());
}

TEST_F(WordNetFixture, TheEnvironmentFolderIsTriedAfterTheGivenOnes) {
  lxtest::TempDir other;
  other.write("noun.dat", "");
  const char* saved = std::getenv("WNSEARCHDIR");
  // Copied, because a later setenv may overwrite the string getenv returned.
  const std::string keep = saved ? saved : "";
  ::setenv("WNSEARCHDIR", other.path().c_str(), 1);
  writeData("noun.dat", {"05 n 01 cat 0 000 | feline"});
  WordNet wn;
  wn.open(dir.path().c_str());
  EXPECT_EQ(std::string(wn.folder()), dir.path());
  // This folder does not exist, so the environment's is taken; above, the given one held a data
  // file and won.
  wn.open(dir.file("no/such").c_str());
  EXPECT_EQ(std::string(wn.folder()), other.path());
  // Other tests in this process open databases too and should find the variable as it was.
  if (saved)
    ::setenv("WNSEARCHDIR", keep.c_str(), 1);
  else
    ::unsetenv("WNSEARCHDIR");
}

TEST_F(WordNetFixture, TrieReferences) {
  const std::vector<uint32_t> n =
      writeData("noun.dat", {"05 n 01 dog 0 000 | one", "05 n 01 dog 0 000 | two", "05 n 01 dog 0 000 | three"});
  const std::vector<uint32_t> v = writeData("verb.dat", {"29 v 01 dog 0 000 | to follow"});
  KeyFile keys;
  ASSERT_EQ(keys.create(dir.file("lxwdnet.ix").c_str(), 128), 0);
  auto add = [&](const char* word, std::vector<uint32_t> refs) {
    // Zeroed, so that unused slots read as the zero that ends a key's references.
    uint8_t info[12] = {};
    for (size_t i = 0; i < refs.size(); ++i) {
      for (int b = 0; b < 4; ++b) info[i * 4 + b] = static_cast<uint8_t>(refs[i] >> (8 * b));
    }
    ASSERT_EQ(keys.addWithInfo(kkWord, word, info, nullptr), 0);
  };
  // Three references fill the 12 bytes and leave no zero slot, so here the lookup's loop ends by
  // its bound.
  add("dog", {1u << 28 | n[0], 1u << 28 | n[1], 1u << 28 | n[2]});
  add("dogs", {2u << 28 | v[0]});
  add("odd", {5u << 28 | n[0]});
  keys.close();

  wnTrieIndex trie;
  ASSERT_EQ(trie.open(dir.path().c_str()), 0);
  ArrayV<WordNetReference> refs{32};
  ASSERT_EQ(trie.lookup("dog", refs, nullptr), 0);
  ASSERT_EQ(refs.getCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(refs.at(i).partOfSpeech, 'n');
    EXPECT_EQ(refs.at(i).offset, n[i]);
  }
  // The trie lookup appends, so the list is emptied by hand between calls.
  refs.setCount(0);
  ASSERT_EQ(trie.lookup("dog*", refs, nullptr), 0);
  // Three references from "dog" and one from "dogs", which comes later in key order.
  ASSERT_EQ(refs.getCount(), 4);
  EXPECT_EQ(refs.at(3).partOfSpeech, 'v');
  refs.setCount(0);
  ASSERT_EQ(trie.lookup("odd", refs, nullptr), 0);
  EXPECT_EQ(refs.at(0).partOfSpeech, ' ');
  refs.setCount(0);
  EXPECT_EQ(trie.lookup("cat", refs, nullptr), -1);
  trie.close();

  // WordNet takes the trie when there is one; a blank letter reads nothing.
  WordNet wn;
  ASSERT_EQ(wn.open(dir.path().c_str()), 0);
  ASSERT_TRUE(wn.isOpen());
  EXPECT_EQ(groupsOf(wn, "dog", 0).size(), 3u);
  std::vector<WordNetLookupEntry> e;
  // The index knows "odd", hence 0, but its blank letter leads to no data file and nothing is
  // read.
  EXPECT_EQ(wn.lookupSynsets("odd", e, nullptr), 0);
  EXPECT_TRUE(e.empty());
}

// Covers lines with and without tagsense_cnt: "1 0 03791235" has two tokens after the sense count
// 1, so the 0 is skipped, while "1 00000042" has one. "00000010" must give 10, not the octal 8.
// "broken n 1" has fewer than four tokens and adds nothing.
TEST(WordNetIndexLine, TheTaggedSenseCountIsReadWhenThere) {
  struct Case {
    const char* line;
    std::vector<uint32_t> offsets;
  } cases[] = {
      {"motor_vehicle n 1 4 @ ~ %p - 1 0 03791235  ", {3791235}},
      {"car n 5 6 @ ~ #m #p %p - 5 2 02958343 02959942 02960501 02960352 02934451  ",
       {2958343, 2959942, 2960501, 2960352, 2934451}},
      {"cat n 1 1 @ 1 00000042", {42}},
      {"cut v 2 0 2 00000010 00000020", {10, 20}},
      {"broken n 1", {}},
  };
  for (const Case& c : cases) {
    ArrayV<WordNetReference> refs{32};
    parseWordNetIndexLine(c.line, refs);
    std::vector<uint32_t> got;
    for (int32_t i = 0; i < refs.getCount(); ++i) got.push_back(refs.at(i).offset);
    EXPECT_EQ(got, c.offsets) << c.line;
  }
}

}  // namespace
