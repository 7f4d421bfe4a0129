/*
 * Pins the table behind engineMessageText from several sides: exact wording for a sample of
 * numbers, gaps that must answer null, upper ranges without holes, and the form of the routing
 * marker. Texts are compared whole, since one lost blank or width would shift a formatted column.
 * The last test walks the full number range and also counts the texts.
 */
#include "OBJECTS/message_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MessageTexts, KnownTextsByNumber) {
  struct Case {
    int32_t number;
    const char* text;
  };
  const Case cases[] = {
      {1, "$E Unable to access index in directory %s."},
      {5, "$E Index in \"%s\" has incompatible format"},
      {13, "$E Operation timed out."},
      {112, "$E Not enough memory."},
      {161, "$Q Search limit reached (%ld files).  Halt search now?\n"},
      {193, "$Q Continue?"},
      {246, " files were not indexed because they were encrypted."},
      {251, "Index"},
      {257, " Type:       "},
      {263, " Directory:  %-40s"},
      {276, "%c%-8s%4s  Directory: %c:%-45s %c%c%s%c\n"},
      {301, "<Add new item>"},
      {4097, "View File"},
      {4105, "File %-8s of %s"},
      {4121, "Title"},
      {4187, "Indexes to search: "},
      {4205, "Filters: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const char* text = lx::engineMessageText(c.number);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(MessageTexts, DiskSpaceQuestionHasLineBreaksAndThreePlaceholders) {
  std::string text = lx::engineMessageText(2);
  // A search backwards from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("$Q ", 0), 0u);
  EXPECT_NE(text.find("drive %s.\n\n Space needed: %sk (estimated)\nSpace available: %sk\n\n"), std::string::npos);
  size_t placeholders = 0;
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 1)) ++placeholders;
  EXPECT_EQ(placeholders, 3u);
  // The closing question is 16 characters long, so the tail of that length must equal it.
  EXPECT_EQ(text.substr(text.size() - 16), "Continue anyway?");
}

TEST(MessageTexts, HighlightHeaderIsHtmlWithDoubledPercents) {
  const char* text = lx::engineMessageText(4206);
  // Has to stop the test here: building a std::string from null is undefined.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text),
            "<A NAME=\"hit0\"></A>\n<H1>%%Filename%% (with hits highlighted)</H1>\n"
            "<A HREF=\"%%Link%%\"><H4>Click here to view the original file</A></H4>\n"
            "<A HREF=\"JavaScript:gotoHit('hit1')\"><H4>Click here to see the first hit</H4></A>\n"
            "<BR><HR><HR>");
}

TEST(MessageTexts, UnlistedNumbersHaveNoText) {
  // Covers both ends of the range and the holes inside it; 4207 is one past kHighestMessageNumber,
  // and -1 and 70000 must answer null too.
  for (int32_t n : {-1, 0, 12, 14, 111, 192, 302, 4000, 4096, 4122, 4186, 4207, 70000})
    EXPECT_EQ(lx::engineMessageText(n), nullptr) << n;
}

TEST(MessageTexts, UpperRangesAreComplete) {
  for (int32_t n = 4097; n <= 4121; ++n) EXPECT_NE(lx::engineMessageText(n), nullptr) << n;
  for (int32_t n = 4187; n <= lx::kHighestMessageNumber; ++n) EXPECT_NE(lx::engineMessageText(n), nullptr) << n;
}

TEST(MessageTexts, EveryMarkerIsAKindLetterAndABlank) {
  int32_t texts = 0;
  for (int32_t n = 0; n <= lx::kHighestMessageNumber; ++n) {
    const char* text = lx::engineMessageText(n);
    if (text == nullptr) continue;
    ++texts;
    if (text[0] != '$') continue;
    EXPECT_TRUE(std::strchr("EIQ", text[1]) != nullptr && text[2] == ' ') << n << ": " << text;
  }
  // Catches a text added or dropped by accident; adding one on purpose means raising this number.
  EXPECT_EQ(texts, 221);
}

}  // namespace
