/*
 * Tests the suffix rules directly and then through the engine's searches. The first tests write
 * small rule files to a temporary folder, or fill in a rule by hand, and check parsing, rule
 * order, the use limit and the family prefix. The search fixture starts an engine with a given
 * rules file, indexes a fixed set of documents once, and compares the names found with names
 * worked out from the document texts. New rules take effect at an engine start, so a test that
 * changes them has to stop the engine and start it again.
 */
#include "SEARCH/stemming_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/xstring.h"
#include "support/engine_index.h"
#include "support/temp_dir.h"

namespace {

// Each read writes its text under the same file name and returns the rules' own answer, so one
// object can try several texts in turn.
struct Rules {
  lxtest::TempDir dir;
  StemmingRules rules;
  int read(const std::string& text) { return rules.read(dir.write("STEMMING.DAT", text).c_str()); }
};

std::string stemmed(const StemmingRules& rules, const char* word, int* answer = nullptr) {
  XString w(1024);
  w.assign(word);
  int r = rules.stem(w);
  if (answer) *answer = r;
  return w.text();
}

TEST(StemmingRulesTest, PluralRulesApplyInFileOrder) {
  Rules r;
  ASSERT_EQ(0, r.read("* plural rules\nies -> y\ns  ->\n"));
  EXPECT_EQ(2, r.rules.ruleCount());
  EXPECT_EQ("pony", stemmed(r.rules, "ponies"));
  // The table entry for "s" is 1, the smaller of 3 for "ies" and 1 for "s". "cats" passes it,
  // fails the first rule and loses its "s" to the second.
  EXPECT_EQ("cat", stemmed(r.rules, "cats"));
  EXPECT_EQ("dog", stemmed(r.rules, "dog"));  // no rule ends in g: refused
  int answer = 0;
  stemmed(r.rules, "dog", &answer);
  // The entry for "g" is still 0xFF, and 255 is more than the word's 3 characters, so stem answers
  // -1 without trying a rule.
  EXPECT_EQ(-1, answer);
}

TEST(StemmingRulesTest, LineRules) {
  Rules r;
  // "ab->" has exactly 4 characters and is skipped for its length, although it contains an arrow.
  ASSERT_EQ(0, r.read("3+ing ->\ness->x\n* skipped ->\nab->\n-----\nies -> y\n"));
  ASSERT_EQ(2, r.rules.ruleCount());  // the short line and the lines after ----- are out
  EXPECT_EQ(3, r.rules.rule(0).minStem);
  EXPECT_STREQ("ing", r.rules.rule(0).suffix);
  EXPECT_STREQ("", r.rules.rule(0).replacement);
  // Without a blank before the arrow the suffix loses its last character.
  EXPECT_STREQ("es", r.rules.rule(1).suffix);
  EXPECT_STREQ("x", r.rules.rule(1).replacement);
  // Minimum stem: "sing" would leave a stem of 1, "bring" of 2; "singing" of 4.
  EXPECT_EQ("sing", stemmed(r.rules, "sing"));
  // The shortest word for a final "g" is 3 + 3 = 6 characters, so "bring" with 5 is already
  // refused by the table.
  EXPECT_EQ("bring", stemmed(r.rules, "bring"));
  // After the first cut the scan starts again, but "sing" would keep only 1 character, so the
  // second "ing" stays.
  EXPECT_EQ("sing", stemmed(r.rules, "singing"));
  // "makes" loses "es" and gains "x"; the rule has no minimum stem.
  EXPECT_EQ("makx", stemmed(r.rules, "makes"));
}

TEST(StemmingRulesTest, FailedReads) {
  Rules r;
  EXPECT_EQ(-1, r.rules.read(r.dir.file("missing.dat").c_str()));
  EXPECT_EQ(-1, r.read("* only a comment\n"));
  EXPECT_EQ(0, r.rules.ruleCount());
  // The first line is a good rule, yet it is dropped too: one line without an arrow empties the
  // whole set.
  EXPECT_EQ(-1, r.read("ies -> y\nbroken line\n"));
  EXPECT_EQ(0, r.rules.ruleCount());                // no rules after a line without an arrow
  EXPECT_EQ("ponies", stemmed(r.rules, "ponies"));  // without rules nothing changes
  // A suffix longer than a rule holds is not taken.
  EXPECT_EQ(0, r.read("abcdefghijk -> x\ns  ->\n"));
  // The suffix has 11 characters and a rule holds 9 and a NUL, so that line is passed over while
  // the next one still counts.
  EXPECT_EQ(1, r.rules.ruleCount());
}

TEST(StemmingRulesTest, RuleThatFeedsItselfStopsAfter513Uses) {
  Rules r;
  ASSERT_EQ(0, r.read("a -> ba\n"));
  std::string out = stemmed(r.rules, "a");
  // Each use puts one more "b" before the "a": "ba", "bba" and so on, up to and including use 513.
  EXPECT_EQ(std::string(513, 'b') + "a", out);
}

TEST(StemmingRulesTest, StemPrefixCoversTheFamily) {
  Rules r;
  ASSERT_EQ(0, r.read("ies -> y\ns  ->\n"));
  XString w("ponies");
  EXPECT_EQ(3, r.rules.stemPrefix(w));  // pony, ponies share "pon"
  EXPECT_EQ("pon", std::string(w.text()));
  XString c("cats");
  // Nothing shortens "cat": the "s" rule has no replacement to reverse, and the other one reversed
  // needs a final "y".
  EXPECT_EQ(3, r.rules.stemPrefix(c));
  EXPECT_EQ("cat", std::string(c.text()));
}

TEST(StemRuleTest, ApplyAndReverse) {
  StemRule rule;
  rule.minStem = 2;
  std::strcpy(rule.suffix, "ies");
  rule.suffixLength = 3;
  std::strcpy(rule.replacement, "y");
  rule.replacementLength = 1;
  XString w("flies");
  // Cutting 3 from 5 characters leaves exactly the minimum of 2, which is still allowed.
  EXPECT_EQ(0, rule.apply(w));
  EXPECT_EQ("fly", std::string(w.text()));
  EXPECT_EQ(0, rule.applyReversed(w));
  EXPECT_EQ("flies", std::string(w.text()));
  XString s("ties");  // stem "t" is below the minimum of 2
  EXPECT_EQ(-1, rule.apply(s));
  EXPECT_EQ("ties", std::string(s.text()));
  rule.replacement[0] = 0;
  // applyReversed decides by the length, so clearing the text alone would not make the replacement
  // empty.
  rule.replacementLength = 0;
  EXPECT_EQ(-1, rule.applyReversed(s));
}

}  // namespace

// ---------------------------------------------------------------------------
// Stemmed searches take the rules of the engine's STEMMING.DAT.

namespace {

struct Document {
  const char* name;
  const char* text;
};
// The forms stand in separate documents, except that c.txt holds both "pony" and "ponies". "pond"
// shares the prefix "pon" with them and must not be found, which would expose a search that takes
// the family prefix for a match.
const Document kDocuments[] = {
    {"a.txt", "the pony ran home"},   {"b.txt", "two ponies ran home"}, {"c.txt", "a pony among ponies"},
    {"d.txt", "a cat sat there"},     {"e.txt", "the cats sat there"},  {"f.txt", "the pond lay still"},
    {"g.txt", "nothing of the kind"},
};
const char kTwoRules[] = "* plural rules\nies -> y\ns  ->\n";

// The file names (without folders) of the documents found.
int32_t collectNames(void* data, ReportMessage* m) {
  if (m->code != lxhReportFound || !m->word3) return 0;
  const std::string path = reinterpret_cast<const char*>(m->word3);
  // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole path is kept as the
  // name.
  static_cast<std::set<std::string>*>(data)->insert(path.substr(path.rfind('/') + 1));
  return 0;
}

class StemmedSearch : public ::testing::Test {
 protected:
  // Starts the engine with these rules in its private folder (none: no
  // file) and indexes the documents.
  void start(const char* rules) {
    if (rules) engine_.writePrivate("STEMMING.DAT", rules);
    ASSERT_EQ(engine_.start(), 0);
    // A second start in the same test keeps the index already made, so a different result can only
    // come from the new start, not from new indexing.
    if (made_) return;
    std::map<std::string, std::string> texts;
    for (const Document& d : kDocuments) texts[d.name] = d.text;
    ASSERT_EQ(engine_.make("Stems", texts), 0);
    made_ = true;
  }
  std::set<std::string> search(const char* request, int16_t flags = 0) {
    // The job holds plain pointers to this set and to the error handler, so both have to live
    // until the search returns.
    std::set<std::string> found;
    lxhErrorHandler errors(20, 4000);
    lxhSearchJob job;
    std::snprintf(job.request, sizeof job.request, "%s", request);
    job.indexesToSearch = engine_.indexList();
    job.action.searchIndexes = 1;
    job.errorHandler = &errors;
    job.searchFlags = flags;
    job.pReportCallBack = &collectNames;
    job.pReportData = &found;
    int16_t r = 0;
    lxhsDoSearchJob(&job, &r);
    return found;
  }
  // The documents that hold any of the words.
  static std::set<std::string> holding(std::initializer_list<const char*> words) {
    std::set<std::string> out;
    for (const Document& d : kDocuments) {
      // Blanks at both ends let the first and last words match as whole words too.
      const std::string text = std::string(" ") + d.text + " ";
      for (const char* w : words)
        if (text.find(std::string(" ") + w + " ") != std::string::npos) out.insert(d.name);
    }
    return out;
  }
  // The documents a script's SEARCH lists, with the options' auto-stemming.
  std::set<std::string> scriptSearch(const char* request) {
    const std::string script =
        scripts_.write("stems.lxs", std::string("LEXHOUND SCRIPT\nSET INDEXES ") + engine_.folder() + "\nSET REQUEST " +
                                        request + "\nSEARCH > stems.txt\n");
    // Starts at a nonzero value so that the check for 0 shows that the call stored a result.
    int16_t r = 7;
    lxhsRunScript(script.c_str(), &r);
    EXPECT_EQ(r, 0) << lxtest::readFile(scripts_.file("stems.log"));
    const std::string listing = lxtest::readFile(engine_.privateFile("stems.txt"));
    std::set<std::string> out;
    for (const Document& d : kDocuments)
      if (listing.find(engine_.document(d.name)) != std::string::npos) out.insert(d.name);
    return out;
  }

  lxtest::EngineIndex engine_;
  lxtest::TempDir scripts_;
  bool made_ = false;
};

TEST_F(StemmedSearch, EveryWayOfAskingFindsEveryForm) {
  start(kTwoRules);
  const std::set<std::string> ponies = holding({"pony", "ponies"});
  const std::set<std::string> cats = holding({"cat", "cats"});
  // Guards the expected set itself: a.txt, b.txt and c.txt, so that an empty expectation cannot
  // agree with an empty search.
  ASSERT_EQ(ponies.size(), 3u);
  // Unstemmed, each form finds only its own documents.
  EXPECT_EQ(search("ponies"), holding({"ponies"}));
  EXPECT_EQ(search("cat"), holding({"cat"}));
  for (const char* word : {"pony", "ponies"}) {
    EXPECT_EQ(search((std::string(word) + "~").c_str()), ponies) << word;
    EXPECT_EQ(search(word, lxhSearchJob::lxhSearchStemming), ponies) << word;
    EXPECT_EQ(scriptSearch(word), ponies) << word;
  }
  for (const char* word : {"cat", "cats"}) {
    EXPECT_EQ(search((std::string(word) + "~").c_str()), cats) << word;
    EXPECT_EQ(search(word, lxhSearchJob::lxhSearchStemming), cats) << word;
    EXPECT_EQ(scriptSearch(word), cats) << word;
  }
}

TEST_F(StemmedSearch, AChangedRulesFileCountsFromTheNextStart) {
  start("s  ->\n");
  EXPECT_EQ(search("cats~"), holding({"cat", "cats"}));
  // With only the "s" rule "ponies" becomes "ponie", which has nothing in common with the
  // untouched "pony".
  EXPECT_EQ(search("ponies~"), holding({"ponies"}));
  engine_.stop();
  start(kTwoRules);
  EXPECT_EQ(search("ponies~"), holding({"pony", "ponies"}));
}

TEST_F(StemmedSearch, MissingOrRefusedRulesLeaveTermsUnstemmedAndAreLoggedOnce) {
  // The case without a file has to come first, because start never removes a rules file that an
  // earlier case wrote.
  const struct {
    const char* rules;  // null: no file
    const char* what;
  } cases[] = {{nullptr, "missing"}, {"ies -> y\nies to y\n", "a line without an arrow"}};
  for (const auto& c : cases) {
    lxtest::TempDir logs;
    const std::string log = logs.file("engine.log");
    lxhsDebugLogEx(log.c_str(), 0);
    start(c.rules);
    EXPECT_EQ(search("ponies~"), holding({"ponies"})) << c.what;
    EXPECT_EQ(search("pony", lxhSearchJob::lxhSearchStemming), holding({"pony"})) << c.what;
    EXPECT_EQ(scriptSearch("pony"), holding({"pony"})) << c.what;
    lxhsDebugLogEx("", 0);
    engine_.stop();
    const std::string text = lxtest::readFile(log);
    const std::string said = " Stemming rules not found";
    const size_t at = text.find(said);
    EXPECT_NE(at, std::string::npos) << c.what;
    // Three searches have asked for stemming by now, so a message written per search would show up
    // as a second match.
    EXPECT_EQ(text.find(said, at + 1), std::string::npos) << c.what << ": said more than once";
  }
}

}  // namespace
