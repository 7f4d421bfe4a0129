/*
 * Runs patterns and values through FormatString and compares the finished text. Most tests are
 * tables of pattern, values and expected result that go through fill(), which picks the add method
 * from each value's type. The others call the methods directly, to look at the text or the scan
 * position between two values.
 */
#include "OBJECTS/format_string.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// One value to fill: a text, a number or a char.
using Value = std::variant<const char*, int32_t, char>;

// The literal's type decides the call: 5 goes to addNumber, but 'C' goes to addChar, which fills
// in its code 67. The text is copied into the returned string before f is destroyed.
std::string fill(const char* pattern, const std::vector<Value>& values) {
  FormatString f(pattern);
  for (const Value& v : values) {
    if (auto* t = std::get_if<const char*>(&v))
      f.addText(*t);
    else if (auto* n = std::get_if<int32_t>(&v))
      f.addNumber(*n);
    else
      f.addChar(std::get<char>(v));
  }
  return f.text();
}

TEST(FormatString, FillsPlaceholdersInOrder) {
  struct Case {
    const char* pattern;
    std::vector<Value> values;
    const char* expected;
  };
  // In "50%" the "%" at the end is a placeholder of one char, so x replaces it. "ERROR: " has
  // none, so each value is appended after a blank, which together with the pattern's own blank
  // gives two before the a.
  const Case cases[] = {
      {"Index %s has %ld words", {"A", 12}, "Index A has 12 words"},
      {"%-10s|", {"ab"}, "ab        |"},
      {"%5.2s|", {"abcdef"}, "   ab|"},
      {"%ls", {"ab"}, "ab"},
      {"[%s]", {""}, "[]"},
      {"[%s]", {static_cast<const char*>(nullptr)}, "[(null)]"},
      {"100%% of %s", {"x"}, "100% of x"},
      {"50%", {"x"}, "50x"},
      {"n%l", {5}, "n5"},
      {"ERROR: ", {"a", 5}, "ERROR:  a 5"},
      {"x", {'y'}, "x y"},
      {"%x/%X/%u", {255, 255, -1}, "ff/FF/4294967295"},
      {"%04d|%-4d|%+d", {7, 7, 7}, "0007|7   |+7"},
      {"%ld", {-42}, "-42"},
      {"%s files", {3}, "3 files"},
      {"%-4s|", {3}, "3   |"},
      {"%ld", {"text"}, "text"},
      {"drive %d", {'C'}, "drive 67"},
      {"code %d", {static_cast<char>(0xE9)}, "code 233"},
      {"%s and %s", {"a"}, "a and %s"},
      {"%s", {"a", "b", 3}, "a b 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(fill(c.pattern, c.values), c.expected);
  }
}

// A value is never read as a pattern, and a "%" that does not start a placeholder
// of flags, width, precision and "l" is kept as it stands.
TEST(FormatString, InsertedValuesAndStrayPercentsAreNotPlaceholders) {
  struct Case {
    const char* pattern;
    std::vector<Value> values;
    const char* expected;
  };
  // "%ll5d" passes the scan for placeholder chars but fails the body check, since only one "l" may
  // stand there and only at the end; the search then goes on to "%d".
  const Case cases[] = {
      {"File %s: %d words", {"a%n%s.doc", 5}, "File a%n%s.doc: 5 words"},
      {"File %s", {"%n%n%n%n", "x"}, "File %n%n%n%n x"},
      {"Open %s", {"%s%d", 3}, "Open %s%d 3"},
      {"%s, %s", {"100%", "b"}, "100%, b"},
      {"%s and more", {"50%%", 1}, "50%% and more 1"},
      {"ERROR: ", {"%s", "b"}, "ERROR:  %s b"},
      {"a %n b %s", {"x"}, "a %n b x"},
      {"w %*d %d", {4}, "w %*d 4"},
      {"%p %d", {9}, "%p 9"},
      {"%5.2f %s", {"t"}, "%5.2f t"},
      {"%c|%d", {'A'}, "%c|65"},
      {"%ll5d %d", {1}, "%ll5d 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(fill(c.pattern, c.values), c.expected);
  }
}

TEST(FormatString, FoldsDoublePercentOnlyWhereItSearches) {
  FormatString f("%s 100%%");
  // The scan position is now 1, just behind the inserted a, so the "%%" has not been looked at
  // yet.
  f.addText("a");
  EXPECT_STREQ(f.text(), "a 100%%");
  f.addText("b");  // the search passes the pair now and folds it
  EXPECT_STREQ(f.text(), "a 100% b");
}

TEST(FormatString, AnOverlongPlaceholderCountsAsNone) {
  // With its "%" and "d" this one takes 11 chars, one over the limit of 10. The search gives up
  // there, so the number is appended.
  EXPECT_EQ(fill("v %123456789d", {5}), "v %123456789d 5");
  EXPECT_EQ(fill("%-8.3ld|", {5}), "005     |");  // 7 chars: still a placeholder
}

TEST(FormatString, EmptyStringTakesTheFirstTextAsPattern) {
  FormatString f;
  f.addText("P %s=%d");
  // Taking the pattern sets the position back to 0; otherwise the search would start behind the
  // pattern's own placeholders.
  EXPECT_EQ(f.scanPosition(), 0);
  f.addText("v").addNumber(2);
  EXPECT_STREQ(f.text(), "P v=2");
}

TEST(FormatString, ResultIsClippedToItsCapacity) {
  std::string longText(600, 'a');
  EXPECT_EQ(fill("%s", {longText.c_str()}), std::string(480, 'a'));
  std::string head(100, 'h');
  std::string pattern = head + "%s|";
  std::string result = fill(pattern.c_str(), {longText.c_str()});
  ASSERT_EQ(result.size(), 511u);
  // Without the "%s", 101 chars remain, which leaves room for 410 of the 480 value chars. The "|"
  // behind the insert is kept.
  EXPECT_EQ(result, head + std::string(410, 'a') + "|");  // the insert is clipped
  // A huge width fills the rest of the string and no more.
  std::string wide = fill("x%99999999d", {5});
  // Eight digits make the placeholder exactly 10 chars, so it is accepted. The width is cut to
  // 512, which puts the 5 in column 512, past the 511 chars that are printed; 510 of the blanks
  // fit behind the x.
  EXPECT_EQ(wide.size(), 511u);
  EXPECT_EQ(wide, "x" + std::string(510, ' '));
}

}  // namespace
