#include "IMPORT/text_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "IMPORT/alphabet.h"
#include "OBJECTS/xstring.h"

namespace {

// Feeds text into a started line; returns the lines that ended.
std::vector<TextLine> layout(TextFormat& f, const std::string& input) {
  std::vector<TextLine> lines;
  f.startLine();
  for (char ch : input) {
    f.putChar(static_cast<uint8_t>(ch));
    while (f.isLineEnded()) {
      lines.push_back(f.line());
      if (f.isTextEnded()) return lines;
      f.startLine();
    }
  }
  return lines;
}

// The same, but runs of plain text go in through putPlain.
std::vector<TextLine> layoutByRuns(TextFormat& f, const std::string& input) {
  std::vector<TextLine> lines;
  f.startLine();
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  const int n = static_cast<int>(input.size());
  for (int i = 0; i < n;) {
    const int taken = f.putPlain(bytes + i, n - i);
    i += taken;
    if (taken == 0) f.putChar(bytes[i++]);
    while (f.isLineEnded()) {
      lines.push_back(f.line());
      if (f.isTextEnded()) return lines;
      f.startLine();
    }
  }
  return lines;
}

// The same, but each line first offered to putPlainLine; counts the lines it took.
std::vector<TextLine> layoutByLines(TextFormat& f, const std::string& input, int& taken) {
  std::vector<TextLine> lines;
  taken = 0;
  f.startLine();
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  const int n = static_cast<int>(input.size());
  bool lineStart = true;
  for (int i = 0; i < n;) {
    int step = lineStart ? f.putPlainLine(bytes + i, n - i) : 0;
    lineStart = false;
    if (step > 0) {
      ++taken;
      EXPECT_TRUE(f.isLineEnded());
    } else {
      step = f.putPlain(bytes + i, n - i);
      if (step == 0) f.putChar(bytes[i++]);
    }
    i += step;
    while (f.isLineEnded()) {
      lines.push_back(f.line());
      if (f.isTextEnded()) return lines;
      f.startLine();
      lineStart = true;
    }
  }
  return lines;
}

std::vector<std::string> words(const TextLine& line) {
  std::vector<std::string> out;
  for (int i = 0; i < line.wordCount; ++i)
    out.emplace_back(line.text + line.wordOffsets[i], static_cast<size_t>(line.wordLengths[i]));
  return out;
}

std::string plain(const TextLine& line) {
  XString s(2048);
  line.getText(s);
  return s.text();
}

}  // namespace

TEST(TextFormatTest, LongRunIsCutBeforeItsLastCharacter) {
  TextFormat f;
  std::string input(300, 'a');
  input += '\n';
  auto lines = layout(f, input);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].length, 249);
  EXPECT_EQ(lines[0].lineType, TextLine::kWrapped);
  EXPECT_EQ(lines[0].wordCount, 1);
  EXPECT_EQ(lines[1].length, 51);
  EXPECT_EQ(lines[1].wordCount, 0);  // the rest of the cut word is not counted again
  EXPECT_EQ(lines[1].lineType, TextLine::kParagraphEnd);
  EXPECT_EQ(lines[1].firstWord, 1u);
}

TEST(TextFormatTest, AWordWiderThanAnIndentedLineIsCutNotMovedOnForEver) {
  // A word with no break point, in a line that starts where the next one
  // will start too (an indent level, a negative first indent clamped to 0),
  // is cut; one whose line starts right of the next line's start (a tab at
  // the line start) moves whole to the next line first.
  const struct {
    const char* name;
    int32_t leftMargin, firstIndent, level;
    bool tabFirst;
    bool movesWhole;
  } cases[] = {
      {"indent level", 0, 0, 5, false, false},
      {"negative first indent", 0, -2, 0, false, false},
      {"first indent past the margin", 10, -12, 0, false, false},
      {"indent level and margin", 8, 0, 3, false, false},
      {"tab at the line start", 0, 0, 0, true, true},
  };
  const std::string word(300, 'q');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFormat f;
    f.setLeftMargin(c.leftMargin);
    f.setFirstIndent(c.firstIndent);
    f.setIndentLevel(c.level);
    const std::string input = (c.tabFirst ? "\t" : "") + word + "\n";
    // Lines are taken until the paragraph ends; a layout that makes no
    // progress is stopped.
    std::vector<TextLine> lines;
    f.startLine();
    for (char ch : input) {
      f.putChar(static_cast<uint8_t>(ch));
      while (f.isLineEnded() && lines.size() < 50) {
        lines.push_back(f.line());
        f.startLine();
      }
    }
    ASSERT_LT(lines.size(), 50u);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().lineType, TextLine::kParagraphEnd);
    std::string text;
    int counted = 0;
    for (const TextLine& line : lines) {
      text.append(line.text, static_cast<size_t>(line.length));
      counted += line.wordCount;
    }
    EXPECT_EQ(text, word);  // every letter once, in order
    EXPECT_EQ(counted, 1);
    if (c.movesWhole) {
      EXPECT_EQ(lines[0].length, 0);
      EXPECT_GT(lines[0].indent, lines[1].indent);
    } else {
      EXPECT_GT(lines[0].length, 0);
    }
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].lineType, TextLine::kWrapped) << i;
  }
}

TEST(TextFormatTest, PlainRunsLayOutAsCharacterByCharacter) {
  // Wrapping inside a run, an escape, a tab, a hidden span, a cut word, a
  // carriage return and the text's end.
  std::string input;
  for (int i = 0; i < 40; ++i) input += "word" + std::to_string(i) + (i % 7 == 3 ? "\t" : " ");
  input += "\x04\x05escaped \x03hidden\x03 " + std::string(300, 'x') + "\r\nlast line";
  input +=
      " caf\xE9 \xFF\x80\x9B\x1B\x1C\x1D"
      "abcdefgh\x11"
      "bytes above 127 and around 28";
  input += std::string(1500, 'y') + " end";  // longer than a line holds
  // Lines around the line's width and the text's room, empty ones, one with a code.
  for (int length : {0, 1, 40, 127, 128, 129, 248, 249, 250, 251, 1021, 1022, 1023, 1024, 0, 3})
    input += "\n" + std::string(static_cast<size_t>(length / 6), ' ') + std::string(length - length / 6, 'k');
  // Tabs: leading ones (the text starts at the stop, the indent at most
  // 100), between words, past the last stop, and blanks that reach the width.
  for (int tabs : {1, 2, 5, 13, 14, 15, 40, 70})
    input += "\n" + std::string(static_cast<size_t>(tabs), '\t') + "tabbed text\tand\t\tmore";
  for (int length : {120, 125, 126, 127, 128, 244, 246, 247, 248, 249})
    input += "\n" + std::string(static_cast<size_t>(length), 'v') + "\tafter the width\n" +
             std::string(static_cast<size_t>(length), 'u') + "\t";
  input += "\nx" + std::string(60, '\t') + "y\n\t\n\t \t\n";
  input +=
      "\nplain then a \x0F code\n\n\x07"
      "bold line\nand the next\n\x0F";
  for (int i = 0; i < 30; ++i)
    input += (i % 4 == 1   ? "\x07"
                             "bold "
              : i % 4 == 2 ? "\x0F"
                           : "") +
             std::string("Wide mmm iii ");
  input += '\0';
  // With and without word wrap (without, every character is one unit wide),
  // narrow, usual and wider than the line's text; with word wrap also with
  // widths of their own per character (some none), bold ones wider.
  const struct {
    bool wrap;
    int32_t width;
    bool ownWidths;
  } cases[] = {{true, 250, false}, {false, 250, false}, {false, 129, false}, {false, 5000, false},
               {true, 250, true},  {true, 129, true},   {true, 5000, true},  {true, 3000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << " width " << c.width << " own widths " << c.ownWidths);
    TextFormat a, b, d;
    for (TextFormat* f : {&a, &b, &d}) {
      f->setWordWrap(c.wrap);
      f->metrics().lineWidth = c.width;
      if (c.ownWidths)
        for (int ch = 0; ch < 256; ++ch) {
          const uint32_t w = ch == 'i' ? 0 : static_cast<uint32_t>(1 + ch % 5);
          f->metrics().plainTable[ch] = w;
          f->metrics().boldTable[ch] = w + 2;
        }
    }
    const std::vector<TextLine> byChars = layout(a, input);
    int wholeLines = 0;
    for (const std::vector<TextLine>& other : {layoutByRuns(b, input), layoutByLines(d, input, wholeLines)}) {
      ASSERT_GE(byChars.size(), 3u);
      ASSERT_EQ(other.size(), byChars.size());
      for (size_t i = 0; i < byChars.size(); ++i) {
        EXPECT_EQ(std::string(other[i].text, other[i].length), std::string(byChars[i].text, byChars[i].length)) << i;
        EXPECT_EQ(other[i].lineType, byChars[i].lineType) << i;
        EXPECT_EQ(words(other[i]), words(byChars[i])) << i;
        EXPECT_EQ(other[i].firstWord, byChars[i].firstWord) << i;
        EXPECT_EQ(other[i].lineNumber, byChars[i].lineNumber) << i;
        EXPECT_EQ(other[i].paragraph, byChars[i].paragraph) << i;
        EXPECT_EQ(other[i].indent, byChars[i].indent) << i;
      }
    }
    // Lines of one-unit characters are taken whole.
    if (!c.ownWidths || !c.wrap) {
      EXPECT_GT(wholeLines, 5);
    }
    EXPECT_EQ(byChars.back().lineType, TextLine::kTextEnd);
  }

  // Lines of text and tabs are taken whole too.
  TextFormat tabbed;
  tabbed.setWordWrap(false);
  int taken = 0;
  const std::vector<TextLine> lines = layoutByLines(tabbed, "a\tb\n\tc d\n\t\t\n", taken);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(taken, 3);

  // A pending escape takes nothing: its character goes through putChar.
  TextFormat c;
  c.startLine();
  c.putChar(4);
  const uint8_t text[] = {'a', 'b'};
  EXPECT_EQ(c.putPlain(text, 2), 0);
  c.putChar('a');
  EXPECT_EQ(c.putPlain(text + 1, 1), 1);
  EXPECT_EQ(std::string(c.line().text, c.line().length),
            "\x04"
            "ab");
}

TEST(TextFormatTest, NextWordPointsIntoTheLineAndKeepsToTheLimit) {
  TextFormat f;
  f.startLine();
  for (char c : std::string("alpha beta gamma")) f.putChar(c);
  f.endLine(TextLine::kParagraphEnd);
  ASSERT_EQ(f.line().wordCount, 3);
  const char* text = nullptr;
  uint32_t number = 0;
  EXPECT_EQ(f.nextWord(&text, 100, &number), 5);
  EXPECT_EQ(std::string(text, 5), "alpha");
  EXPECT_EQ(text, f.line().text);
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(f.nextWord(&text, 2, &number), 2);  // cut at the limit
  EXPECT_EQ(std::string(text, 2), "be");
  EXPECT_EQ(number, 2u);
  char copy[4];
  EXPECT_EQ(f.getNextWord(copy, sizeof copy, &number), 3);  // the copying form agrees
  EXPECT_STREQ(copy, "gam");
  EXPECT_EQ(number, 3u);
  EXPECT_EQ(f.nextWord(&text, 100, &number), -1);
}

TEST(TextFormatTest, AnEscapedNulWithinTheLineEndsAWordAndStartsNone) {
  struct Case {
    const char* before;
    const char* after;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"ab", "cd ef", {"ab", "cd", "ef"}},  // between two words
      {"xy", "", {"xy"}},                   // last in the line
      {"", "z", {"z"}},                     // first in the line
  };
  for (const Case& c : cases) {
    TextFormat f;
    f.startLine();
    for (const char* p = c.before; *p; ++p) f.putChar(static_cast<uint8_t>(*p));
    f.putEscaped(0);
    for (const char* p = c.after; *p; ++p) f.putChar(static_cast<uint8_t>(*p));
    f.endLine(TextLine::kParagraphEnd);
    EXPECT_EQ(words(f.line()), c.expected) << c.before << "|" << c.after;
  }
}

TEST(TextFormatTest, WidthTablesFollowBoldAndChangesMadeThroughMetrics) {
  TextFormat f;
  f.metrics().boldTable[static_cast<uint8_t>('a')] = 5;
  f.startLine();
  auto widthOf = [&f](int c) {
    const int32_t before = f.metrics().widthUsed;
    f.putChar(c);
    return f.metrics().widthUsed - before;
  };
  EXPECT_EQ(widthOf('a'), 1);
  f.putChar(7);  // bold on
  EXPECT_EQ(widthOf('a'), 5);
  f.putChar(15);  // bold off
  EXPECT_EQ(widthOf('a'), 1);
  f.endLine(TextLine::kParagraphEnd);
  f.metrics().plainTable[static_cast<uint8_t>('a')] = 3;  // takes effect at the next line
  f.startLine();
  EXPECT_EQ(widthOf('a'), 3);
  TextFormat g;
  g.assign(f);  // the copy's tables are its own current ones
  g.startLine();
  EXPECT_EQ(g.metrics().current[static_cast<uint8_t>('a')], 3u);
}

TEST(TextFormatTest, WrapsAfterTheLastBlank) {
  TextFormat f;
  std::string input;
  while (input.size() < 260) input += "word ";
  auto lines = layout(f, input);
  ASSERT_GE(lines.size(), 1u);
  const std::string first = plain(lines[0]);
  EXPECT_EQ(first.back(), ' ');
  EXPECT_EQ(first.size() % 5, 0u);  // no word was split
  EXPECT_EQ(lines[0].wordCount, static_cast<int16_t>(first.size() / 5));
}

TEST(TextFormatTest, TabMovesToTheNextStop) {
  TextFormat f;
  auto lines = layout(f, "abcde\tX\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(plain(lines[0]), "abcde   X");
  lines = layout(f, "\tY\n");  // at the line start the indent moves
  EXPECT_EQ(lines[0].indent, 4);
  EXPECT_EQ(plain(lines[0]), "    Y");
}

TEST(TextFormatTest, TabOrIndentOnAFullTextEndsThere) {
  // Attribute codes take room in the text but no width: the text fills up
  // while the line is far from wrapping, and a tab or a move to a margin
  // must stop at the full text rather than wait for columns that never come.
  struct Case {
    const char* name;
    void (*move)(TextFormat&);
  };
  const Case cases[] = {
      {"tab", [](TextFormat& f) { f.putChar(9); }},
      {"left margin", [](TextFormat& f) { f.setLeftMargin(60); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFormat f;
    f.startLine();
    for (char ch : std::string("ab cd")) f.putChar(ch);
    while (f.line().length < TextLine::kTextSize - 1) f.putChar(f.flags & TextFormatDef::kBold ? 15 : 7);
    const int32_t columns = f.metrics().columns;
    ASSERT_LT(columns, 60);
    c.move(f);
    EXPECT_FALSE(f.isLineEnded());
    EXPECT_EQ(f.line().length, TextLine::kTextSize - 1);
    EXPECT_EQ(f.metrics().columns, columns);
    f.putChar(10);
    ASSERT_TRUE(f.isLineEnded());
    EXPECT_EQ(words(f.line()), std::vector<std::string>({"ab", "cd"}));
  }
}

TEST(TextFormatTest, CentreOnceAppliesToOneLine) {
  TextFormat f;
  f.metrics().lineWidth = 100;
  f.centreNext();
  auto lines = layout(f, "abcd\nefgh\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].indent, (100 - 4) / 2);
  EXPECT_EQ(lines[1].indent, 0);
}

TEST(TextFormatTest, HiddenTextHasNoWidthAndNoWords) {
  TextFormat f;
  auto lines = layout(f, std::string("one \x03secret link\x03 two\n"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(words(lines[0]), std::vector<std::string>({"one", "two"}));
  EXPECT_EQ(plain(lines[0]), "one  two");
  // An escaped code 3 opens no hidden span.
  TextFormat g;
  g.startLine();
  for (char c : std::string("aa ")) g.putChar(c);
  g.putEscaped(3);
  for (char c : std::string(" bb\n")) g.putChar(c);
  EXPECT_EQ(words(g.line()), std::vector<std::string>({"aa", "bb"}));
}

TEST(TextFormatTest, ParagraphEndAfterAnEndedLineStartsTheNext) {
  TextFormat f;
  f.startLine();
  f.putChar('a');
  f.endLine(TextLine::kWrapped);
  f.putChar(10);  // pushed back
  f.startLine();
  EXPECT_TRUE(f.isLineEnded());
  EXPECT_EQ(f.line().lineType, TextLine::kParagraphEnd);
  EXPECT_EQ(f.line().length, 0);
}

TEST(TextFormatTest, PageBreakAfterTextEndsTheLineFirst) {
  TextFormat f;
  auto lines = layout(f, std::string("text\x0cnext") + '\0');
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].lineType, TextLine::kParagraphEnd);
  EXPECT_EQ(lines[1].lineType, TextLine::kPageBreak);
  EXPECT_EQ(lines[1].length, 0);
  EXPECT_EQ(lines[2].page, 2u);
  EXPECT_EQ(lines[2].lineType, TextLine::kParagraphEnd);
  EXPECT_EQ(lines[3].lineType, TextLine::kTextEnd);
}

TEST(TextFormatTest, SecondEndLineIsRefused) {
  TextFormat f;
  f.startLine();
  f.putChar('x');
  f.endLine(TextLine::kParagraphEnd);
  const uint32_t words = f.wordCount();
  f.endLine(TextLine::kPageBreak);
  EXPECT_EQ(f.line().lineType, TextLine::kParagraphEnd);
  EXPECT_EQ(f.wordCount(), words);
  EXPECT_EQ(f.page(), 1u);
}

TEST(TextFormatTest, AtMost128WordsPerLine) {
  TextFormat f;
  f.setWordWrap(false);
  f.metrics().lineWidth = 2000;
  std::string input;
  for (int i = 0; i < 130; ++i) input += "w ";
  input += '\n';
  auto lines = layout(f, input);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].wordCount, 128);
  EXPECT_EQ(f.wordCount(), 128u);
}

// Lines of letters, blanks and ignored characters take a quicker word scan
// than lines holding codes; both give the same words. An empty hidden span
// at the end of a line sends it through the byte-wise scan without changing
// its words, so each line is laid out with and without one. The lines cross
// the 64-byte blocks of the quicker scan and hold ignored characters at a
// word's start, inside it and alone.
TEST(TextFormatTest, WordsOfPlainLinesMatchTheByteWiseScan) {
  lxhAlphabet tables;
  tables.setIgnore(static_cast<uint8_t>('\''));
  Alphabet ignoring;
  ignoring.assignTables(tables);
  ASSERT_EQ(ignoring.charClass[static_cast<uint8_t>('\'')], lxhAlphabet::kIgnore);
  Alphabet dropping;  // hyphens drop out of a word: hyphens are word characters
  dropping.setHyphenOption(1);
  std::vector<std::string> lines = {"a",
                                    "ab cd",
                                    " x",
                                    "'abc d'e '' f'",
                                    std::string(63, 'a') + " " + "bcd",
                                    std::string(64, 'a'),
                                    std::string(65, 'a'),
                                    std::string(127, 'b') + "'c",
                                    "well-known -x -",
                                    std::string(999, 'k')};
  std::string many;
  for (int i = 0; i < 140; ++i) many += i % 3 ? "ab " : "'c ";
  lines.push_back(many);
  // A one-letter word every other byte: 32 beginnings and ends a block, past 128 words.
  std::string dense;
  for (int i = 0; i < 300; ++i) dense += i % 2 ? "y " : "x ";
  lines.push_back(dense);
  // Lines of a fixed pseudo-random mix.
  const char mix[] = {'a', 'b', ' ', '\'', '-', '.', '\xE9', '1', '_', ' '};
  uint32_t seed = 12345;
  for (int n = 0; n < 200; ++n) {
    std::string line;
    const int length = 1 + n * 5 % 900;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      line += mix[(seed >> 16) % sizeof mix];
    }
    lines.push_back(line);
  }
  const Alphabet* const alphabets[] = {nullptr, &ignoring, &dropping};
  for (const Alphabet* a : alphabets) {
    for (const std::string& text : lines) {
      SCOPED_TRACE(text);
      TextFormat quick, byteWise;
      for (TextFormat* f : {&quick, &byteWise}) {
        f->setAlphabet(a);
        f->setWordWrap(false);
        f->metrics().lineWidth = 5000;
      }
      const auto q = layout(quick, text + "\n");
      const auto b = layout(byteWise, text + "\x03\x03\n");
      ASSERT_EQ(q.size(), 1u);
      ASSERT_EQ(b.size(), 1u);
      ASSERT_EQ(b[0].length, q[0].length + 2);
      EXPECT_EQ(words(q[0]), words(b[0]));
      ASSERT_EQ(q[0].wordCount, b[0].wordCount);
      for (int i = 0; i < q[0].wordCount; ++i) EXPECT_EQ(q[0].wordOffsets[i], b[0].wordOffsets[i]);
    }
  }
  // The same words as a reader would pick out.
  TextFormat f;
  f.setAlphabet(&ignoring);
  const auto got = layout(f, "'abc d'e '' f' " + std::string(70, 'z') + "\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(words(got[0]), (std::vector<std::string>{"abc", "d'e", "f'", std::string(70, 'z')}));
}

TEST(TextFormatTest, MarkWordSurroundsTheWord) {
  TextFormat f;
  f.startLine();
  for (char c : std::string("alpha beta gamma\n")) f.putChar(c);
  ASSERT_TRUE(f.isLineEnded());
  f.markWord(1);
  EXPECT_EQ(std::string(f.line().text, static_cast<size_t>(f.line().length)),
            "alpha \x01"
            "beta\x01 gamma");
  XString w;
  f.getWordText(w, 1);
  EXPECT_STREQ(w.text(), "beta");
  f.getWordText(w, 2);
  EXPECT_STREQ(w.text(), "gamma");
  EXPECT_TRUE(f.line().flags & TextLine::kHits);

  TextFormat g;
  g.setWordWrap(false);
  g.metrics().lineWidth = 5000;
  g.startLine();
  for (char c : std::string(1020, 'b') + "\n") g.putChar(c);
  const int16_t before = g.line().length;
  g.markWord(0);
  EXPECT_EQ(g.line().length, before);  // too long for marks
  EXPECT_TRUE(g.line().flags & TextLine::kHits);
}

TEST(TextFormatTest, HyphenModesDecideWordEnds) {
  struct Case {
    int32_t option;
    std::vector<std::string> expected;
  };
  // The hyphen option of the alphabet gives its hyphen mode.
  std::set<int> modes;
  for (int32_t option : {0, 1, 2, 3, 4}) {
    Alphabet a;
    a.setHyphenOption(option);
    modes.insert(a.hyphenMode());
    TextFormat f;
    f.setAlphabet(&a);
    auto lines = layout(f, "well-known -x\n");
    ASSERT_EQ(lines.size(), 1u);
    std::vector<std::string> got = words(lines[0]);
    switch (a.hyphenMode()) {
      case 0: EXPECT_EQ(got, std::vector<std::string>({"well", "known", "x"})) << option; break;
      case 1: EXPECT_EQ(got, std::vector<std::string>({"well-known", "x"})) << option; break;
      case 2: EXPECT_EQ(got, std::vector<std::string>({"well-known", "-x"})) << option; break;
      case 3: EXPECT_EQ(got, std::vector<std::string>({"well-", "known", "x"})) << option; break;
    }
  }
  EXPECT_EQ(modes, (std::set<int>{0, 1, 2, 3}));  // every mode was seen
}

TEST(TextFormatTest, EachAlphabetGivesItsOwnWordsWhateverWasSetBefore) {
  lxhAlphabet tables;
  ASSERT_EQ(tables.setLetter('%', '%', '%', '%'), 0);
  tables.setSpace(static_cast<uint8_t>('q'));
  Alphabet percent;
  percent.assignTables(tables);
  const Alphabet plainAlphabet;
  const std::vector<std::string> plainWords = {"aqb", "c", "d"};
  const std::vector<std::string> percentWords = {"a", "b", "c%d"};
  for (int round = 0; round < 3; ++round) {
    const Alphabet* const order[] = {&plainAlphabet, &percent, &percent, &plainAlphabet};
    for (const Alphabet* a : order) {
      TextFormat f;
      f.setAlphabet(a);
      auto lines = layout(f, "aqb c%d\n");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(words(lines[0]), a == &percent ? percentWords : plainWords) << round;
    }
    // One formatter given one alphabet, then the other.
    TextFormat f;
    f.setAlphabet(&percent);
    f.setAlphabet(&plainAlphabet);
    auto lines = layout(f, "aqb c%d\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(words(lines[0]), plainWords);
  }
}

TEST(TextFormatTest, LabelSpanMovesWholeToTheNextLine) {
  TextFormat f;
  std::string input(200, 'a');
  input += ' ';
  input += '\x02';
  input += std::string(60, 'L');
  input += '\x02';
  input += "\x03/hidden/link\x03\n";
  auto lines = layout(f, input);
  ASSERT_EQ(lines.size(), 2u);
  // The first line keeps the text before the label; the label and its
  // hidden link go whole to the next line.
  EXPECT_EQ(plain(lines[0]), std::string(200, 'a') + " ");
  const std::string second(lines[1].text, static_cast<size_t>(lines[1].length));
  EXPECT_EQ(second.front(), '\x02');
  EXPECT_NE(second.find("\x03/hidden/link\x03"), std::string::npos);
  EXPECT_TRUE(lines[1].flags & TextLine::kLabel);
}

TEST(TextFormatTest, LayoutStateRestoresTabStops) {
  TextFormat f;
  uint8_t state[8];
  f.getLayoutState(state);
  TextFormat g;
  g.clearTabStops();
  g.addTabStop(0);
  g.addTabStop(7);
  g.setLayoutState(state);
  ASSERT_EQ(g.tabCount, 5);
  const int16_t expected[] = {0, 4, 8, 12, 16};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g.tabStops[i], expected[i]);
}

TEST(TextLineTest, TextRangeResolvesCodes) {
  TextLine line;
  const char raw[] =
      "a\x04\x01"
      "b\x03hid\x03"
      "c\x07"
      "d\td";
  std::memcpy(line.text, raw, sizeof raw);
  line.length = static_cast<int16_t>(sizeof raw - 1);
  line.indent = 2;
  XString out;
  line.getText(out);
  EXPECT_EQ(std::string(out.text(), static_cast<size_t>(out.length())),
            "  a\x01"
            "bcd\td");
  TextLine copy;
  copy.assign(line);
  EXPECT_EQ(copy.length, line.length);
  EXPECT_EQ(std::memcmp(copy.text, line.text, static_cast<size_t>(line.length)), 0);
}
