/*
 * Builds lines with DelimitedText, takes them apart again and compares both the field and the text
 * left in the line. The last tests cover StringTokenizer, which cuts a text at the chars of a
 * separator set and returns null at the end.
 */
#include "OBJECTS/delimited_text.h"

#include <gtest/gtest.h>

#include "OBJECTS/string_tokenizer.h"

namespace {

TEST(DelimitedText, BuildsALine) {
  DelimitedText line(128);
  line.addField("a b");
  EXPECT_STREQ(line, "\"a b\"");
  line.addField("x");
  EXPECT_STREQ(line, "\"a b\",x");
  line.addField("say \"hi\"");
  line.addNumber(-12);
  line.setHex();
  // The radix set just before affects only numbers added from here on, so -12 stays decimal while
  // 255 becomes ff.
  line.addNumber(255);
  EXPECT_STREQ(line, "\"a b\",x,\"say \"\"hi\"\"\",-12,ff");
  DelimitedText numbers(32);
  numbers.setGrouping(true);
  numbers.addNumber(1234);
  EXPECT_STREQ(numbers, "1234") << "grouping is switched off";
  DelimitedText plain(16);
  plain.appendDoubledQuotes("a\"b");
  EXPECT_STREQ(plain, "a\"\"b");
}

TEST(DelimitedText, TakesFieldsApart) {
  DelimitedText line(128);
  // The first field runs to the last quote: both commas before it are inside quotes, and each
  // doubled quote gives one.
  line = "  \"a,\"\"b\"\",c\",d";
  XString field;
  EXPECT_EQ(line.takeField(field), 0);
  EXPECT_STREQ(field, "a,\"b\",c");
  EXPECT_STREQ(line, "d");
  EXPECT_EQ(line.takeField(field), 0);
  EXPECT_STREQ(field, "d");
  EXPECT_STREQ(line, "");
  EXPECT_EQ(line.takeField(field), -1);
  EXPECT_STREQ(field, "");

  line = "one,,three";
  line.takeField(field);
  EXPECT_EQ(line.takeField(field), 0);
  EXPECT_STREQ(field, "") << "an empty field between two separators";
  line.takeField(field);
  EXPECT_STREQ(field, "three");
  line = "   ";
  EXPECT_EQ(line.takeField(field), -1);
}

TEST(DelimitedText, RoundTrip) {
  DelimitedText line(256);
  const char* fields[] = {"plain", "with space", "comma,inside", "quote\"inside", ""};
  for (const char* f : fields) line.addField(f);
  XString out;
  for (const char* f : fields) {
    if (*f == 0) break;  // a trailing empty field leaves nothing to take
    ASSERT_EQ(line.takeField(out), 0);
    EXPECT_STREQ(out, f);
  }
}

TEST(StringTokenizer, SeparatorsAndQuotes) {
  StringTokenizer t("a, \"b c\",d", ", ", '"');
  EXPECT_STREQ(t.next(), "a");
  EXPECT_STREQ(t.next(), "b c");
  EXPECT_STREQ(t.next(), "d");
  EXPECT_EQ(t.next(), nullptr);
  EXPECT_EQ(t.next(), nullptr);

  StringTokenizer blanks("  ,, ", ", ");
  EXPECT_EQ(blanks.next(), nullptr);
  // An unclosed quote takes the rest of the text as one token, blanks included.
  StringTokenizer open("x \"unclosed rest", " ");
  EXPECT_STREQ(open.next(), "x");
  EXPECT_STREQ(open.next(), "unclosed rest");
  EXPECT_EQ(open.next(), nullptr);
  StringTokenizer empty(nullptr, ",");
  EXPECT_EQ(empty.next(), nullptr);
}

TEST(StringTokenizer, TokensStayValid) {
  StringTokenizer t("one two three", " ");
  // All three pointers are compared after the last call, so a tokenizer that reused one buffer for
  // each token would fail.
  const char* a = t.next();
  const char* b = t.next();
  const char* c = t.next();
  EXPECT_STREQ(a, "one");
  EXPECT_STREQ(b, "two");
  EXPECT_STREQ(c, "three");
}

}  // namespace
