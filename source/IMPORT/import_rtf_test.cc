/*
 * Tests of RTF reading, from the lookup of one control word up to a word-processor file opened
 * through ImportFile. Most build an RtfDocument over a string and compare its lines: lines() for
 * the plain text, rawLines() where attribute and hypertext codes matter, and format() after the
 * last line for the layout left behind. Reading uses the document up, so a second pass needs
 * rewind() or a new RtfDocument. Field tests go through fieldWords, which pairs each word with the
 * field it belongs to.
 */
#include "IMPORT/import_rtf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "IMPORT/builtin_viewers.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/rtf_maker.h"
#include "IMPORT/word_reader.h"
#include "OBJECTS/xstring.h"
#include "support/document_fields.h"
#include "support/document_text.h"
#include "support/temp_dir.h"

namespace {

// An ImportRTF over a text held in memory.
class RtfDocument {
 public:
  // The source is filled before the importer is made, because the constructor of ImportRTF already
  // reads the type alias from the first bytes.
  explicit RtfDocument(const std::string& rtf) {
    if (!rtf.empty()) std::memcpy(source_.setMemoryText(static_cast<uint32_t>(rtf.size())), rtf.data(), rtf.size());
    importer_ = std::make_unique<ImportRTF>(new InputFromISource(source_.record()));
  }
  ImportRTF& importer() { return *importer_; }

  // Each line as its characters with the control codes, indent left out.
  std::vector<std::string> rawLines() {
    std::vector<std::string> out;
    while (importer_->readNextBlock() != -1) {
      const TextLine& line = importer_->format().line();
      // The length is passed on, so codes inside the line are copied whatever their value, and the
      // copy is taken before the next line is read.
      out.emplace_back(line.text, static_cast<size_t>(line.length));
    }
    return out;
  }
  // Each line as plain text, trimmed at both ends.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    while (importer_->readNextBlock() != -1) out.push_back(plainText(importer_->format().line()));
    return out;
  }
  static std::string plainText(const TextLine& line) { return lxtest::trimmedText(line); }

 private:
  // Declared before importer_ and so destroyed after it: the importer's input is built on this
  // source's record.
  InputSourceEx source_;
  std::unique_ptr<ImportRTF> importer_;
};

std::vector<std::string> nonEmpty(std::vector<std::string> lines) {
  std::vector<std::string> out;
  for (auto& l : lines)
    if (!l.empty()) out.push_back(l);
  return out;
}

TEST(ControlWordTableTest, LookupSplitsTheNumberOff) {
  const ControlWordTable& table = ControlWordTable::instance();
  struct Case {
    const char* word;
    int32_t code;
    int32_t parameter;
    bool hasParameter;
  } cases[] = {
      {"PAR", kRtfPar, 0, false},
      {"par", kRtfPar, 0, false},
      {"B0", kRtfBold, 0, true},
      {"b1", kRtfBold, 1, true},
      {"FI-720", kRtfFi, -720, true},
      {"tx1440", kRtfTx, 1440, true},
      {"*", kRtfStar, 0, false},
      {"LexhoundField", kRtfFieldMark, 0, false},
      {"U233", kRtfUnknown, 233, true},
      {"li-", kRtfUnknown, 0, false},  // '-' without a digit stays in the word
      {"HEADERF", kRtfHeader, 0, false},
      {"footerl", kRtfFooter, 0, false},
      // Near words are not the words; symbols are words of their own.
      {"pa", kRtfUnknown, 0, false},
      {"parx", kRtfUnknown, 0, false},
      {"PARD", kRtfPard, 0, false},
      {"stylesheets", kRtfUnknown, 0, false},
      {"LexhoundHyperMode", kRtfUnknown, 0, false},
      {"'", kRtfHex, 0, false},
      {"~", kRtfTilde, 0, false},
      {"", kRtfUnknown, 0, false},
  };
  // hasParameter tells "B0", which carries a 0, from "PAR", which carries nothing; parameter is 0
  // in both. An unknown word has its number split off all the same, as "U233" gives 233.
  for (const Case& c : cases) {
    const ControlWordTable::Entry e = table.lookup(c.word);
    EXPECT_EQ(e.code, c.code) << c.word;
    EXPECT_EQ(e.parameter, c.parameter) << c.word;
    EXPECT_EQ(e.hasParameter, c.hasParameter) << c.word;
  }
  // A word is looked up on its first 80 characters.
  std::string longWord(ControlWordTable::kMaxLookup, 'X');
  // The first 80 characters are PAR and 77 X's, which is no known word. In the next line the
  // digits end at the first X, so the number is 1 although more letters follow.
  EXPECT_EQ(table.lookup(("PAR" + longWord).c_str()).code, kRtfUnknown);
  EXPECT_EQ(table.lookup((std::string("PAR") + "1" + longWord).c_str()).parameter, 1);
}

TEST(ImportRtfTest, TextOfWordsSymbolsAndGroups) {
  // Six letters more than a word may hold: the reader takes kMaxWord of them as the control word
  // and the six left over come out as text, hence "xaaaaaa z".
  const std::string longWord(RtfReader::kMaxWord + 6, 'a');
  struct Case {
    const char* what;
    std::string rtf;
    std::vector<std::string> lines;
  } cases[] = {
      {"two words around PAR", "{\\rtf1 alpha\\par beta}", {"alpha", "beta"}},
      {"LINE breaks like PAR", "{\\rtf1 alpha\\line beta}", {"alpha", "beta"}},
      {"a word ends at its number", "{\\rtf1\\b0bold\\fs24text}", {"boldtext"}},
      {"one blank ends a word, a second is text", "{\\rtf1 a\\plain  b}", {"a b"}},
      {"the optional hyphen joins", "{\\rtf1 hy\\-phen}", {"hyphen"}},
      {"a symbol is one character", "{\\rtf1 a\\~b\\:c\\{d\\}e\\\\f\\_g}", {"a bc{d}e\\f_g"}},
      {"CELL and TAB", "{\\rtf1 a\\cell b\\tab c}", {"a b c"}},
      {"CR and LF are nothing", "{\\rtf1 al\r\npha\nbeta}", {"alphabeta"}},
      {"FONTTBL right after a brace", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1 Arial;}}body}", {"body"}},
      {"FONTTBL inside a group", "{\\rtf1{x\\fonttbl y}}", {"xy"}},
      {"a starred destination", "{\\rtf1{\\*\\generator Writer;}body}", {"body"}},
      {"a star inside a group", "{\\rtf1{x\\*y}}", {"xy"}},
      {"an unknown destination keeps its text", "{\\rtf1{\\mystery kept}}", {"kept"}},
      {"stylesheet, info, colours, pictures",
       "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\colortbl;\\red0;}{\\pict 0a0b}text}",
       {"text"}},
      {"a stray brace", "{\\rtf1 a}}b", {"ab"}},
      {"the end inside a skipped group", "{\\rtf1 text{\\fonttbl{\\f0 never", {"text"}},
      {"the end after a backslash", "{\\rtf1 text\\", {"text"}},
      {"a NUL byte inside a skipped group", std::string("{\\rtf1{\\fonttbl a\0b}text}", 25), {"text"}},
      {"a NUL given in hexadecimal is a blank", "{\\rtf1\\ansi a\\'00b}", {"a b"}},
      {"groups nested past the saved depth",
       std::string(RtfReader::kMaxSavedGroups + 100, '{') + "deep{\\fonttbl x}" +
           std::string(RtfReader::kMaxSavedGroups + 100, '}') + " out",
       {"deep out"}},
      {"a word longer than the longest", "{\\rtf1 x\\" + longWord + " z}", {"xaaaaaa z"}},
      {"footnote", "{\\rtf1 body{\\footnote note} more}", {"body", "[Footnote: note]", "more"}},
      {"starred footnote", "{\\rtf1 body{\\*\\footnote note}}", {"body", "[Footnote: note]"}},
      {"header and footer", "{\\rtf1{\\header top}{\\footerr bottom}}", {"[Header: top]", "[Footer: bottom]"}},
      {"a footnote outside any group is text", "\\footnote note", {"note"}},
      {"a field keeps its result", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt shown}}}", {"shown"}},
      {"type alias group adds no text", "{\\rtf1{\\LexhoundType Memo}text}", {"text"}},
      {"HTMLPRE and hidden words outside hypertext", "{\\rtf1\\htmlpre a\\v b\\strike c\\htmlpre0}", {"abc"}},
  };
  // The case with a NUL byte passes its length of 25, since a string built from the literal alone
  // would stop at the NUL. In the nested case "out" comes through only if the skipping that began
  // deeper than kMaxSavedGroups has ended.
  for (const Case& c : cases) {
    RtfDocument doc(c.rtf);
    EXPECT_EQ(nonEmpty(doc.lines()), c.lines) << c.what;
  }
}

TEST(ImportRtfTest, AlignmentBreaksOnlyForRightAndLeft) {
  for (const char* word : {"qc", "qr", "ql"}) {
    RtfDocument doc(std::string("{\\rtf1 a\\") + word + " b}");
    const std::vector<std::string> lines = doc.lines();
    if (std::strcmp(word, "qc") == 0)
      EXPECT_EQ(lines, (std::vector<std::string>{"a b"})) << word;
    else
      EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"})) << word;
  }
}

TEST(ImportRtfTest, BoldOnOffAndBackAtTheGroupsEnd) {
  RtfDocument doc("{\\rtf1 \\b x\\b0 y\\b1 z}");
  const std::vector<std::string> lines = doc.rawLines();
  ASSERT_FALSE(lines.empty());
  // Bold on, off, on; the group's close switches it off again.
  EXPECT_EQ(lines[0], "\x07x\x0fy\x07z\x0f");
  // Italic and underline end with their group, bold with PLAIN.
  RtfDocument plain("{\\rtf1 {\\i\\ul a}\\b b\\plain c}");
  const std::vector<std::string> plainLines = plain.rawLines();
  ASSERT_FALSE(plainLines.empty());
  // The close of the group adds its two codes after "a", ahead of the 0x07 of \b. The literal is
  // split because a hexadecimal escape takes in each hex digit after it: "\x08a" would be read as
  // one character.
  EXPECT_EQ(plainLines[0],
            "\x0e\x08"
            "a\x11\x10\x07"
            "b\x0f"
            "c");
}

TEST(ImportRtfTest, IndentsMarginsAndTabStops) {
  {
    // No group around it, so that nothing restores the layout.
    RtfDocument doc("\\li720\\li-720\\fi-720\\ri288 x");
    // Reading to the end leaves the last layout in format(), which is what these blocks inspect.
    doc.lines();
    const TextFormat& f = doc.importer().format();
    // A column is 144 twips: 720 / 144 = 5 for the left indent and 288 / 144 = 2 for the right
    // one.
    EXPECT_EQ(f.indentLevel, 5);   // a negative left indent is ignored
    EXPECT_EQ(f.firstIndent, -5);  // -720 twips are -5 columns
    EXPECT_EQ(f.rightIndent, 2);
  }
  {
    RtfDocument doc("\\pard\\tx1440\\tx2880 x");
    doc.lines();
    const TextFormat& f = doc.importer().format();
    EXPECT_EQ(f.getLeftMargin(), RtfReader::kResetLeftMargin);
    EXPECT_EQ(f.rightMargin, RtfReader::kResetRightMargin);
    // The first stop clears the defaults: 10 + 1440/144, then 10 + 2880/144.
    ASSERT_EQ(f.tabCount, 2);
    EXPECT_EQ(f.tabStops[0], 20);
    EXPECT_EQ(f.tabStops[1], 30);
  }
  {
    // Without a paragraph reset the default stops stay before the new one.
    RtfDocument doc("\\tx1440 x");
    doc.lines();
    EXPECT_GT(doc.importer().format().tabCount, 1);
  }
  {
    RtfDocument doc("\\paperw11906\\margl1134\\margr1134 x");
    doc.lines();
    const TextFormat& f = doc.importer().format();
    EXPECT_EQ(f.getLeftMargin(), 1134 / 144);
    // Both values are cut to whole columns before the subtraction: 82 - 7 = 75, where (11906 -
    // 1134) / 144 would give 74.
    EXPECT_EQ(f.rightMargin, 11906 / 144 - 1134 / 144);
  }
  {
    // A group's close brings the layout back.
    RtfDocument doc("\\pard{\\li1440\\qc x}");
    doc.lines();
    const TextFormat& f = doc.importer().format();
    EXPECT_EQ(f.indentLevel, 0);
    EXPECT_EQ(f.getAlignment(), static_cast<uint32_t>(TextFormatDef::kLeft));
  }
}

TEST(ImportRtfTest, HexCharactersWithAndWithoutAnsi) {
  const char e9 = static_cast<char>(0xE9);
  {
    RtfDocument doc("{\\rtf1\\ansi caf\\'e9 " + std::string(1, e9) + "}");
    EXPECT_EQ(doc.lines(), (std::vector<std::string>{std::string("caf") + e9 + " " + e9}));
  }
  {
    // Before \ansi the bytes are OEM text, given as hex or as they are.
    ASSERT_NE(oemToAnsiChar(e9), e9);
    RtfDocument doc("{\\rtf1 caf\\'E9 " + std::string(1, e9) + "}");
    const std::string mapped(1, oemToAnsiChar(e9));
    EXPECT_EQ(doc.lines(), (std::vector<std::string>{"caf" + mapped + " " + mapped}));
  }
  {
    // One digit ends at the next character, which stays text; none gives nothing.
    RtfDocument doc("{\\rtf1\\ansi a\\'4x b\\'zc}");
    // The lone digit gives the character 4, which a raw line holds twice, and the "x" is not lost.
    // \'zc starts with no digit, so both its letters stay.
    EXPECT_EQ(doc.rawLines()[0], "a\x04\x04x bzc");
  }
}

TEST(ImportRtfTest, PagesBulletsAndFormFeeds) {
  // In "b\fc" the single backslash makes a form feed byte of it, not the RTF word \f.
  RtfDocument doc("{\\rtf1 a\\par\\page b\fc}");
  std::vector<uint32_t> types;
  std::vector<std::string> texts;
  while (doc.importer().readNextBlock() != -1) {
    types.push_back(doc.importer().format().line().lineType);
    texts.push_back(RtfDocument::plainText(doc.importer().format().line()));
  }
  // \page breaks the line, then the page; a form feed in the text is a page break.
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "", "", "b", "", "c"}));
  // \par ends "a"; \page ends an empty line and gives the page line; the form feed ends "b" and
  // gives another. So both breaks come with a kParagraphEnd line before the kPageBreak one.
  EXPECT_EQ(types, (std::vector<uint32_t>{TextLine::kParagraphEnd, TextLine::kParagraphEnd, TextLine::kPageBreak,
                                          TextLine::kParagraphEnd, TextLine::kPageBreak, TextLine::kParagraphEnd}));
  RtfDocument ansi("{\\rtf1\\ansi \\bullet}");
  // A bullet is byte 149 in Windows text; without \ansi a plain asterisk stands in for it.
  EXPECT_EQ(ansi.lines(), (std::vector<std::string>{std::string(1, static_cast<char>(149))}));
  RtfDocument oem("{\\rtf1 \\bullet}");
  EXPECT_EQ(oem.lines(), (std::vector<std::string>{"*"}));
}

TEST(ImportRtfTest, TypeAliasFromTheFirstBytes) {
  struct Case {
    std::string rtf;
    const char* typeName;
    uint16_t typeId;
  } cases[] = {
      {"{\\rtf1{\\LexhoundType Database Record}x}", "Database Record", 232},
      {"{\\rtf1{\\LexhoundType Eudora Message}x}", "Eudora Message", 237},
      {"{\\rtf1{\\LexhoundType Memo}x}", "Memo", ImportRTF::kTypeId},
      {"{\\rtf1 x}", "RTF", ImportRTF::kTypeId},
      // The name must end inside the first 256 bytes.
      {"{\\rtf1{\\LexhoundType " + std::string(300, 'M') + "}x}", "RTF", ImportRTF::kTypeId},
      {std::string(260, ' ') + "{\\LexhoundType Memo}", "RTF", ImportRTF::kTypeId},
  };
  // The type is known once the importer is made, with no line read yet. The first two names bring
  // ids of their own; another alias keeps 212. In the last two cases the group ends or begins past
  // byte 256, so no alias is found.
  for (const Case& c : cases) {
    RtfDocument doc(c.rtf);
    EXPECT_STREQ(doc.importer().importInfo().fileInfo.typeName, c.typeName) << c.rtf.substr(0, 40);
    EXPECT_EQ(doc.importer().getTypeId(), c.typeId) << c.rtf.substr(0, 40);
    XString alias(64);
    doc.importer().getTypeAlias(alias);
    EXPECT_EQ(std::string(alias.text()), std::strcmp(c.typeName, "RTF") == 0 ? "" : c.typeName);
  }
}

TEST(ImportRtfTest, RewindReadsTheSameTextAgain) {
  RtfDocument doc("{\\rtf1\\ansi{\\fonttbl{\\f0 T;}}\\LexhoundHyper a\\strike b\\strike0 {\\v t}\\par c\\'e9}");
  const std::vector<std::string> first = doc.rawLines();
  doc.importer().rewind();
  EXPECT_EQ(doc.rawLines(), first);
  ASSERT_EQ(first.size(), 2u);
  // With \LexhoundHyper on, \strike and \strike0 each give 0x02 and the hidden group is enclosed
  // in 0x03; before that word \strike gives no code, as the second document shows.
  EXPECT_EQ(first[0],
            "a\x02"
            "b\x02\x03t\x03");
  WordMapEntry mark;
  EXPECT_EQ(doc.importer().getBookmark(&mark), -1);  // the reader cannot resume mid-document

  // What \ansi and \LexhoundHyper switch on is off again at the start.
  RtfDocument late("{\\rtf1 \\'e9\\ansi\\'e9 a\\strike b\\strike0 \\LexhoundHyper c\\strike d\\strike0}");
  // Both readings must start in OEM text with hypertext off. Had \ansi outlived the rewind, the
  // first character would come back as 0xE9 and not as its mapped form.
  const std::vector<std::string> once = late.rawLines();
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0], std::string(1, oemToAnsiChar(static_cast<char>(0xE9))) + "\xE9" +
                         " abc\x02"
                         "d\x02");
  late.importer().rewind();
  EXPECT_EQ(late.rawLines(), once);
}

TEST(ImportRtfTest, FieldsThatTheRtfWriterMarks) {
  RtfMaker m;
  m.beginDocumentOfType("Mail Message");
  m.putText("Opening words");
  m.putField("Subject", "tide tables");
  m.putField("Sent By", "harbour master");
  m.putText("closing words");
  // The maker has opened the document's group; this brace closes it before the text is read.
  m.putRaw("}");
  RtfDocument doc(std::string(m.text(), static_cast<size_t>(m.length())));
  EXPECT_STREQ(doc.importer().importInfo().fileInfo.typeName, "Mail Message");
  // The label printed before a value belongs to no field, only the value's words do, and a blank
  // in a field's name becomes an underscore: "Sent By" gives Sent_By.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Opening", ""},       {"words", ""},   {"Subject", ""}, {"tide", "Subject"},
      {"tables", "Subject"}, {"Sent", ""},    {"By", ""},      {"harbour", "Sent_By"},
      {"master", "Sent_By"}, {"closing", ""}, {"words", ""}};
  EXPECT_EQ(lxtest::fieldWords(doc.importer()), expected);
}

TEST(ImportRtfTest, FieldNamesAreCleaned) {
  struct Case {
    const char* mark;
    const char* name;
  } cases[] = {{"Sub;ject.", "Subject"}, {" (Date) ", "Date"}, {"::", "Field"}, {"A\\}B", "AB"}};
  // Punctuation and outer blanks go; a name of which nothing is left becomes "Field". In A\}B the
  // escaped brace is dropped and does not end the group. The empty mark after "word" closes the
  // field, so "after" belongs to none.
  for (const Case& c : cases) {
    RtfDocument doc(std::string("{\\rtf1 {\\LexhoundField ") + c.mark + "}word{\\LexhoundField } after}");
    const auto words = lxtest::fieldWords(doc.importer());
    ASSERT_EQ(words.size(), 2u) << c.mark;
    EXPECT_EQ(words[0], (std::pair<std::string, std::string>{"word", c.name})) << c.mark;
    EXPECT_EQ(words[1], (std::pair<std::string, std::string>{"after", ""})) << c.mark;
  }
}

TEST(ImportRtfTest, PreformattedLinesAreNotWrappedAtTheLineWidth) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "word ";  // 400 columns, past the line width of 250
  RtfDocument wrapped("{\\rtf1 " + text + "}");
  EXPECT_GT(wrapped.lines().size(), 1u);
  RtfDocument pre("{\\rtf1\\htmlpre " + text + "\\htmlpre0}");
  EXPECT_EQ(pre.lines().size(), 1u);
}

TEST(ImportRtfTest, TabAfterALineFullOfAttributeSwitchesIsRead) {
  // Each switch takes room in the line but no width, so the line's text
  // fills before it wraps; the tabs after that must not hold the reader.
  std::string switches;
  for (int i = 0; i < 600; ++i) switches += "\\b\\b0";
  RtfDocument doc("{\\rtf1 ab " + switches + "\\tab\\tab cd\\par next\\par}");
  const std::vector<std::string> lines = nonEmpty(doc.lines());
  // The \par still ends the full line, so the text after it is read as usual.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ab");  // the text was full: "cd" is dropped with the tabs
  EXPECT_EQ(lines[1], "next");
}

// The words of a text as the test compares them: runs of letters (ASCII
// or above 127), in order.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  // The added blank makes sure the last word is pushed out too.
  for (char ch : text + " ") {
    // isalpha needs a value that is not negative. Bytes from 0xC0 up count as letters whatever the
    // locale.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalpha(c) || c >= 0xC0) {
      w += ch;
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  return out;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
  // so the comparison of words fails.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ImportRtfTest, LibreOfficeDocument) {
  static bool registered = false;
  // The viewers are registered once, however often this test is repeated in one process.
  if (!registered) {
    registerBuiltInViewers();
    registered = true;
  }
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(lxtest::dataPath("rtf/harbour.rtf").c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), ImportRTF::kTypeId);
  std::string text;
  TextLine line;
  while (f.readBlock(&line) != -1) text += RtfDocument::plainText(line) + "\n";
  // What the page header and the footnote say comes in brackets; the rest
  // is the body, word for word as unrtf gives it.
  const std::string header = "[Header:", footnote = "[Footnote:";
  const size_t h = text.find(header), n = text.find(footnote);
  ASSERT_NE(h, std::string::npos);
  ASSERT_NE(n, std::string::npos);
  const size_t hEnd = text.find(']', h), nEnd = text.find(']', n);
  // The first word is the label in the bracket; the rest is the header's own text. In the footnote
  // below, the note itself begins with "Footnote" again.
  EXPECT_EQ(wordsOf(text.substr(h, hEnd - h)), (std::vector<std::string>{"Header", "Harbour", "ledger", "header"}));
  EXPECT_EQ(wordsOf(text.substr(n, nEnd - n)), (std::vector<std::string>{"Footnote", "Footnote", "about", "tides"}));
  std::string body = text;
  // The footnote goes first: it stands after the header, so h and hEnd still fit. Erasing the
  // header first would shift n and nEnd.
  body.erase(n, nEnd + 1 - n);
  body.erase(h, hEnd + 1 - h);
  EXPECT_EQ(wordsOf(body), wordsOf(readFile(lxtest::dataPath("rtf/harbour.unrtf.txt"))));
  EXPECT_EQ(text.find("Times New Roman"), std::string::npos);  // the font table gives nothing
}

}  // namespace
