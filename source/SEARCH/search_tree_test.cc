/*
 * Feeds request strings to SearchTree and compares the printed tree, the parse result and the
 * messages sent with literal expectations. Most tests go through the fixture's parsed(), which
 * fills the job, builds a tree over it and leaves both in members, so that a test can go on to
 * look at the terms, hit lists or flags of its last request. Connector words, thesauri and the
 * current macro table are set outside the tree, so the fixture resets them around a test. The last
 * tests hold parsesAlike() and bind() against a tree built anew from the same request.
 */
#include "SEARCH/search_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "IO/cite_table.h"
#include "OBJECTS/string_list.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/macro_table.h"
#include "SEARCH/search_term.h"
#include "support/captured_messages.h"

namespace {

class SearchTreeTest : public ::testing::Test {
 protected:
  // The expected trees depend on which words count as connectors, and that table is shared by the
  // whole process, so it is put back before a test begins.
  void SetUp() override { ConnectorTable::reset(); }
  // Tests install thesauri and macro tables that are locals of the test body, already destroyed
  // when this runs. Clearing the pointers keeps the next test from parsing through them.
  void TearDown() override {
    lx::setEngineUserThesaurus(nullptr);
    lx::setEngineWordNet(nullptr);
    MacroTable::setCurrent(nullptr);
  }

  // The test's alphabet with upper case kept (words keep their case).
  static Alphabet upperCase() {
    Alphabet upper;
    upper.setUpperCase(true);
    return upper;
  }
  // The test's alphabet with "x" breaking words.
  Alphabet xBreaksWords() const {
    // The change is made on a copy of the tables, so the fixture's own alphabet stays as it is and
    // can serve as the other side of a comparison. With the result, "box" reads as the word "bo".
    lxhAlphabet tables = alphabet;
    tables.setSpace('x');
    Alphabet xSpace;
    xSpace.assignTables(tables);
    return xSpace;
  }

  // Parses the request; the printed tree, or "error" with the messages kept.
  std::string parsed(const char* request, int16_t flags = 0, int16_t fuzziness = 0, const char* conditions = "") {
    // A new record drops the flags, conditions and request of an earlier call, which tests that
    // call this several times rely on.
    job = lxhSearchJob();
    // The request goes in through "%s" because requests such as "ca%t" hold percent signs that
    // must not be read as a format.
    std::snprintf(job.request, sizeof job.request, "%s", request);
    std::snprintf(job.fileConditions, sizeof job.fileConditions, "%s", conditions);
    job.searchFlags = flags;
    job.fuzziness = fuzziness;
    // This destroys the tree of the previous call, so node pointers taken from root() or term()
    // are good only until the next parsed().
    tree = std::make_unique<SearchTree>(&job, nullptr, alphabet);
    result = tree->parse();
    XString out(8192);
    // The tree is printed whatever parse() returned, so a test that cares about failure has to
    // look at result as well.
    tree->print(out);
    return out.text();
  }

  Alphabet alphabet;
  // Declared before tree and so destroyed after it. The tree goes back to this record after
  // parse(), when parsesAlike() compares the job with what was parsed.
  lxhSearchJob job;
  std::unique_ptr<SearchTree> tree;
  int result = 0;
};

// Connectors print with their own parentheses, so the expected text shows the grouping. The three
// ways of negating W/N, "a not w/5 b", "a w/5 not b" and "not a w/3 b", come out as a single
// notw/N connector with a on the left. A quoted string becomes one term that keeps its opening
// quote, and an "and" inside it is plain text.
TEST_F(SearchTreeTest, RequestToTree) {
  struct Case {
    const char* request;
    const char* tree;
  } cases[] = {
      {"apple", "apple"},
      {"APPLE AND Pear", "(apple and pear)"},  // through the alphabet's lower case
      {"a b c", "a b c"},                      // a phrase
      {"a and b or c", "(a and (b or c))"},    // OR binds tighter than AND
      {"(a and b) or c", "((a and b) or c)"},
      {"a or b w/5 c", "((a or b) w/5 c)"},
      {"a and b and c", "((a and b) and c)"},  // left to right
      {"a not b", "a"},                        // nothing joins a and (not b)
      {"a and not b", "(a and (not b))"},
      {"a not w/5 b", "(a notw/5 b)"},
      {"a w/5 not b", "(a notw/5 b)"},
      {"not a w/3 b", "(a notw/3 b)"},
      {"a notwithin4 b", "(a notw/4 b)"},
      {"x y w/2 z", "(x y w/2 z)"},
      {"a to b", "a to b"},  // TO without CONTAINS is a word
      {"\"big and small\" or c", "(\"big and small or c)"},
      {"(a to b) contains smith", "((a to b) contains smith)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.tree), parsed(c.request)) << c.request;
    // result belongs to the parsed() call in the check above, so the two checks have to stay in
    // this order.
    EXPECT_EQ(0, result) << c.request;
  }
}

TEST_F(SearchTreeTest, FieldSearchesMoveIntoTheTerms) {
  // CONTAINS leaves no node here: the field name moves down to the words on its right, and print()
  // writes it after the word behind a \x04 byte. A range on the left, as in "(a to b) contains
  // smith", does keep its CONTAINS node.
  EXPECT_EQ(std::string("smith\x04name"), parsed("name contains smith"));
  ASSERT_EQ(0, result);
  SearchNode* root = tree->root();
  EXPECT_EQ(xnkWORD, root->kind);
  EXPECT_STREQ("name", root->fieldName);
  EXPECT_EQ(1, root->fieldQualified);
  // The literals are split after \x04 because a hex escape takes in the hex digits that follow it:
  // "\x04author" would begin with the escape \x04a.
  EXPECT_EQ(std::string("(john\x04"
                        "author and smith\x04"
                        "author)"),
            parsed("author contains (john and smith)"));
  // CONTAINS binds loosest: the field is the whole left side.
  EXPECT_EQ(std::string("(big\x04"
                        "title dog\x04"
                        "title or x)"),
            parsed("(title contains big dog) or x"));
}

// A faulty request still yields a tree, which the message shows as the interpretation: a missing
// operand prints as three question marks, and an open parenthesis is closed. A number beyond the
// range is replaced by the largest one, so 4294967296, one too many, appears as ffffffff.
TEST_F(SearchTreeTest, ErrorsAreReportedAsMessage116) {
  struct Case {
    const char* request;
    const char* line;
    const char* tree;
  } cases[] = {
      {"apple w/5", "  *  One or more words are missing\n", "(apple w/5 ??\?)"},
      {"(a and b", "  *  Parentheses do not balance\n", "(a and b)"},
      {"))sleep 5", "  *  Parentheses do not balance\n", "sleep 5"},  // an ordinary request
      {"apple and", "  *  One or more words are missing\n", "(apple and ??\?)"},
      {"not", "  *  One or more words are missing\n", "(not ??\?)"},
      {"date contains (a to b)", "  *  TO connector used without CONTAINS\n",
       "(a\x04"
       "date to b\x04"
       "date)"},
      {"contains (a to b)", "  *  CONTAINS without a TO\n", "(??\? contains (a to b))"},
      {"(a and b) w/5 (c and d)", "  *  Illegal use of the W/N connector\n", "((a and b) w/5 (c and d))"},
      // Numbers that no condition word holds are refused, not wrapped to small ones.
      {"0~~4294967296", "  *  A number is too large (the largest is 4294967295)\n", "\"!i00000000~~!iffffffff\""},
      {"apple and 99999999999999999999~~", "  *  A number is too large (the largest is 4294967295)\n",
       "(apple and \"!iffffffff~~!i7fffffff\")"},
      {"apple and xfilter (size \"~5000000000\")", "  *  A number is too large (the largest is 4294967295)\n",
       "(apple and xfilter (size \"~4294967295\" ))"},
      // The message is read by a person: its words are UTF-8.
      {"Caf\xE9 w/5", "  *  One or more words are missing\n", "(caf\xC3\xA9 w/5 ??\?)"},
  };
  for (const Case& c : cases) {
    // The handler and the capture are made anew for every request, so the counts of one below
    // belong to that request alone.
    lxhErrorHandler errors(10, 20000);
    lxtest::CapturedMessages messages;
    // The job is filled by hand because parsed() would clear the record and the error handler with
    // it.
    job = lxhSearchJob();
    job.errorHandler = &errors;
    std::snprintf(job.request, sizeof job.request, "%s", c.request);
    tree = std::make_unique<SearchTree>(&job, nullptr, alphabet);
    EXPECT_EQ(-1, tree->parse()) << c.request;
    // This has to be an ASSERT, since the next line reads the first message.
    ASSERT_EQ(1u, messages.texts().size()) << c.request;
    const std::string& text = messages.texts()[0];
    EXPECT_EQ(0u, text.find("$E")) << text;
    EXPECT_NE(std::string::npos, text.find("Error(s) in search request: \n")) << text;
    EXPECT_NE(std::string::npos, text.find(c.line)) << c.request << "\n" << text;
    std::string interpreted = "\n\nThis is how Lexhound interpreted your request:\n";
    // Searching for the heading and the tree as one string makes sure that the tree follows the
    // heading directly and is not matched elsewhere in the message.
    EXPECT_NE(std::string::npos, text.find(interpreted + c.tree)) << c.request << "\n" << text;
    bool missing = std::string(c.tree).find("??\?") != std::string::npos;
    // Checked in both directions: the explanation must be there when the tree has a gap and must
    // be absent when it has none.
    EXPECT_EQ(missing, text.find("(\"?\?\?\" means Lexhound thinks a word is missing.)") != std::string::npos);
    EXPECT_EQ(1, errors.count) << c.request;
    EXPECT_EQ(116, errors.getCode(0)) << c.request;
  }
}

// A request of blanks fails silently, so a caller has only the -1 to go by.
TEST_F(SearchTreeTest, EmptyRequestFailsWithoutMessage) {
  lxtest::CapturedMessages messages;
  EXPECT_EQ("", parsed("   "));
  EXPECT_EQ(-1, result);
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(SearchTreeTest, JobFlagsBecomeMarks) {
  // The phonic mark is also added to a word that already carries a fuzzy one: ca%t becomes ca%t#.
  EXPECT_EQ("(eagle# and ca%t#)", parsed("eagle and ca%t", lxhSearchJob::lxhSearchPhonic));
  // The stemming mark goes before the weight, so walk:3 turns into walk~:3 and the weight stays
  // last.
  EXPECT_EQ("(run~ or walk~:3)", parsed("run or walk:3", lxhSearchJob::lxhSearchStemming));
  EXPECT_EQ(1, tree->hasUserWeights);
  // A job fuzziness of 3 gives the three-letter cat a single percent sign, while colour%% keeps
  // the two it was typed with.
  EXPECT_EQ("(ca%t and colour%%)", parsed("cat and colour%%", lxhSearchJob::lxhSearchFuzzy, 3));
  // Quoted strings keep their text.
  EXPECT_EQ("\"exact words", parsed("\"exact words\"", lxhSearchJob::lxhSearchPhonic));
}

// Connector words lose their meaning here, so "and" is searched like the other two. The tree grows
// from cats to (and or cats), and then dogs joins "and" on the lower side.
TEST_F(SearchTreeTest, NaturalLanguageBecomesAnOrOfItsWords) {
  // Each new word goes to the lower side of the ORs.
  EXPECT_EQ("((dogs or and) or cats)", parsed("cats and dogs", lxhSearchJob::lxhSearchNaturalLanguage));
  ASSERT_EQ(0, result);
  EXPECT_EQ(1, tree->hasExpansionWords);
  EXPECT_EQ(5, tree->termCount());  // three words, two ORs of words
  // Quotes in the text do not cut the wrapped operand.
  EXPECT_EQ("((now or hi) or say)", parsed("say \"hi\" now", lxhSearchJob::lxhSearchNaturalLanguage));
}

TEST_F(SearchTreeTest, FileConditionsJoinTheRequest) {
  std::string printed = parsed("apple", 0, 0, "xfilter (name \"*.txt\" size \"1000~~\")");
  ASSERT_EQ(0, result) << printed;
  // The open end of "1000~~" is filled in with 2147483647 in the tree only; requestText() below
  // still has it as typed.
  EXPECT_EQ("(apple and xfilter (name \"*.txt\"  size \"1000~~2147483647\" ))", printed);
  EXPECT_EQ(1, tree->hasFileConditions);
  // The parentheses keep the request's own connectors away from the added part. CONTAINS binds
  // loosest, so without them "name contains smith" would draw the filter into its right side.
  EXPECT_EQ(std::string("(apple) and xfilter (name \"*.txt\" size \"1000~~\")"), tree->requestText().text());
}

TEST_F(SearchTreeTest, MacrosExpandFirst) {
  MacroTable macros;
  macros.add("fruit", "(apple or pear)");
  MacroTable::setCurrent(&macros);
  EXPECT_EQ("((apple or pear) and juice)", parsed("@fruit and juice"));
  // The engine keeps a pointer to the table, so refilling it is enough and it need not be
  // installed again.
  macros.clear();
  // Every expansion leaves two more references to the same macro, so expanding can never finish by
  // itself; the length limit of the request ends it.
  macros.add("grow", "@grow @grow");
  lxtest::CapturedMessages messages;
  parsed("@grow");
  EXPECT_EQ(-1, result);
  EXPECT_TRUE(messages.contains("Search request is too long."));
}

TEST_F(SearchTreeTest, TermsAndHitLists) {
  parsed("(a or b) and c d");
  ASSERT_EQ(0, result);
  // a, b, (a or b), c, then the phrase c d.
  ASSERT_EQ(5, tree->termCount());
  EXPECT_STREQ("a", tree->term(0)->text());
  EXPECT_STREQ("b", tree->term(1)->text());
  // An OR of plain words is a term in its own right and comes after its two operands.
  EXPECT_EQ(xnkOR, tree->term(2)->kind);
  EXPECT_STREQ("c", tree->term(3)->text());
  // A phrase is represented by the node of its last word, so term 4 has the text "d" though it
  // stands for "c d".
  EXPECT_STREQ("d", tree->term(4)->text());
  SearchNode* const* all = tree->terms();
  for (int i = 0; i < tree->termCount(); ++i) {
    EXPECT_NE(nullptr, tree->term(i)->hitList);
    EXPECT_EQ(tree->term(i), all[i]);
  }
  // The root is an AND, which is not among the terms, so it gets no hit list.
  EXPECT_EQ(nullptr, tree->root()->hitList);
  EXPECT_EQ(1, tree->needsPositions);
  // Hits are put in by hand in place of a search. hitWords() reports how many entries a list has,
  // not their values, so 3 and 9 count as 2.
  tree->term(0)->hitList->append(7);
  tree->term(4)->hitList->append(3);
  tree->term(4)->hitList->append(9);
  StringList lines;
  tree->hitWords(lines);
  // Terms without hits are left out, and the phrase is listed with its full text instead of its
  // last word.
  ASSERT_EQ(2, lines.count());
  EXPECT_STREQ("a, 1", lines.at(0));
  EXPECT_STREQ("c d, 2", lines.at(1));
}

// A thesaurus that knows one set of words.
class FixedThesaurus : public ThesaurusInterface {
 public:
  // Notes what it was asked and answers for car alone. The word is taken through SearchTerm
  // because the query arrives with its marks, as in "car#", which a plain comparison with "car"
  // would not match.
  void findRelated(const char* word, ExpansionWordSet& list, AbortChecker*, int related) override {
    asked = word;
    askedRelated = related;
    if (std::strcmp(SearchTerm(word).word.text(), "car") != 0) return;
    auto* group = new RelatedWordGroup;
    group->word.assign("car");
    // The group repeats the word that was asked, yet the expected trees hold car as a term of its
    // own only once.
    group->words.add("car");
    group->words.add("motor car");
    group->words.add("auto");
    list.addGroup(group);
  }
  std::string asked;
  // Starts at -1 so that the 0 expected later can only come from a real call.
  int askedRelated = -1;
};

TEST_F(SearchTreeTest, SynonymsAreOredIn) {
  FixedThesaurus thesaurus;
  lx::setEngineUserThesaurus(&thesaurus);
  // Two things are needed before the thesaurus is asked: the & on the word and the user-synonym
  // flag on the job. The word red has no & and stays as it is.
  std::string printed = parsed("car& and red", lxhSearchJob::lxhSearchUserSynonyms | lxhSearchJob::lxhSearchPhonic);
  ASSERT_EQ(0, result) << printed;
  // The thesaurus is asked the term with its marks (the job's phonic one
  // here), to match its words as the search matches index words.
  EXPECT_EQ("car#", thesaurus.asked);
  EXPECT_EQ(0, thesaurus.askedRelated);
  // The two-word synonym is put in as a phrase, and both of its words carry the mark of the term
  // they expand.
  EXPECT_EQ("(((motor# car# or auto#) or car#) and red#)", printed);
  EXPECT_EQ("(((motor~ car~ or auto~) or car~) and red)", parsed("car~& and red", lxhSearchJob::lxhSearchUserSynonyms));
  EXPECT_EQ("car~", thesaurus.asked);
  // The words before the last one of a phrase are asked without marks.
  printed = parsed("red car& and blue", lxhSearchJob::lxhSearchUserSynonyms | lxhSearchJob::lxhSearchStemming);
  EXPECT_EQ("red car~", thesaurus.asked) << printed;
  // Thesaurus words carry the expansion flag of the term they expand.
  EXPECT_EQ(0, tree->hasExpansionWords);
  // Without the user-synonym flag nothing is asked.
  thesaurus.asked.clear();
  EXPECT_EQ("(car and red)", parsed("car& and red"));
  EXPECT_EQ("", thesaurus.asked);
}

// The tree made with another alphabet, printed, with its term count.
std::string treeWith(lxhSearchJob& job, const Alphabet& alphabet) {
  // A new tree over the same job shows what a parse from scratch would give. The term count is
  // part of the text so that trees that print alike but differ in their terms do not pass as
  // equal.
  SearchTree again(&job, nullptr, alphabet);
  if (again.parse() != 0) return "error";
  XString out(8192);
  again.print(out);
  return std::string(out.text()) + " / " + std::to_string(again.termCount());
}

// The rule works one way only: an answer of alike promises the same tree, while an answer of not
// alike may merely be cautious. A failed parse is never alike, even though both sides would read
// "error".
TEST_F(SearchTreeTest, AParseIsAlikeForAnotherAlphabetOnlyWhenItMakesTheSameTree) {
  Alphabet folding;  // the tokenizer reads no accent folding
  folding.setAccentFolding(true);
  const Alphabet upper = upperCase();  // nor upper case
  const Alphabet xSpace = xBreaksWords();
  struct Case {
    const char* request;
    const Alphabet* other;
    int16_t flags;
    bool alike;
  } cases[] = {
      {"apple and pear", &alphabet, 0, true},
      {"apple and pear", &folding, 0, true},
      {"caf\xe9 w/5 pear", &folding, 0, true},
      {"apple or pear*", &upper, 0, true},
      {"Apple or pear", &upper, 0, false},
      {"\"Apple pie\" or pear", &upper, 0, true},  // quoted text is not mapped
      {"apple and pear", &xSpace, 0, true},
      {"box and pear", &xSpace, 0, false},
      {"cats and dogs", &alphabet, lxhSearchJob::lxhSearchNaturalLanguage, false},  // mapped once more
      {"(apple and pear", &alphabet, 0, false},                                     // no tree
  };
  for (const Case& c : cases) {
    const std::string printed = parsed(c.request, c.flags);
    // Built in the same form as treeWith() builds its text, since the two strings are compared
    // below.
    const std::string mine = result == 0 ? printed + " / " + std::to_string(tree->termCount()) : "error";
    EXPECT_EQ(c.alike, tree->parsesAlike(*c.other)) << c.request;
    // Alike means the same tree, and a tree that differs is never alike.
    if (tree->parsesAlike(*c.other)) {
      EXPECT_EQ(mine, treeWith(job, *c.other)) << c.request;
    }
    if (mine != treeWith(job, *c.other)) {
      EXPECT_FALSE(tree->parsesAlike(*c.other)) << c.request;
    }
  }
}

TEST_F(SearchTreeTest, AParseIsNotAlikeOnceTheJobChangedOrAThesaurusWasAsked) {
  parsed("apple and pear");
  ASSERT_TRUE(tree->parsesAlike(alphabet));
  std::snprintf(job.request, sizeof job.request, "%s", "apple and plum");
  EXPECT_FALSE(tree->parsesAlike(alphabet));
  // Each field is put back before the next one is changed, so that a refusal has one cause. Being
  // alike again here shows that the job is compared by content.
  std::snprintf(job.request, sizeof job.request, "%s", "apple and pear");
  EXPECT_TRUE(tree->parsesAlike(alphabet));
  job.searchFlags = lxhSearchJob::lxhSearchPhonic;
  EXPECT_FALSE(tree->parsesAlike(alphabet));
  job.searchFlags = 0;
  job.fuzziness = 2;
  EXPECT_FALSE(tree->parsesAlike(alphabet));
  job.fuzziness = 0;
  std::snprintf(job.fileConditions, sizeof job.fileConditions, "%s", "xfilter (name \"*.txt\")");
  EXPECT_FALSE(tree->parsesAlike(alphabet));

  FixedThesaurus thesaurus;
  lx::setEngineUserThesaurus(&thesaurus);
  parsed("car& and red", lxhSearchJob::lxhSearchUserSynonyms);
  ASSERT_EQ(0, result);
  // The answers of a thesaurus are not part of the job, so an unchanged job does not prove that a
  // second parse would be given the same words.
  EXPECT_FALSE(tree->parsesAlike(alphabet));
  // A synonym mark without a thesaurus to ask asks nothing.
  parsed("car& and red");
  EXPECT_TRUE(tree->parsesAlike(alphabet));
}

// One tree is bound again and again, across changes of alphabet, a request that fails and requests
// of very different size, so anything left over from the parse before would show as a difference.
TEST_F(SearchTreeTest, ATreeBoundAgainParsesAsANewOne) {
  const Alphabet upper = upperCase();
  const Alphabet xSpace = xBreaksWords();
  struct Case {
    const char* request;
    const Alphabet* alphabet;
  } cases[] = {
      {"Box and Pear", &alphabet}, {"Box and Pear", &upper}, {"Box and Pear", &xSpace},
      {"(a or b", &alphabet},      {"Box w/3 Fox", &xSpace}, {"Box w/3 Fox", &alphabet},
  };
  // More nodes than the tree keeps texts for, between smaller requests.
  std::string many = "w0";
  // Together with w0 this makes 50 words joined by 49 ORs.
  for (int i = 1; i < 50; ++i) many += " or w" + std::to_string(i);
  // The cases keep pointers into many, so it must not change from here on.
  const Case more[] = {{many.c_str(), &alphabet}, {"Box and Pear", &alphabet}, {many.c_str(), &xSpace}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(more), std::end(more));
  lxhSearchJob kept;
  SearchTree bound(&kept, nullptr, alphabet);
  for (const Case& c : all) {
    // The new tree gets a record of its own, so the two parses share nothing but the text of the
    // request.
    lxhSearchJob fresh;
    std::snprintf(fresh.request, sizeof fresh.request, "%s", c.request);
    std::snprintf(kept.request, sizeof kept.request, "%s", c.request);
    bound.bind(&kept, nullptr, *c.alphabet);
    const int parsedAgain = bound.parse();
    XString printed(8192);
    bound.print(printed);
    const std::string mine =
        parsedAgain == 0 ? std::string(printed.text()) + " / " + std::to_string(bound.termCount()) : "error";
    EXPECT_EQ(treeWith(fresh, *c.alphabet), mine) << c.request;
  }
}

}  // namespace
