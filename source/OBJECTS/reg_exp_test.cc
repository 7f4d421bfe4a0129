/*
 * Checks the engine from outside, through compile results, match offsets and match lengths. The
 * table tests build a fresh RegExp for each row, so no compiled program carries over, and a trace
 * names the row that failed. Sizes at the edge of the 128 units and patterns that do not compile
 * have tests of their own, and the last test covers the two free functions that compile and search
 * in one call.
 */
#include "OBJECTS/reg_exp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One search and its expected answer. The offset counts from the beginning of the text, not from
// start: "ab" in "abxab" searched from 1 is expected at 3. A row without a match expects length 0.
struct FindCase {
  const char* pattern;
  const char* text;
  int32_t start;
  int32_t offset;  // -1: no match
  int32_t length;
};

// Every pattern here must compile: the ASSERT in the loop leaves the whole test at the first one
// that does not, and the rows after it are not run.
TEST(RegExp, FindTable) {
  // Literals such as "\xDE" "b" are split because a hex escape takes in all hex digits that
  // follow, and b is one. "\xDB" is '[' plus 128, so its rows show that the high bit is neither
  // dropped nor mistaken for pattern syntax.
  const FindCase cases[] = {
      // repetition
      {"ab*c", "ac", 0, 0, 2},
      {"ab*c", "abc", 0, 0, 3},
      {"ab*c", "abbbc", 0, 0, 5},
      {"ab+c", "ac", 0, -1, 0},
      {"ab+c", "xabbc", 0, 1, 4},
      {"ab?c", "ac", 0, 0, 2},
      {"ab?c", "abc", 0, 0, 3},
      {"ab?c", "abbc", 0, -1, 0},
      {"a.*b", "xaxxbyb", 0, 1, 6},  // greedy, then gives back to the last b
      // anchors
      {"^abc", "xabc", 0, -1, 0},
      {"^abc", "abcx", 0, 0, 3},
      {"^bc", "abc", 1, 1, 2},  // the start is where the search began
      {"abc$", "xabc", 0, 1, 3},
      {"abc$", "abc\nmore", 0, 0, 3},
      {"abc$", "abcd", 0, -1, 0},
      {"a$b", "xa$b", 0, 1, 3},  // "$" inside the pattern is a literal
      {"a^b", "a^b", 0, 0, 3},
      // classes
      {"[a-c]+", "xxbcay", 0, 2, 3},
      {"[^a-c]", "abz", 0, 2, 1},
      {"[-x]", "ab-", 0, 2, 1},
      {"[^-x]", "-xq", 0, 2, 1},
      {"[0-9]+", "ab123c", 0, 2, 3},
      {"[ab", "xb", 0, 1, 1},  // a class left open ends with the pattern
      {"[\\T]", "a\tb", 0, 1, 1},
      // escapes
      {"\\T", "a\tb", 0, 1, 1},
      {"\\t", "a\tb", 0, 1, 1},
      {"\\X41", "zA", 0, 1, 1},
      {"\\101", "zA", 0, 1, 1},
      {"\\^A", "z\x01", 0, 1, 1},
      {"\\N", "a\nb", 0, 1, 1},
      {"\\S", "a b", 0, 1, 1},
      {"\\R", "a\rb", 0, 1, 1},
      {"\\.", "abc.d", 0, 3, 1},
      {"a\\", "xa\\", 0, 1, 2},
      // dot
      {"a.c", "a\nc", 0, -1, 0},
      {"a.", "a", 0, -1, 0},
      {"a.c", "abc", 0, 0, 3},
      // search offset
      {"ab", "abxab", 1, 3, 2},
      {"ab", "abxab", 5, -1, 0},
      // empty matches: length 1 at the search offset, 0 further on
      {"x*", "abc", 0, 0, 1},
      {"b*$", "aaa", 0, -1, 0},
      // a line feed ends the pattern
      {"ab\nzz", "xab", 0, 1, 2},
      // chars above 127 are literals and class members of their own
      {"\xDB", "a\xDBz", 0, 1, 1},
      {"\xAA+", "a\xAA\xAAz", 0, 1, 2},
      {"\xDE"
       "b",
       "a\xDE"
       "b",
       0, 1, 2},
      {"\xDB", "a[z", 0, -1, 0},
      {"[0-9]",
       "\xB5"
       "5",
       0, 1, 1},
      {"[\xE0-\xE2]", "a\xE1", 0, 1, 1},
      {"\\0", "abc", 0, -1, 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::string("pattern '") + c.pattern + "' text '" + c.text + "'");
    RegExp re(c.pattern);
    ASSERT_EQ(re.compileResult(), RegExp::kCompiled);
    // No search reports -5, so a find that left the length alone would fail even the rows that
    // expect 0.
    int32_t length = -5;
    EXPECT_EQ(re.find(c.text, length, c.start), c.offset);
    EXPECT_EQ(length, c.length);
  }
}

// Only the patterns made of anchors match an empty text; "a*" does not, although it may repeat
// zero times. The length is 1 even here, so offset plus length can lie past the terminator.
TEST(RegExp, EmptyText) {
  struct Case {
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {{"$", true}, {"^", true}, {"^$", true}, {"a*", false}, {"a", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    RegExp re(c.pattern);
    int32_t length = -5;
    EXPECT_EQ(re.find("", length, 0), c.matches ? 0 : -1);
    EXPECT_EQ(length, c.matches ? 1 : 0);
  }
}

// A plain char takes one unit, a class 17 and the end code one. So 127 chars fill the program
// exactly, while 111 chars and a class need 111 + 17 + 1 = 129 and fail.
TEST(RegExp, CompileErrors) {
  struct Case {
    std::string pattern;
    int32_t result;
  };
  const Case cases[] = {
      {"", RegExp::kErrorEmpty},
      {"\nabc", RegExp::kErrorEmpty},
      {"*a", RegExp::kErrorEmpty},
      {"+a", RegExp::kErrorEmpty},
      {"?a", RegExp::kErrorEmpty},
      {"a**", RegExp::kErrorFull},
      {"a+?", RegExp::kErrorFull},
      {"^*", RegExp::kErrorFull},
      {std::string(130, 'a'), RegExp::kErrorFull},
      {std::string(127, 'a'), RegExp::kCompiled},
      {std::string(110, 'a') + "[a-z]", RegExp::kCompiled},  // 110 + 17 + end = 128
      {std::string(111, 'a') + "[a-z]", RegExp::kErrorFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    RegExp re(c.pattern.c_str());
    EXPECT_EQ(re.compileResult(), c.result);
  }
  // Null counts as an empty pattern, so callers need not test for it first.
  RegExp nullPattern(nullptr);
  EXPECT_EQ(nullPattern.compileResult(), RegExp::kErrorEmpty);
}

// The text equals the pattern's tail, so a partly built program could be caught matching; the
// preset 7 shows that the length is cleared as well.
TEST(RegExp, UncompiledPatternNeverMatches) {
  RegExp re("*abc");
  int32_t length = 7;
  EXPECT_EQ(re.find("abc", length, 0), -1);
  EXPECT_EQ(length, 0);
}

// 126 + 1 chars and the end code fill all 128 units. The x makes the attempt at offset 0 fail, so
// the full program has to match from offset 1.
TEST(RegExp, LongestProgramMatches) {
  const std::string pattern = std::string(126, 'a') + "b";
  const std::string text = "x" + std::string(126, 'a') + "b";
  RegExp re(pattern.c_str());
  ASSERT_EQ(re.compileResult(), RegExp::kCompiled);
  int32_t length = 0;
  EXPECT_EQ(re.find(text.c_str(), length, 0), 1);
  EXPECT_EQ(length, 127);
}

TEST(RegExp, FreeFunctions) {
  int32_t offset = 99;
  int32_t length = 99;
  EXPECT_EQ(regexMatch("xxabbc", "ab+c", offset, length), 2);
  EXPECT_EQ(offset, 2);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(regexMatch("xx", "ab", offset, length), -1);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(length, 0);

  const char* text = "Subject: hello";
  // "Subject: " is 9 chars long and holds no small h, so the match starts at 9.
  EXPECT_EQ(regexFind(text, "h[a-z]+"), text + 9);
  EXPECT_EQ(regexFind(text, "^hello"), nullptr);
  // A pattern that does not compile gives null, just like one that is not found; regexFind cannot
  // tell the two apart.
  EXPECT_EQ(regexFind(text, "**"), nullptr);
}

}  // namespace
