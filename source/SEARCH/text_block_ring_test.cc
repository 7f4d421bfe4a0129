/*
 * Checks that a full ring drops its oldest blocks and that the paragraph search passes over blocks
 * without visible text.
 */
#include "SEARCH/text_block_ring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

ReportBlock block(const std::string& text, uint32_t paragraph) {
  ReportBlock b;
  std::memcpy(b.line.text, text.data(), text.size());
  b.line.length = static_cast<int16_t>(text.size());
  b.line.lineType = TextLine::kParagraphEnd;
  b.paragraph = paragraph;
  return b;
}

}  // namespace

TEST(TextBlockRing, FullRingOverwritesTheOldest) {
  TextBlockRing ring(3);
  for (int i = 0; i < 5; ++i) ring.add(block("b" + std::to_string(i), static_cast<uint32_t>(i)));
  ASSERT_EQ(ring.count(), 3);
  // Five adds to three slots leave b2, b3 and b4, so position i holds number i + 2.
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(ring.at(i).line.text, ("b" + std::to_string(i + 2)).c_str());
  EXPECT_EQ(ring.at(0).paragraph, 2u);
  ring.clear();
  EXPECT_EQ(ring.count(), 0);
  ring.add(block("again", 7));
  EXPECT_STREQ(ring.at(0).line.text, "again");
}

TEST(TextBlockRing, FindParagraphSkipsBlankBlocks) {
  TextBlockRing ring(10);
  ring.add(block("one", 1));
  ring.add(block("   ", 2));
  ring.add(block("\x03hidden\x03", 2));
  ring.add(block("two", 2));
  ring.add(block("three", 3));
  EXPECT_EQ(ring.findParagraph(1), 0);
  // Paragraph 2 has three blocks: blanks at position 1, text between \x03 marks at 2, which counts
  // as blank, and "two" at 3.
  EXPECT_EQ(ring.findParagraph(2), 3);
  EXPECT_EQ(ring.findParagraph(3), 4);
  EXPECT_EQ(ring.findParagraph(9), -1);
}
