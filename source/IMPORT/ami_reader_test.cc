/*
 * Tests the Ami Pro viewer at two levels. AmiDocument runs an AmiReader over bytes in memory and
 * compares the exact RTF, while importedLines and the signature test go through ImportFile, which
 * picks the viewer and lays out lines of text. The documents mostly come from amiPro(), with the
 * body text first and any table sections second. Since a lone '>' ends the document text, the
 * bodies close with one.
 */
#include "IMPORT/ami_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/rtf_reader.h"
#include "support/builtin_viewers_once.h"
#include "support/document_text.h"
#include "support/temp_dir.h"
#include "support/viewer_blocks.h"
#include "support/word_processor_files.h"

namespace {

using lxtest::amiPro;

// The viewer over bytes in memory.
class AmiDocument {
 public:
  explicit AmiDocument(const std::string& bytes) {
    // The bytes must be in place before the reader is made, because its constructor already scans
    // the sections. An empty document has nothing to copy.
    if (!bytes.empty())
      std::memcpy(source_.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    reader_ = std::make_unique<AmiReader>(source_.record());
  }
  AmiReader& reader() { return *reader_; }

  // One block of RTF, at most size characters.
  std::string block(uint32_t size = GenericViewer::kBlockSize) {
    std::vector<char> buffer(size);
    TextBlock b;
    b.buffer = buffer.data();
    b.bufferSize = size;
    reader_->readBlock(&b);
    return std::string(buffer.data(), b.length);
  }
  // Every block up to the first empty one.
  std::string rtf(uint32_t size = GenericViewer::kBlockSize) { return lxtest::viewerOutput(*reader_, size); }

 private:
  // Declared before reader_, so it is destroyed after the reader that works on its record.
  InputSourceEx source_;
  std::unique_ptr<AmiReader> reader_;
};

// The document read as the engine reads it: lines of text, blank lines left out.
std::vector<std::string> importedLines(const std::string& bytes, std::vector<int>* indents = nullptr) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  const std::string path = dir.write("doc.sam", bytes);
  ImportFile file(nullptr);
  std::vector<std::string> out;
  // A failed open comes back as a marker line, so the caller's comparison fails and shows the
  // reason.
  if (file.open(path.c_str()) != 0 || file.getTypeId() != AmiReader::kTypeId) return {"<not opened as Ami Pro>"};
  TextLine line;
  while (file.readBlock(&line) != -1) {
    const std::string s = lxtest::trimmedText(line);
    if (s.empty()) continue;
    out.push_back(s);
    // Added only for lines that are kept, so indents and lines have the same numbering.
    if (indents) indents->push_back(line.indent);
  }
  return out;
}

TEST(AmiReaderTest, CharacterTags) {
  // The first '>' of the final pair closes the tag, the second ends the document. 'A' is 65, so
  // the three computed characters are 33, 129 and 193; they stand at places 4, 7 and, after " y>
  // z", at the end.
  AmiDocument doc(amiPro("Port<*A> x</A> y<;> z<\\A>>"));
  const std::string expected = std::string("Port") + static_cast<char>('A' - 32) + " x" + static_cast<char>('A' + 64) +
                               " y> z" + static_cast<char>('A' + 128);
  EXPECT_EQ(doc.rtf(), expected);
  EXPECT_EQ(expected.substr(4, 1), "!");
  EXPECT_EQ(static_cast<uint8_t>(expected[7]), 0x81);
  // At signs: "@@" is one, text between single ones is dropped; braces are
  // escaped for the RTF.
  AmiDocument at(amiPro("a@dropped@b@@c{d}>"));
  EXPECT_EQ(at.rtf(), "ab@c\\{d\\}");
}

TEST(AmiReaderTest, LabelledNotes) {
  struct Case {
    char tag;
    const char* label;
  };
  for (const Case c :
       {Case{'F', "Footnote"}, Case{'x', "Footnote"}, Case{'N', "Note"}, Case{'H', "Header"}, Case{'h', "Footer"}}) {
    SCOPED_TRACE(c.tag);
    // The note's text follows the tag letter directly, with no '>' between them: the next '>' ends
    // the note, and only the last one ends the document.
    const std::string text = std::string("Deck <:") + c.tag + "the note text> aft>";
    EXPECT_EQ(importedLines(amiPro(text)),
              (std::vector<std::string>{"Deck", std::string("[") + c.label + ": the note text]", "aft"}));
  }
}

TEST(AmiReaderTest, ALoneBracketEndsTheDocument) {
  AmiDocument doc(amiPro("First words\n\rSecond> never seen"));
  const std::string first = doc.block();
  EXPECT_NE(first.find("First words"), std::string::npos);
  EXPECT_NE(first.find("\\par"), std::string::npos);  // LF CR: a paragraph
  EXPECT_EQ(first.find("never"), std::string::npos);
  // Once the end is reached, further reads stay empty until a restart, which must give the same
  // RTF again.
  EXPECT_EQ(doc.block(), "");
  EXPECT_EQ(doc.block(), "");
  doc.reader().restart(nullptr);
  EXPECT_EQ(doc.rtf(), first);
  EXPECT_EQ(importedLines(amiPro("First words\n\rSecond> never seen")),
            (std::vector<std::string>{"First words", "Second"}));
}

TEST(AmiReaderTest, SmallBlocksDeliverEverything) {
  std::string words;
  // This makes 30 + 360 + 4500 + 30000 = 34890 characters, more than the 31488 of one fill, so the
  // reader must scan twice. In blocks of 100 the first fill ends with one of 88, which shows that
  // a short block is not the end; only an empty one is.
  for (int i = 0; i < 6000; ++i) words += "w" + std::to_string(i) + " ";
  AmiDocument big(amiPro(words + ">"));
  EXPECT_EQ(big.rtf(100), words);
  // A restart in the middle drops what was waiting and begins again.
  big.reader().restart(nullptr);
  EXPECT_EQ(big.block(100), words.substr(0, 100));
  big.reader().restart(nullptr);
  EXPECT_EQ(big.rtf(), words);
}

TEST(AmiReaderTest, TablesAreInsertedWhereReferred) {
  // Table 0 has two rows of two cells, table 1 one row of three. The text refers to them in the
  // other order, so the number in the tag has to choose.
  const std::string tables = lxtest::amiProTable(2, 2, {"Cell one", "Cell two", "Cell three", "Cell four"}) +
                             lxtest::amiProTable(1, 3, {"x1", "x2", "x3"});
  AmiDocument doc(amiPro("Before <:t1> mid <:t0,5,7> after <:t2> <:t-1> end>", tables));
  EXPECT_EQ(doc.reader().tableCount(), 2);
  // Cells run across with tabs; a paragraph ends every row.
  const std::string second = "x1\\tab x2\\tab x3\\par \n";
  const std::string first = "Cell one\\tab Cell two\\par \nCell three\\tab Cell four\\par \n";
  // Of "0,5,7" only the first value selects the table. The two tags without a table leave nothing,
  // so the three blanks around them come together.
  EXPECT_EQ(doc.rtf(), "Before " + second + " mid " + first + " after   end");  // tables 2 and -1 do not exist
  const std::vector<std::string> lines = importedLines(
      amiPro("<:t0>Below>", lxtest::amiProTable(2, 2, {"Cell one", "Cell two", "Cell three", "Cell four"})));
  // Two rows and "Below". Only the ends of a row are compared, which leaves open how wide the tab
  // between its cells becomes.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 8), "Cell one");
  EXPECT_EQ(lines[0].substr(lines[0].size() - 8), "Cell two");
  EXPECT_EQ(lines[1].substr(0, 10), "Cell three");
}

TEST(AmiReaderTest, IndentTags) {
  struct Case {
    const char* values;
    int left, first, right;  // columns: the values by 144, toward zero
  };
  // In the first case 1440 / 144 = 10 is the left indent, 2880 / 144 - 10 = 10 the first line and
  // 720 / 144 = 5 the right. In the last, 300 / 144 is cut to 2 for left and first alike, so their
  // difference is 0.
  const Case cases[] = {{"1440,2880,0,720", 10, 10, 5}, {"0, 720, 1440, 0", 10, -5, 0}, {"300,300,0,0", 2, 0, 0}};
  const int twips = RtfReader::kTwipsPerColumn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    AmiDocument doc(amiPro(std::string("<:I") + c.values + ">Indented words>"));
    // The left indent is written whatever its value, the other two only when they are not zero,
    // and the right one comes before the first line.
    std::string expected = "\\li" + std::to_string(c.left * twips) + " ";
    if (c.right != 0) expected += "\\ri" + std::to_string(c.right * twips) + " ";
    if (c.first != 0) expected += "\\fi" + std::to_string(c.first * twips) + " ";
    EXPECT_EQ(doc.rtf(), expected + "Indented words");
  }
  // The engine lays the line out with those columns.
  std::vector<int> indents;
  EXPECT_EQ(importedLines(amiPro("<:I1440,2880,0,720>Indented words>"), &indents),
            (std::vector<std::string>{"Indented words"}));
  ASSERT_EQ(indents.size(), 1u);
  // A line's indent is the left indent and the first line's added up.
  EXPECT_EQ(indents[0], 10 + 10);
}

TEST(AmiReaderTest, Attributes) {
  struct Case {
    const char* tag;
    const char* rtf;
  };
  // Switching alignment A or B off means left alignment, while switching '@' off writes nothing.
  // The blank clears bold, italic and underline even with '+', and unknown letters or marks vanish
  // with their tag.
  const Case cases[] = {{"<+!>", "\\b "},
                        {"<-!>", "\\b0 "},
                        {"<+\">", "\\i "},
                        {"<+#>", "\\ul "},
                        {"<-$>", "\\ul0 "},
                        {"<+)>", "\\ul "},
                        {"<+A>", "\\qr "},
                        {"<-A>", "\\ql "},
                        {"<+B>", "\\qc "},
                        {"<-B>", "\\ql "},
                        {"<+@>", "\\ql "},
                        {"<-@>", ""},
                        {"<+ >", "\\b0 \\i0 \\ul0 "},
                        {"<+Z>", ""},
                        {"<:B>", "*"},
                        {"<:P>", "\\page "},
                        {"<?anything>", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // A new document for each case, so no attribute set by one tag is still on for the next.
    AmiDocument doc(amiPro(std::string("a") + c.tag + "b>"));
    EXPECT_EQ(doc.rtf(), std::string("a") + c.rtf + "b");
  }
}

TEST(AmiReaderTest, SectionsBeforeTheText) {
  // Text blocks of the sections are kept for tables only; without "[edoc]"
  // there is no document text.
  AmiDocument none("[ver]\r\n\t4\r\n[tbl]\r\n\t1\t1\r\n[data]\r\nOnly cell>\r\n[etbl]\r\n");
  EXPECT_EQ(none.reader().tableCount(), 1);
  EXPECT_EQ(none.rtf(), "");
  // The table is there, but no tag in the body refers to it, so its cell must not show up.
  AmiDocument doc(amiPro("Body text>", lxtest::amiProTable(1, 1, {"Cell text"})));
  EXPECT_EQ(doc.rtf(), "Body text");
}

TEST(AmiReaderTest, LogsTheLengthOfATextBlockNotItsWords) {
  lxtest::TempDir dir;
  const std::string log = dir.file("debug.log");
  lxhsDebugLogEx(log.c_str(), 0);
  { AmiDocument doc(amiPro("Body>", lxtest::amiProTable(1, 1, {"Secret cell words"}))); }
  lxhsDebugLogEx("  ", 0);
  const std::string text = lxtest::readFile(log);
  EXPECT_TRUE(std::regex_search(text, std::regex("Tag = +\\[tbl\\]"))) << text;
  // The cell has 17 characters and none that RTF escapes, so the logged RTF length equals that of
  // the words.
  const std::string length = std::to_string(std::strlen("Secret cell words"));
  EXPECT_TRUE(std::regex_search(text, std::regex("TextBlock: +" + length + " "))) << text;
  EXPECT_EQ(text.find("Secret"), std::string::npos);
}

TEST(AmiReaderTest, ChosenBySignature) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  struct Case {
    std::string bytes;
    bool amiPro;
  };
  // The signature is eight bytes, "[ver]" with CR, LF and a tab. A bare LF or capital letters
  // break the match, yet those files must still open through another type and show their words.
  const Case cases[] = {{amiPro("Harbour master>"), true},
                        {"[ver]\n\t4\n[edoc]\nHarbour master>", false},
                        {"[VER]\r\n\t4\r\n[edoc]\r\nHarbour master>", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = dir.write("doc.sam", c.bytes);
    ImportFile file(nullptr);
    ASSERT_EQ(file.open(path.c_str()), 0);
    EXPECT_EQ(file.getTypeId() == AmiReader::kTypeId, c.amiPro);
    EXPECT_NE(lxtest::documentText(file).find("Harbour master"), std::string::npos);
  }
}

}  // namespace
