/*
 * Compares whole formatted results with expected texts, first for conversions that consume
 * arguments in order and then for inserts that pick them by number. Edge cases include missing
 * arguments, unknown letters and a lone percent sign.
 */
#include "platform/text_format.h"

#include <gtest/gtest.h>

namespace {

using lx::formatText;

TEST(TextFormat, PrintfConversionsTakeTheArgumentsInOrder) {
  // TextArg converts implicitly from numbers and texts, so one row can mix both.
  struct Case {
    std::u16string pattern;
    std::vector<lx::TextArg> args;
    std::u16string out;
  };
  const Case cases[] = {
      {u"Copy (%d) of %s", {3, u"name"}, u"Copy (3) of name"},
      {u" %.2d", {7}, u" 07"},
      {u" %.5d", {123}, u" 00123"},
      {u"%02d-%2d|%-3d|", {5, 6, 7}, u"05- 6|7  |"},
      {u"%ld %u %x %X", {-4, -1, 255, 255}, u"-4 4294967295 ff FF"},
      {u"%I64d", {int64_t{1} << 40}, u"1099511627776"},
      {u"%ls and %S", {u"a", u"b"}, u"a and b"},
      {u"%.3s|%5s", {u"abcdef", u"ab"}, u"abc|   ab"},
      {u"100%% %c", {int32_t{u'x'}}, u"100% x"},
      {u"%d %d", {1}, u"1 "},          // no argument: nothing
      {u"%q stays", {}, u"%q stays"},  // not a conversion
      {u"ends in %", {}, u"ends in %"},
      {u"%s", {42}, u"42"},  // a number where a text is asked for
  };
  for (const Case& c : cases) EXPECT_EQ(formatText(c.pattern, c.args), c.out);
}

TEST(TextFormat, PositionalInsertsTakeTheArgumentOfTheirNumber) {
  // Order in the pattern does not matter, only the number.
  EXPECT_EQ(formatText(u"%2 before %1", {u"one", u"two"}), u"two before one");
  EXPECT_EQ(formatText(u"%1 is not a library.", {u"/x.so"}), u"/x.so is not a library.");
  EXPECT_EQ(formatText(u"%1!d! bytes of %2!s!", {12, u"f"}), u"12 bytes of f");
  // The conversion between the marks brings its own flag and width.
  EXPECT_EQ(formatText(u"%1!04d!", {7}), u"0007");
  EXPECT_EQ(formatText(u"[%3]", {u"a"}), u"[]");
  // Both digits belong to the number; reading one would give "1" followed by "2".
  EXPECT_EQ(formatText(u"%12", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"twelve"}),
            u"twelve");
}

}  // namespace
