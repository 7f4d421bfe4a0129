#include "SEARCH/stemming_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OBJECTS/xstring.h"
#include "support/temp_dir.h"

namespace {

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
  EXPECT_EQ("cat", stemmed(r.rules, "cats"));
  EXPECT_EQ("dog", stemmed(r.rules, "dog"));  // no rule ends in g: refused
  int answer = 0;
  stemmed(r.rules, "dog", &answer);
  EXPECT_EQ(-1, answer);
}

TEST(StemmingRulesTest, LineRules) {
  Rules r;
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
  EXPECT_EQ("bring", stemmed(r.rules, "bring"));
  EXPECT_EQ("sing", stemmed(r.rules, "singing"));
  EXPECT_EQ("makx", stemmed(r.rules, "makes"));
}

TEST(StemmingRulesTest, FailedReads) {
  Rules r;
  EXPECT_EQ(-1, r.rules.read(r.dir.file("missing.dat").c_str()));
  EXPECT_EQ(-1, r.read("* only a comment\n"));
  EXPECT_EQ(0, r.rules.ruleCount());
  EXPECT_EQ(-1, r.read("ies -> y\nbroken line\n"));
  EXPECT_EQ(0, r.rules.ruleCount());  // no rules after a line without an arrow
  EXPECT_EQ("ponies", stemmed(r.rules, "ponies"));  // without rules nothing changes
  // A suffix longer than a rule holds is not taken.
  EXPECT_EQ(0, r.read("abcdefghijk -> x\ns  ->\n"));
  EXPECT_EQ(1, r.rules.ruleCount());
}

TEST(StemmingRulesTest, RuleThatFeedsItselfStopsAfter513Uses) {
  Rules r;
  ASSERT_EQ(0, r.read("a -> ba\n"));
  std::string out = stemmed(r.rules, "a");
  EXPECT_EQ(std::string(513, 'b') + "a", out);
}

TEST(StemmingRulesTest, StemPrefixCoversTheFamily) {
  Rules r;
  ASSERT_EQ(0, r.read("ies -> y\ns  ->\n"));
  XString w("ponies");
  EXPECT_EQ(3, r.rules.stemPrefix(w));  // pony, ponies share "pon"
  EXPECT_EQ("pon", std::string(w.text()));
  XString c("cats");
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
  EXPECT_EQ(0, rule.apply(w));
  EXPECT_EQ("fly", std::string(w.text()));
  EXPECT_EQ(0, rule.applyReversed(w));
  EXPECT_EQ("flies", std::string(w.text()));
  XString s("ties");  // stem "t" is below the minimum of 2
  EXPECT_EQ(-1, rule.apply(s));
  EXPECT_EQ("ties", std::string(s.text()));
  rule.replacement[0] = 0;
  rule.replacementLength = 0;
  EXPECT_EQ(-1, rule.applyReversed(s));
}

}  // namespace
