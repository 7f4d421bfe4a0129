#include "IMPORT/import_word_star.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/xstring.h"
#include "support/builtin_viewers_once.h"
#include "support/document_text.h"
#include "support/memory_document.h"
#include "support/temp_dir.h"
#include "support/word_processor_files.h"

namespace {

using WordStarDocument = lxtest::MemoryDocument<ImportWordStar>;
using WS2000Document = lxtest::MemoryDocument<ImportWS2000>;

using lxtest::wordStar5;
using lxtest::wordStarFunction;
using lxtest::wordStarNote;
using lxtest::ws2000;
using lxtest::ws2000Code;

// A column function (sub-type 9): byte 4 of its data and the column.
std::string column5(int byte4, int column) {
  std::string data(10, '\0');
  data[4] = static_cast<char>(byte4);
  data[5] = static_cast<char>(column);
  return wordStarFunction(9, data);
}

TEST(ImportWordStarTest, HeaderDecidesTheFormat) {
  WordStarDocument v5(wordStar5("Tide\r\n"));
  EXPECT_EQ(v5.header(), 0);
  EXPECT_FALSE(v5.importer().isOldFormat());
  EXPECT_EQ(v5.lines(), (std::vector<std::string>{"Tide"}));
  WordStarDocument old("Tide\r\n");
  EXPECT_EQ(old.header(), 0);  // every file is taken
  EXPECT_TRUE(old.importer().isOldFormat());
  EXPECT_EQ(old.lines(), (std::vector<std::string>{"Tide"}));
}

// The layout after a dot-command line, read up to the text that follows it.
struct Layout {
  int left, right;
  uint32_t alignment;
  std::vector<int> tabs;
  bool pageBreak = false;
};

Layout layoutAfter(const std::string& body) {
  WordStarDocument doc(body + "text\r\n");
  ImportWordStar& ws = doc.importer();
  Layout out{};
  while (ws.readNextBlock() != -1) {
    const TextLine& line = ws.format().line();
    if (line.lineType == TextLine::kPageBreak) out.pageBreak = true;
    if (lxtest::trimmedText(line) == "text") break;
  }
  const TextFormat& f = ws.format();
  out.left = f.getLeftMargin();
  out.right = f.rightMargin;
  out.alignment = f.getAlignment();
  for (int i = 0; i < f.tabCount; ++i) out.tabs.push_back(f.tabStops[i]);
  return out;
}

TEST(ImportWordStarTest, DotCommandsAct) {
  const Layout plain = layoutAfter(wordStar5(""));
  struct Case {
    std::string line;
    int left, right;
    uint32_t alignment;
    std::vector<int> tabs;
    bool pageBreak;
  };
  // The ruler's marks: '!' at columns 5 and 9 (from 1), 'L' at 3, 'R' at 12.
  const std::string ruler = "--L-!---!--R";
  const Case cases[] = {
      {".LM10", 10, plain.right, plain.alignment, plain.tabs, false},
      {".LM 10", 10, plain.right, plain.alignment, plain.tabs, false},
      {".lm 7", 7, plain.right, plain.alignment, plain.tabs, false},  // the command in any case
      {".RM 60", plain.left, 61, plain.alignment, plain.tabs, false},
      {".RR" + ruler, 2, 13, plain.alignment, {4, 8}, false},
      {".TB 6 12  30", plain.left, plain.right, plain.alignment, {6, 12, 30}, false},
      {".OC", plain.left, plain.right, TextFormatDef::kCentre, plain.tabs, false},
      {".OC\r\n.OC", plain.left, plain.right, TextFormatDef::kLeft, plain.tabs, false},
      {".PA", plain.left, plain.right, plain.alignment, plain.tabs, true},
      {".PAGE 4 whatever", plain.left, plain.right, plain.alignment, plain.tabs, true},
      {".XY 40", plain.left, plain.right, plain.alignment, plain.tabs, false},  // not a command: dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Layout got = layoutAfter(wordStar5(c.line + "\r\n"));
    EXPECT_EQ(got.left, c.left);
    EXPECT_EQ(got.right, c.right);
    EXPECT_EQ(got.alignment, c.alignment);
    EXPECT_EQ(got.tabs, c.tabs);
    EXPECT_EQ(got.pageBreak, c.pageBreak);
    // Without the version-5 header the line is consumed and does nothing.
    const Layout old = layoutAfter(c.line + "\r\n");
    EXPECT_EQ(old.left, plain.left);
    EXPECT_EQ(old.right, plain.right);
    EXPECT_EQ(old.alignment, plain.alignment);
    EXPECT_EQ(old.tabs, plain.tabs);
    EXPECT_FALSE(old.pageBreak);
  }
}

TEST(ImportWordStarTest, DotLinesGiveNoTextAndStopAtAFunction) {
  WordStarDocument doc(wordStar5(".LM 4\r\nFirst\r\n.PA" + wordStarNote(3, "aside") + "Last\r\n"));
  const std::vector<std::string> lines = doc.lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"First", "[Footnote:", "aside]", "Last"}));
  // A '.' inside a line is text.
  WordStarDocument inside(wordStar5("Port .LM 4\r\n"));
  EXPECT_EQ(inside.lines(), (std::vector<std::string>{"Port .LM 4"}));
}

TEST(ImportWordStarTest, SoftLineEndsAndHighBits) {
  // 0x8A is a page break; 0x8D before a line feed is one blank; the high
  // bit of a text byte is a mark, not part of the character.
  WordStarDocument doc(
      wordStar5("one\x8D\x0Atwo thre" + std::string(1, static_cast<char>('e' | 0x80)) + "\x8A" + "four\r\n"));
  ImportWordStar& ws = doc.importer();
  std::vector<std::string> lines;  // a page break as "<page>"
  while (ws.readNextBlock() != -1) {
    const std::string s = lxtest::trimmedText(ws.format().line());
    if (ws.format().line().lineType == TextLine::kPageBreak) lines.push_back("<page>");
    if (!s.empty()) lines.push_back(s);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one two three", "<page>", "four"}));
}

TEST(ImportWordStarTest, NotesCloseAtTheirOffset) {
  struct Case {
    int type;
    const char* label;
  };
  for (const Case c : {Case{3, "[Footnote:"}, Case{4, "[Endnote:"}}) {
    SCOPED_TRACE(c.label);
    WordStarDocument doc(wordStar5("Pilot" + wordStarNote(c.type, "boards at dawn") + " waits\r\n"));
    EXPECT_EQ(doc.lines(), (std::vector<std::string>{"Pilot", c.label, "boards at dawn]", "waits"}));
  }
  // An empty note closes after its label.
  WordStarDocument empty(wordStar5("Pilot" + wordStarNote(3, "") + " waits\r\n"));
  EXPECT_EQ(empty.lines(), (std::vector<std::string>{"Pilot", "[Footnote:", "]", "waits"}));
  // A note function met inside an open note is skipped whole.
  WordStarDocument nested(wordStar5("A" + wordStarNote(3, "x" + wordStarNote(4, "inner") + "y") + "B\r\n"));
  EXPECT_EQ(nested.lines(), (std::vector<std::string>{"A", "[Footnote:", "xy]", "B"}));
}

TEST(ImportWordStarTest, EscapesAndFunctions) {
  const std::string oem(1, oemToAnsiChar('\x82'));
  WordStarDocument doc(
      wordStar5("caf\x1B\x82 a\x1B\x05z"
                "b" +
                wordStarFunction(7, "skipped") + "c\r\n"));
  std::vector<std::string> lines = doc.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "caf" + oem + " a\x05" + "bc");  // a literal 5, the byte after it skipped
}

TEST(ImportWordStarTest, ColumnFunctions) {
  // The first of a block on an empty line moves to the column; later ones
  // and those after text put blanks; byte 4 of 160 is one blank.
  WordStarDocument doc(wordStar5(column5(0, 6) + "ab" + column5(0, 3) + "cd" + column5(160, 9) + "ef\r\n"));
  ImportWordStar& ws = doc.importer();
  ASSERT_NE(ws.readNextBlock(), -1);
  const TextLine& line = ws.format().line();
  EXPECT_EQ(line.indent, 6);
  XString text(256);
  line.getText(text);
  EXPECT_EQ(std::string(text.text()), std::string(6, ' ') + "ab" + std::string(3, ' ') + "cd ef");
}

TEST(ImportWordStarTest, BadFunctionLengthsEnd) {
  // A length of 0 or below skips nothing; the reading goes on and ends.
  for (int length : {0, -4, -200}) {
    SCOPED_TRACE(length);
    std::string f = "\x1D";
    f += static_cast<char>(length & 0xFF);
    f += static_cast<char>((length >> 8) & 0xFF);
    f += '\x07';
    WordStarDocument doc(wordStar5("keel" + f + "mast\r\n"));
    EXPECT_EQ(doc.lines(), (std::vector<std::string>{"keelmast"}));
  }
}

TEST(ImportWS2000Test, HeaderIsRequired) {
  const std::string head = std::string("\x7F WS2000\xFF", 9) + "rest \x7F";
  WS2000Document good(head + "Text\r");
  EXPECT_EQ(good.header(), 0);
  EXPECT_EQ(good.lines(), (std::vector<std::string>{"Text"}));
  for (const std::string& bad : {std::string("\x7F WS1999\xFF \x7F", 11), std::string("\x7F!WS2000\xFF!\x7F", 11),
                                 std::string("Plain text"), std::string()}) {
    WS2000Document doc(bad);
    EXPECT_EQ(doc.header(), -1);
  }
}

TEST(ImportWS2000Test, FootnotesCodesAndCharacters) {
  const std::string oem(1, oemToAnsiChar('\x81'));
  WS2000Document doc(ws2000("Hull" + ws2000Code(26, "xx") + "see below" + ws2000Code(26) + " rest\r" + "Gr\x81n" +
                            ws2000Code(3) + "tail" + ws2000Code(71) + "next\r" + ws2000Code(1) + "never"));
  ImportWS2000& ws = doc.importer();
  std::vector<std::string> lines;
  bool pageBreak = false;
  while (ws.readNextBlock() != -1) {
    if (ws.format().line().lineType == TextLine::kPageBreak) pageBreak = true;
    const std::string s = lxtest::trimmedText(ws.format().line());
    if (!s.empty()) lines.push_back(s);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Hull", "[Footnote: see below]", "rest", "Gr" + oem + "n tail", "next"}));
  EXPECT_TRUE(pageBreak);
}

TEST(ImportWS2000Test, RulerSetsTheLayout) {
  std::string ruler(ImportWS2000::kRulerSize, '\0');
  ruler[64] = 5;
  ruler[65] = 69;
  const std::vector<int> stops = {10, 20, 35};
  for (size_t i = 0; i < stops.size(); ++i) ruler[67 + 2 * i] = static_cast<char>(stops[i]);
  WS2000Document doc(ws2000("\x7F[" + ruler + std::string(2, '\0') + "Deck\r" + ws2000Code(20) + "aft\r"));
  ImportWS2000& ws = doc.importer();
  ASSERT_NE(ws.readNextBlock(), -1);
  EXPECT_EQ(lxtest::trimmedText(ws.format().line()), "Deck");
  EXPECT_EQ(ws.format().line().indent, ruler[64]);
  const TextFormat& f = ws.format();
  EXPECT_EQ(f.getLeftMargin(), ruler[64]);
  EXPECT_EQ(f.rightMargin, ruler[65] + 1);
  EXPECT_EQ(std::vector<int>(f.tabStops, f.tabStops + f.tabCount), stops);
  // An indent to the next tab stop: the first after the margin.
  while (ws.readNextBlock() != -1 && lxtest::trimmedText(ws.format().line()) != "aft") {
  }
  EXPECT_EQ(ws.format().line().indent, stops[0]);
}

// The record of a format by name, its importer over a file.
std::unique_ptr<ImportBase> importAs(const char* name, const std::string& path) {
  lxtest::registerBuiltInViewersOnce();
  const ViewerRecord* record = ViewerTable::instance().findViewer(name);
  if (!record) return nullptr;
  InputSourceEx source;
  if (source.open(path.c_str()) != 0) return nullptr;
  lxhInputSourceReader reader(*source.record());
  return std::unique_ptr<ImportBase>(record->makeImporter(&reader, nullptr, nullptr));
}

TEST(ImportWordStarTest, Registrations) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  const std::string v5 = dir.write("v5.ws", wordStar5("Tide tables\r\n"));
  const std::string w2 = dir.write("w2.ws", ws2000("Chart room\r"));
  const std::string old = dir.write("old.ws", "Anchor watch\r\n");
  struct Case {
    std::string path;
    uint16_t type;  // chosen by content
    const char* word;
  };
  for (const Case& c : {Case{v5, ImportWordStar::kTypeId, "Tide"}, Case{w2, ImportWS2000::kTypeId, "Chart"}}) {
    SCOPED_TRACE(c.path);
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(c.path.c_str()), 0);
    EXPECT_EQ(f.getTypeId(), c.type);
    EXPECT_NE(lxtest::documentText(f).find(c.word), std::string::npos);
  }
  // An older file is never chosen by content, but reads by its type.
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(old.c_str()), 0);
  EXPECT_NE(f.getTypeId(), ImportWordStar::kTypeId);
  std::unique_ptr<ImportBase> byType = importAs(ImportWordStar::kTypeName, old);
  ASSERT_NE(byType, nullptr);
  EXPECT_EQ(byType->importInfo().fileInfo.typeId, ImportWordStar::kTypeId);
  // WordStar 2000 refuses a file without its header.
  EXPECT_EQ(importAs(ImportWS2000::kTypeName, old), nullptr);
  EXPECT_NE(importAs(ImportWS2000::kTypeName, w2), nullptr);
}

}  // namespace
