/*
 * Checks the text helpers against tables of inputs and expected results, with most weight on edge
 * cases such as empty texts, missing separators and numbers made only of nines. Helpers that work
 * in place get a fresh text to change, which is then compared.
 */
#include "publishing/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/unicode_text.h"

namespace {

// Gives failure messages a readable UTF-8 form of the text.
std::string u8(const std::u16string& s) { return lx::utf16ToUtf8(s); }

TEST(TextHelpers, PiecesOfPathsAndNames) {
  struct Case {
    // The last four fields are the results expected of the four functions called in the loop, in
    // the same order.
    std::u16string text, after, upTo, extension, noExtension;
  };
  const Case cases[] = {
      {u"/web/pics/My.Trip.jpg", u"My.Trip.jpg", u"/web/pics/", u"jpg", u"/web/pics/My.Trip"},
      {u"plain", u"plain", u"", u"", u"plain"},       // no separator, no dot
      {u"name.", u"name.", u"", u"", u"name"},        // ends in its dot
      {u".hidden", u".hidden", u"", u"hidden", u""},  // begins with its only dot
      {u"/folder/", u"", u"/folder/", u"", u"/folder/"},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.text));
    EXPECT_EQ(AfterLastSeparator(c.text, u'/'), c.after);
    EXPECT_EQ(UpToLastSeparator(c.text, u'/'), c.upTo);
    EXPECT_EQ(GetExtension(c.text), c.extension);
    EXPECT_EQ(RemoveExtension(c.text), c.noExtension);
  }
}

TEST(TextHelpers, SlashesAndBreaks) {
  std::u16string path = u"pub\\web\\\\x/y";
  BackslashesToSlashes(&path);
  // Each backslash is replaced on its own, so a doubled one stays a doubled slash.
  EXPECT_EQ(path, u"pub/web//x/y");
  // The carriage return is kept, since only the line feed is replaced.
  EXPECT_EQ(NewlinesToBreaks(u"one\ntwo\n\nthree\r\n"), u"one<BR>two<BR><BR>three\r<BR>");
  EXPECT_EQ(NewlinesToBreaks(u""), u"");
}

TEST(TextHelpers, WebSafeNames) {
  struct Case {
    std::u16string name;
    bool shortNames;
    std::u16string safe;
  };
  // The dot is unsafe too, so an extension runs into the name. The cut to 8 comes after the
  // removal: "My Trip (2008).jpg" becomes "MyTrip2008jpg" and then "MyTrip20".
  const Case cases[] = {
      {u"My Trip (2008).jpg", false, u"MyTrip2008jpg"},
      {u"My Trip (2008).jpg", true, u"MyTrip20"},
      {u"(())", false, u"A"},
      {u"(())", true, u"A"},
      {u"", false, u"A"},
      {u"\\/:*?\"<>|#%. ()',!~@$^&(){}[];", false, u"A"},  // every unsafe character
      {u"a-b_c+d=e", false, u"a-b_c+d=e"},                 // not in the set
      {u"Stra\u00dfe", true, u"Stra\u00dfe"},              // short already, letters kept
      {u"abcdefgh", true, u"abcdefgh"},
      {u"abcdefghi", true, u"abcdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.name) + (c.shortNames ? " 8.3" : ""));
    EXPECT_EQ(MakeWebSafeName(c.name, c.shortNames), c.safe);
  }
}

TEST(TextHelpers, NameSuffixesCountUpInTheirOwnWidth) {
  // Only digits at the very end count as the number, so "x_Dir" gets a new suffix despite its
  // underscore, while "007" is a number as a whole.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Doc_01", u"Doc_02"},
      {u"Doc_09", u"Doc_10"},
      {u"Doc_99", u"Doc_100"},
      {u"Doc", u"Doc_01"},
      {u"007", u"008"},
      {u"999", u"1000"},
      {u"", u"_01"},
      {u"a0099", u"a0100"},
      {u"x_Dir", u"x_Dir_01"},
      // Longer than any integer: counted digit by digit.
      {u"n99999999999999999999", u"n100000000000000000000"},
  };
  for (const auto& [before, after] : cases) {
    // A copy, because the function changes its argument and the table is constant.
    std::u16string text = before;
    IncrementNameSuffix(&text);
    EXPECT_EQ(text, after) << u8(before);
  }
}

TEST(TextHelpers, MessageInsertsByNumberAndInOrder) {
  // Numbered inserts may come in another order than their arguments, and one may be used twice.
  std::u16string text = u"Entry %2 in [%1]; again %1.";
  FormatMessageText(&text, {u"Item3", u"Page2File"});
  EXPECT_EQ(text, u"Entry Page2File in [Item3]; again Item3.");
  text = u"In [%s] of the list";
  FormatMessageText(&text, {u"Item1"});
  EXPECT_EQ(text, u"In [Item1] of the list");
  text = u"%1 and %3";  // an insert without an argument gives nothing
  FormatMessageText(&text, {u"a"});
  EXPECT_EQ(text, u"a and ");
  EXPECT_EQ(AppendNumber(u"Item", 12), u"Item12");
  EXPECT_EQ(AppendNumber(u"Page", 1), u"Page1");
}

}  // namespace
