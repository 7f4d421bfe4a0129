/*
 * Feeds request texts to the lexer and compares the tokens, field by field, with written-out
 * lists. The helper tokens runs one request through a new lexer and copies the results, so that
 * whole vectors can be compared. Since the connector table is shared by the whole process, the
 * fixture resets it before and after each of its tests; the test of quote fixing works on bare
 * strings and needs no fixture.
 */
#include "SEARCH/search_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies a token's fields, with a std::string of its own, so it outlives the lexer that owns the
// token. Equality lets vectors be compared at once, and the stream operator makes a failing
// comparison readable.
struct Tok {
  std::string text;
  int kind;
  int distance;
  int depth;
  int quoted;
  bool operator==(const Tok& o) const {
    return text == o.text && kind == o.kind && distance == o.distance && depth == o.depth && quoted == o.quoted;
  }
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.text << " k" << t.kind << " n" << t.distance << " d" << t.depth << " q" << t.quoted << "}";
}

std::vector<Tok> tokens(const char* request) {
  Alphabet alphabet;
  SearchLexer lexer(alphabet);
  lexer.tokenize(request, 0);
  std::vector<Tok> out;
  for (int i = 0; i < lexer.tokenCount(); ++i) {
    const SearchToken& t = lexer.token(i);
    out.push_back({t.text.text(), t.kind, t.distance, t.depth, t.quoted});
  }
  return out;
}

class SearchLexerTest : public ::testing::Test {
 protected:
  void SetUp() override { ConnectorTable::reset(); }
  void TearDown() override { ConnectorTable::reset(); }
};

TEST_F(SearchLexerTest, TokenTable) {
  struct Case {
    const char* request;
    // Fields in order: text, kind code, distance, depth, quoted.
    std::vector<Tok> expected;
  } cases[] = {
      {"apple w/5 pear", {{"apple", 0, 0, 0, 0}, {"wi5", 5, 5, 0, 0}, {"pear", 0, 0, 0, 0}}},
      {"a W/12 b", {{"a", 0, 0, 0, 0}, {"wi12", 5, 12, 0, 0}, {"b", 0, 0, 0, 0}}},
      {"a notwithin3 b", {{"a", 0, 0, 0, 0}, {"notwithin3", 6, 3, 0, 0}, {"b", 0, 0, 0, 0}}},
      {"a W/ b", {{"a", 0, 0, 0, 0}, {"w", 0, 0, 0, 0}, {"b", 0, 0, 0, 0}}},
      // Distances past what 32 bits hold are the largest one, never wrapped.
      {"a w/2147483647 b", {{"a", 0, 0, 0, 0}, {"wi2147483647", 5, INT32_MAX, 0, 0}, {"b", 0, 0, 0, 0}}},
      {"a w/4294967297 b", {{"a", 0, 0, 0, 0}, {"wi4294967297", 5, INT32_MAX, 0, 0}, {"b", 0, 0, 0, 0}}},
      {"a notwithin99999999999999999999 b",
       {{"a", 0, 0, 0, 0}, {"notwithin99999999999999999999", 6, INT32_MAX, 0, 0}, {"b", 0, 0, 0, 0}}},
      {"apple AND pear", {{"apple", 0, 0, 0, 0}, {"and", 3, 0, 0, 0}, {"pear", 0, 0, 0, 0}}},
      {"(a or b) and c",
       {{"a", 0, 0, 1, 0}, {"or", 7, 0, 1, 0}, {"b", 0, 0, 0, 0}, {"and", 3, 0, 0, 0}, {"c", 0, 0, 0, 0}}},
      {"x \"one and two\" y", {{"x", 0, 0, 0, 0}, {"\"one and two", 0, 0, 0, 1}, {"y", 0, 0, 0, 0}}},
      {"\"\"ab\" c\"",  // "" does not close; a quote ending a word is used up
       {{"\"\"ab", 0, 0, 0, 1}, {"c", 0, 0, 0, 0}}},
      {"a to b", {{"a", 0, 0, 0, 0}, {"to", 0, 0, 0, 0}, {"b", 0, 0, 0, 0}}},
      {"date contains (a to b)",
       {{"date", 0, 0, 0, 0}, {"contains", 2, 0, 0, 0}, {"a", 0, 0, 1, 0}, {"to", 9, 0, 1, 0}, {"b", 0, 0, 0, 0}}},
      {"colour%% eagle# run~ car&:2",
       {{"colour%%", 0, 0, 0, 0}, {"eagle#", 0, 0, 0, 0}, {"run~", 0, 0, 0, 0}, {"car&:2", 0, 0, 0, 0}}},
      {"10~~20", {{"\"!i0000000a~~!i00000014\"", 0, 0, 0, 0}}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, tokens(c.request)) << c.request;
  }
}

TEST_F(SearchLexerTest, UserConnectorsReplaceTheBuiltInWords) {
  // The unknown name XOR drops its pair, so bad stays a word. Names are matched without regard to
  // case, hence or and Not work. The word and is an ordinary one now that u stands for it.
  ConnectorTable::reset("{u=AND, either = or, bad = XOR, nah=Not}");
  std::vector<Tok> expected = {{"apple", 0, 0, 0, 0}, {"u", 3, 0, 0, 0},  {"pear", 0, 0, 0, 0},
                               {"and", 0, 0, 0, 0},   {"b", 0, 0, 0, 0},  {"either", 7, 0, 0, 0},
                               {"bad", 0, 0, 0, 0},   {"nah", 8, 0, 0, 0}};
  EXPECT_EQ(expected, tokens("apple u pear and b either bad nah"));
  // User words replace NOTWITHIN too, and no connector name in a pair can bring it back.
  EXPECT_EQ(0, ConnectorTable::lookup("notwithin3"));
  EXPECT_STREQ("u", ConnectorTable::nameOf(xnkAND));
  EXPECT_STREQ("Unknown", ConnectorTable::nameOf(xnkWITHIN));
}

TEST_F(SearchLexerTest, ConnectorLookup) {
  EXPECT_EQ(xnkAND, ConnectorTable::lookup("And"));
  EXPECT_EQ(xnkXFILTER, ConnectorTable::lookup("xfilter"));
  EXPECT_EQ(xnkNLQ, ConnectorTable::lookup("nlq"));
  EXPECT_EQ(0, ConnectorTable::lookup("andy"));
  int32_t length = 0;
  EXPECT_EQ(xnkWITHIN, ConnectorTable::lookup("WI7", &length));
  // The length covers WI alone, so the distance digits start at offset 2.
  EXPECT_EQ(2, length);
  EXPECT_EQ(0, ConnectorTable::lookup("WIx"));
  EXPECT_STREQ("W/", ConnectorTable::nameOf(xnkWITHIN));
  EXPECT_STREQ("NOTWITHIN", ConnectorTable::nameOf(xnkNOTWITHIN));
  EXPECT_STREQ("Unknown", ConnectorTable::nameOf(4));
}

TEST_F(SearchLexerTest, ALexerTokenizesAgainAsANewOne) {
  const std::string longWord(600, 'q');
  const std::string texts[] = {"apple and (pear w/5 plum)", "\"quoted words\" or 10~~20",
                               longWord + " or fig",        "fig",
                               "notw/3 a b c d e f g h",    ""};
  Alphabet alphabet;
  SearchLexer kept(alphabet);
  // The second round starts with spare tokens left by the first, so a stale kind, distance, depth
  // or text from an earlier request would show up against a new lexer's tokens.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : texts) {
      kept.tokenize(text.c_str(), 0);
      std::vector<Tok> seen;
      for (int i = 0; i < kept.tokenCount(); ++i) {
        const SearchToken& t = kept.token(i);
        seen.push_back({t.text.text(), t.kind, t.distance, t.depth, t.quoted});
        // Each token's room is a new token's.
        EXPECT_EQ(t.text.capacity(), XString(t.text.text()).capacity()) << text;
      }
      EXPECT_EQ(seen, tokens(text.c_str())) << text << ", round " << round;
    }
  }
}

TEST_F(SearchLexerTest, CursorToken) {
  Alphabet alphabet;
  SearchLexer lexer(alphabet);
  // The three words start at 0, 6 and 10, so the last start not past 7 is that of token 1.
  lexer.tokenize("apple and pear", 7);  // inside "and"
  EXPECT_EQ(1, lexer.cursorToken());
  lexer.tokenize("apple and pear", 10);  // the start of "pear"
  EXPECT_EQ(2, lexer.cursorToken());
  EXPECT_EQ(3, lexer.tokenCount());
}

TEST(FixQuotesTest, UnpairedQuoteBeforeXfilterBecomesBlank) {
  // One quote stands before xfilter, so it is the unpaired one; the pair after xfilter is neither
  // counted nor changed. The blank put in its place leaves two in a row.
  XString a("say \"hello xfilter (name \"x\")");
  lx::fixQuotes(a);
  EXPECT_EQ(std::string("say  hello xfilter (name \"x\")"), a.text());
  XString b("nlq (\"cats and dogs\")");
  lx::fixQuotes(b);
  EXPECT_EQ(std::string("nlq (\"cats and dogs\")"), b.text());
  // Quotes inside the natural-language wrap go; the wrap's own stay.
  XString c("NLQ (\"say \"hi\" now\") and xfilter (name \"x\")");
  lx::fixQuotes(c);
  EXPECT_EQ(std::string("NLQ (\"say  hi  now\") and xfilter (name \"x\")"), c.text());
}

TEST_F(SearchLexerTest, IntegerRangesBecomeQuotedConditionWords) {
  // In hexadecimal 1000 is 3e8, 5 is 5 and 16 is 10, each padded to eight digits. A range without
  // an upper end gets 7fffffff, the largest signed 32-bit value.
  std::vector<Tok> expected = {{"\"!i000003e8~~!i7fffffff\"", 0, 0, 0, 0}, {"\"!i00000005~~!i00000010\"", 0, 0, 0, 0}};
  EXPECT_EQ(expected, tokens("1000~~ 5~~16"));
}

}  // namespace
