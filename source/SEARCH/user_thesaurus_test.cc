/*
 * Checks the user thesaurus from outside: the tests fill one through addSet, read or console
 * commands, then compare its word table, sets and search groups with results derived here from the
 * sets or written out by hand. entriesOf and setsOf turn a thesaurus into plain vectors,
 * expectedEntries makes the table those sets call for, and groupsFor collects what findRelated
 * answers. Tests on the fixture start from the same three sets; the others make their own
 * thesaurus. Files go into a temporary folder.
 */
#include "SEARCH/user_thesaurus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "OBJECTS/path_name.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/stemming_rules.h"
#include "support/temp_dir.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>>;

StringList words(std::initializer_list<const char*> list) {
  StringList out(512);
  for (const char* w : list) out.add(w);
  return out;
}

// Copies the words into strings, so a result taken before a change can still be compared after it.
// The pair holds set before position, the order of the file's word table and not that of the
// struct.
Entries entriesOf(const UserThesaurus& t) {
  Entries out;
  for (int32_t i = 0; i < t.getEntryCount(); ++i) {
    const ThesaurusWordEntry* e = t.entryAt(i);
    out.push_back({e->word, {e->set, e->position}});
  }
  return out;
}

std::vector<std::vector<std::string>> setsOf(const UserThesaurus& t) {
  std::vector<std::vector<std::string>> out;
  for (int32_t s = 0; s < t.getSetCount(); ++s) {
    std::vector<std::string> set;
    for (int j = 0; j < t.setAt(s)->count(); ++j) set.push_back(t.setAt(s)->at(j));
    out.push_back(set);
  }
  return out;
}

// Every word of every set with its set and position, sorted by byte order
// (the table the thesaurus must hold, made here without it).
Entries expectedEntries(const std::vector<std::vector<std::string>>& sets) {
  Entries out;
  for (int32_t s = 0; s < static_cast<int32_t>(sets.size()); ++s) {
    for (int32_t j = 0; j < static_cast<int32_t>(sets[s].size()); ++j) {
      out.push_back({sets[s][j], {s, j}});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const int c = compareStrings(a.first.c_str(), b.first.c_str());
    if (c != 0) return c < 0;
    // Compares only the set numbers: "home" in sets 1 and 2 gives the entry of set 2 first.
    return a.second.first > b.second.first;  // newer set first
  });
  return out;
}

// The words of each group found for term, in the order findRelated adds the groups. The symbol and
// description are checked on the way, so a test that calls this covers them too.
std::vector<std::vector<std::string>> groupsFor(UserThesaurus& t, const char* term) {
  ExpansionWordSet list;
  t.findRelated(term, list, nullptr, 0);
  std::vector<std::vector<std::string>> out;
  for (int32_t g = 0; g < list.groupCount(); ++g) {
    RelatedWordGroup& group = list.group(g);
    EXPECT_STREQ(group.relationSymbol, "sy");
    EXPECT_STREQ(group.description.text(), "User-defined synonyms");
    std::vector<std::string> w;
    for (int i = 0; i < group.words.count(); ++i) w.push_back(group.words.at(i));
    out.push_back(w);
  }
  return out;
}

// Three sets with eight entries in all. "home" is the second word of set 1 and the first of set 2,
// which gives the tests a duplicate to order, and "motor car" gives them a word that has to be
// quoted in the file.
class UserThesaurusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.addSet(words({"car", "automobile", "motor car"}));
    t.addSet(words({"house", "home"}));
    t.addSet(words({"home", "dwelling", "abode"}));
  }
  lxtest::TempDir dir;
  UserThesaurus t;
};

TEST_F(UserThesaurusTest, TheWordTableIsSortedAndVerifies) {
  EXPECT_EQ(entriesOf(t), expectedEntries(setsOf(t)));
  XString fault(256);
  EXPECT_EQ(t.verify(fault), 0) << fault.text();
  EXPECT_GE(t.findWord("motor car"), 0);
  // "motor" begins an entry but equals none, so a prefix is no match. "zzz" sorts behind the last
  // word, where the search runs off the end of the table.
  EXPECT_EQ(t.findWord("motor"), -1);
  EXPECT_EQ(t.findWord("zzz"), -1);
  // "home" stands in two sets, the newer entry first.
  const int32_t home = t.findWord("home");
  ASSERT_GE(home, 0);
  EXPECT_EQ(t.entryAt(home)->set, 2);
  // Holds only if findWord answers the first of several equal entries, here 4 of the table abode,
  // automobile, car, dwelling, home, home, house, motor car.
  EXPECT_EQ(t.entryAt(home + 1)->set, 1);
}

TEST_F(UserThesaurusTest, WriteAndReadBackKeepSetsEntriesAndOrder) {
  const std::string path = dir.file("THESAUR.DAT");
  t.writeFile(path.c_str());
  const std::string text = lxtest::readFile(path);
  EXPECT_EQ(text.rfind("Lexhound User Thesaurus\r\ncar automobile \"motor car\"\r\n", 0), 0u);
  // The first LF has to be the one that ends the first CR LF; a header line ended by LF alone
  // would fail here.
  EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1);

  UserThesaurus back;
  ASSERT_EQ(back.readFile(path.c_str()), 0);
  EXPECT_EQ(setsOf(back), setsOf(t));
  EXPECT_EQ(entriesOf(back), entriesOf(t));
  EXPECT_EQ(back.setAt(0)->at(2), std::string("motor car"));
}

TEST_F(UserThesaurusTest, AMissingScrambledOrPartialWordSectionIsMadeFromTheSets) {
  std::ostringstream written;
  t.write(written);
  const std::string full = written.str();
  // write puts plain LF into the stream, so the first empty line shows as two LF in a row. The
  // split lies behind both, which leaves the sets with their closing empty line in front and the
  // word table behind.
  const size_t split = full.find("\n\n") + 2;
  const std::string setsOnly = full.substr(0, split);
  std::string scrambled = setsOnly;
  std::string partial = setsOnly;
  // Entries in set order: not sorted by word.
  for (int32_t s = 0; s < t.getSetCount(); ++s) {
    for (int j = 0; j < t.setAt(s)->count(); ++j) {
      scrambled += std::to_string(s) + " " + std::to_string(j) + "\n";
    }
  }
  // The sorted table without its last line.
  const std::string table = full.substr(split);
  // The table ends in two LF, so size - 3 is the last character of the last entry line. Searching
  // back from there finds the LF before that line, and the cut drops "0 2", the entry of "motor
  // car"; the LF added next closes the shortened table.
  const size_t lastLine = table.rfind('\n', table.size() - 3);
  partial += table.substr(0, lastLine + 1) + "\n";
  // A line that is no pair of numbers, a set beyond the three there are, and a position beyond the
  // end of set 0.
  const std::string badLines = setsOnly + "junk\n7 0\n0 9\n\n";

  for (const std::string& text : {setsOnly, scrambled, partial, badLines}) {
    std::istringstream in(text);
    UserThesaurus back;
    ASSERT_EQ(back.read(in), 0);
    EXPECT_EQ(entriesOf(back), entriesOf(t)) << text;
    XString fault(256);
    EXPECT_EQ(back.verify(fault), 0) << fault.text();
  }
}

TEST(UserThesaurusHeader, HeaderRules) {
  // Blanks and a tab behind the header are accepted; another letter case, a shortened header and
  // an empty stream are not.
  struct Case {
    const char* text;
    int result;
    int32_t sets;
  } cases[] = {
      {"Lexhound User Thesaurus\r\n", 0, 0},
      {"Lexhound User Thesaurus   \t\r\nred crimson\r\n", 0, 1},
      {"lexhound user thesaurus\r\nred crimson\r\n", -1, 0},
      {"Lexhound User\r\nred crimson\r\n", -1, 0},
      {"", -1, 0},
  };
  for (const Case& c : cases) {
    UserThesaurus t;
    // The old set shows that read replaces the contents: a good header with one set leaves one set
    // and not two, and a refused one leaves none.
    t.addSet(words({"old", "set"}));
    std::istringstream in(c.text);
    EXPECT_EQ(t.read(in), c.result) << c.text;
    EXPECT_EQ(t.getSetCount(), c.sets) << c.text;
  }
}

TEST(UserThesaurusFile, AMissingFileChangesNothing) {
  lxtest::TempDir dir;
  UserThesaurus t;
  t.addSet(words({"old", "set"}));
  EXPECT_EQ(t.readFile(dir.file("none.dat").c_str()), -1);
  EXPECT_EQ(t.getEntryCount(), 2);
  // writeFileIfOpen writes nothing where no file can be made.
  t.writeFileIfOpen(dir.file("no/such/folder/T.DAT").c_str());
  EXPECT_FALSE(PathName(dir.file("no/such/folder/T.DAT").c_str()).exists());
}

TEST_F(UserThesaurusTest, ASetOfBlankWordsAddsNothing) {
  const Entries before = entriesOf(t);
  t.addSet(words({" ", "  "}));
  t.addSet(StringList(512));
  EXPECT_EQ(t.getSetCount(), 3);
  EXPECT_EQ(entriesOf(t), before);
}

TEST_F(UserThesaurusTest, DeletingTheMiddleSetRenumbersTheLastOne) {
  // Takes set 1 away whole, so its "home" goes as well and the one of set 2 stays. Set 2 moves
  // down to 1, and its entries have to follow or they would point outside the set table.
  t.deleteSetOf(t.findWord("house"));
  ASSERT_EQ(t.getSetCount(), 2);
  const int32_t dwelling = t.findWord("dwelling");
  ASSERT_GE(dwelling, 0);
  EXPECT_EQ(t.entryAt(dwelling)->set, 1);
  EXPECT_EQ(t.findWord("house"), -1);
  EXPECT_EQ(entriesOf(t), expectedEntries(setsOf(t)));
  XString fault(256);
  EXPECT_EQ(t.verify(fault), 0) << fault.text();

  const Entries before = entriesOf(t);
  // Entry numbers just below and just above the table have to be ignored.
  t.deleteSetOf(-1);
  t.deleteSetOf(t.getEntryCount());
  EXPECT_EQ(entriesOf(t), before);
}

TEST_F(UserThesaurusTest, ACopyStandsOnItsOwn) {
  UserThesaurus copy;
  copy.copyFrom(t);
  // Entries point at words inside their sets' lists. A copy that had taken over the pointers of t
  // would be left with dead ones here, so the checks come after the clear.
  t.clear();
  XString fault(256);
  EXPECT_EQ(copy.verify(fault), 0) << fault.text();
  EXPECT_EQ(copy.getSetCount(), 3);
  EXPECT_EQ(entriesOf(copy), expectedEntries(setsOf(copy)));
}

TEST_F(UserThesaurusTest, FindRelatedGivesOneGroupPerMatchingEntry) {
  using Groups = std::vector<std::vector<std::string>>;
  // A word in two sets: a group for each, each with its own set's words.
  EXPECT_EQ(groupsFor(t, "home"), (Groups{{"home", "dwelling", "abode"}, {"house", "home"}}));
  // An upper-case term finds the lower-case word, and the group shows the word as it stands in the
  // set.
  EXPECT_EQ(groupsFor(t, "CAR"), (Groups{{"car", "automobile", "motor car"}}));
  EXPECT_EQ(groupsFor(t, "motor car"), (Groups{{"car", "automobile", "motor car"}}));
  EXPECT_TRUE(groupsFor(t, "bicycle").empty());
  // Without a star the start of a word matches nothing, though "car" begins with "ca".
  EXPECT_TRUE(groupsFor(t, "ca").empty());

  UserThesaurus empty;
  EXPECT_TRUE(groupsFor(empty, "home").empty());
}

TEST(UserThesaurusWildcard, ATrailingStarGivesAGroupForEveryWordItCovers) {
  UserThesaurus t;
  t.addSet(words({"word", "term"}));
  t.addSet(words({"world", "globe"}));
  t.addSet(words({"work", "labour"}));
  t.addSet(words({"worm"}));
  t.addSet(words({"wax", "polish"}));
  ExpansionWordSet list;
  t.findRelated("wor*", list, nullptr, 0);
  std::vector<std::string> matched;
  for (int32_t g = 0; g < list.groupCount(); ++g) matched.push_back(list.group(g).word.text());
  std::vector<std::string> expected;
  for (int32_t i = 0; i < t.getEntryCount(); ++i) {
    const std::string w = t.wordAt(i);
    if (w.rfind("wor", 0) == 0) expected.push_back(w);
  }
  // Both lists follow the table, so the order is checked too: word, work, world, worm. The count
  // of four keeps two empty lists from passing as equal.
  EXPECT_EQ(matched, expected);
  EXPECT_EQ(matched.size(), 4u);
}

TEST(UserThesaurusStemming, AStemmedTermMatchesTheWordsOfItsStemWithTheRulesHandedIn) {
  lxtest::TempDir dir;
  StemmingRules rules;
  ASSERT_EQ(rules.read(dir.write("STEMMING.DAT", "ies -> y\ns  ->\n").c_str()), 0);
  UserThesaurus t;
  t.addSet(words({"pony", "horse"}));
  t.addSet(words({"cats", "felines"}));
  t.addSet(words({"car", "automobile"}));
  // The thesaurus words a term matches: with the rules, those of the same
  // stem as the term (derived through the rules here); without them, the
  // written word alone.
  auto matched = [&t](const char* term, const StemmingRules* with) {
    ExpansionWordSet list(nullptr, with);
    t.findRelated(term, list, nullptr, 0);
    std::vector<std::string> out;
    for (int32_t g = 0; g < list.groupCount(); ++g) out.push_back(list.group(g).word.text());
    return out;
  };
  // Stems the term and every table word with the same rules and keeps the words whose stems agree:
  // "ponies" and "pony" both give "pony", "cats" and "cat" both give "cat".
  auto sameStem = [&t, &rules](const char* term) {
    XString stem(64);
    stem.assign(term);
    rules.stem(stem);
    std::vector<std::string> out;
    for (int32_t i = 0; i < t.getEntryCount(); ++i) {
      XString w(64);
      w.assign(t.wordAt(i));
      rules.stem(w);
      if (w == stem) out.push_back(t.wordAt(i));
    }
    return out;
  };
  for (const char* word : {"ponies", "pony", "cat", "cats", "cars"}) {
    const std::string term = std::string(word) + "~";
    const std::vector<std::string> expected = sameStem(word);
    // Guards the derivation itself. For "ponies" the rule for "ies" has to win over the one for
    // "s", since "ponie" would equal no stem and leave the list empty.
    EXPECT_EQ(expected.size(), 1u) << word;
    EXPECT_EQ(matched(term.c_str(), &rules), expected) << word;
  }
  EXPECT_TRUE(matched("ponies~", nullptr).empty());
  // With no rules the mark is dropped and the bare word is looked up, so "pony~" still matches
  // while "ponies~" does not.
  EXPECT_EQ(matched("pony~", nullptr), std::vector<std::string>{"pony"});
  // Unmarked, the rules change nothing.
  EXPECT_TRUE(matched("ponies", &rules).empty());
}

TEST(UserThesaurusConsole, CommandsEditReadAndWrite) {
  lxtest::TempDir dir;
  const std::string file = dir.file("T.DAT");
  // The file is written before the set of "home" is deleted, so reading it restores both sets. The
  // later read of a path that does not exist has to fail without changing them, which the dump by
  // x then shows. Nothing behind q may be carried out.
  std::istringstream in("a car auto\nA home house\n? car\n? bike\nW " + file + "\nd home\nD home\nR " + file + "\nR " +
                        dir.file("none") + "\nc\nx\nh\nq\n? never\n");
  std::ostringstream out;
  userThesaurusTest(in, out, dir.path().c_str());
  const std::string o = out.str();
  EXPECT_EQ(o.rfind("UserThesaurus test -- enter H for help\n--> ", 0), 0u);
  // The answer lists auto before car, although the set was entered as car auto.
  EXPECT_NE(o.find("--> auto\ncar\n--> Not found\n--> OK\n"), std::string::npos) << o;
  // Deleting twice: the second finds nothing; reading the file brings it back.
  EXPECT_NE(o.find("--> OK\n--> Not found\n--> OK\n--> Unable to read UserThesaurus from "), std::string::npos) << o;
  EXPECT_NE(o.find("Synonym Sets: \n0.\tcar auto\n1.\thome house\n"), std::string::npos) << o;
  EXPECT_NE(o.find("A=add, D=del, W=write, R=read, ?=Find, X=dump, Q=quit, C=copy\n"), std::string::npos);
  EXPECT_EQ(o.find("never"), std::string::npos);
  UserThesaurus written;
  ASSERT_EQ(written.readFile(file.c_str()), 0);
  EXPECT_EQ(written.getSetCount(), 2);
}

}  // namespace
