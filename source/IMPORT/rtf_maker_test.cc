/*
 * Compares the RTF that RtfMaker writes with the exact expected text, for a typed document with a
 * field and a label, and for the tab stops of a paragraph reset.
 */
#include "IMPORT/rtf_maker.h"

#include <gtest/gtest.h>

#include <string>

TEST(RtfMakerTest, DocumentFieldsAndEscapes) {
  RtfMaker m;
  m.beginDocumentOfType("Mail Message");
  m.putText("a{b}\\c\td\ne");
  m.putField("Sent By", "x}y");
  m.setBold(true);
  m.setFirstIndent(-360);
  m.beginLabel("Note");
  m.putChar('{');
  m.endLabel();
  const std::string expected =
      "{\\rtf1\\ansi\n{\\LexhoundType Mail Message}\n"
      "a\\{b\\}\\\\c\\tab d\\par \ne"
      "\\par\\li1152\\fi0\\b Sent By:  \\plain {\\LexhoundField Sent_By}x\\}y\\par {\\LexhoundField }"
      "\\b \\fi-360 \\par \n[Note: \\{]\\par \n";
  EXPECT_EQ(std::string(m.text(), static_cast<size_t>(m.length())), expected);
  m.beginDocument();
  // Nothing of the first document may remain, since beginDocument clears the string.
  EXPECT_STREQ(m.text(), "{\\rtf1\\ansi\n");
}

TEST(RtfMakerTest, ResetParagraphSetsTenTabStops) {
  RtfMaker m(64);  // grows past a small start
  m.resetParagraph();
  const std::string t = m.text();
  EXPECT_EQ(t.rfind("\\pard\\margl0\\plain\\li0\\fi0\\par\\tx2304 \\tx4608 ", 0), 0u);
  // The tenth and last stop: 10 * 2304.
  EXPECT_NE(t.find("\\tx23040 "), std::string::npos);
}
