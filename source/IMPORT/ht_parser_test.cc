/*
 * Feeds small hypertext pages to HtParser and compares the RTF it produces with text written out
 * by hand. Hypertext keeps a page in memory with a parser on top, and its output() drains the
 * parser block by block until an empty block comes. The last test takes the longer way: it writes
 * real files, opens the page through ImportFile, then follows the link found in the text to a
 * second file. That way needs the built-in viewers registered first, which the fixture does.
 */
#include "IMPORT/ht_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/text_block.h"
#include "IMPORT/builtin_viewers.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "IMPORT/text_link.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"
#include "support/temp_dir.h"

namespace {

// The head that comes before the text of a page. The expected strings put it in front of their own
// part, so the cases spell out the body alone.
const std::string kHead = "{\\rtf1\\ansi\n\\LexhoundHyper ";

// A hypertext document held in memory, named /notes/page.lxh.
class Hypertext {
 public:
  // The source must be filled and named before the parser is built on its record. The members are
  // declared in the same order, so the parser is destroyed before the source it reads from. The
  // name is a string literal behind a const_cast and must not be written to.
  explicit Hypertext(const std::string& text) {
    std::memcpy(source_.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    source_.record()->name = const_cast<char*>("/notes/page.lxh");
    parser_ = std::make_unique<HtParser>(source_.record());
  }
  HtParser& parser() { return *parser_; }
  // The whole output, read in blocks of bufferSize bytes.
  std::string output(uint32_t bufferSize = GenericViewer::kBlockSize) {
    std::vector<char> buffer(bufferSize);
    TextBlock block;
    block.buffer = buffer.data();
    block.bufferSize = bufferSize;
    std::string out;
    // The guard ends the loop after 100000 blocks, so a parser that fails to return an empty block
    // makes the comparison fail instead of hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
      parser_->readBlock(&block);
      if (block.length == 0) break;
      EXPECT_LE(block.length, bufferSize);
      const uint32_t progress = block.progress;  // the record is packed
      EXPECT_LE(progress, 1000u);
      out.append(block.buffer, block.length);
    }
    return out;
  }

 private:
  InputSourceEx source_;
  std::unique_ptr<HtParser> parser_;
};

TEST(HtParserTest, LinksTargetsAndCommands) {
  const char oem = static_cast<char>(0x82);
  // If the mapping left this byte unchanged, the Ascii case below would pass without any mapping
  // being done.
  ASSERT_NE(oemToAnsiChar(oem), oem);
  // Command lines give no output of their own. In the second case '~' and '|' replace '@' and '^',
  // which from then on are plain text. In the third both new marks are refused, so "@x@^y^" still
  // makes a link. In the fifth "\n\r" counts as one line end, and the last line gets its \par
  // although no line end follows it.
  struct Case {
    const char* what;
    std::string text;
    std::string rtf;  // after the head
  } cases[] = {
      {"a link text and its target", "LEXHOUND HYPERTEXT\r\nSee @the tides@^tides.lxh^ now\r\n",
       "LEXHOUND HYPERTEXT\\par \nSee \\strike the tides\\strike0 {\\v tides.lxh} now\\par \n"},
      {"LinkMark and TargMark", "x\n.LinkMark ~\n.TargMark |\n~a~|t| @b@ ^c^\n",
       "x\\par \n\\strike a\\strike0 {\\v t} @b@ ^c^\\par \n"},
      {"a mark must not be a letter, digit or blank", ".LinkMark a\n.TargMark  \n@x@^y^\n",
       "\\strike x\\strike0 {\\v y}\\par \n"},
      {"Ascii maps the text that follows, Ansi stops it",
       std::string(1, oem) + "\n.Ascii\n" + oem + "\n.ansi\n" + oem + "\n",
       std::string(1, oem) + "\\par \n" + oemToAnsiChar(oem) + "\\par \n" + oem + "\\par \n"},
      {"escapes, a title line, unknown commands, line ends", ".title T\n.bogus\r\na{b}\\c\td\n\rlast",
       "a\\{b\\}\\\\c\\tab d\\par \nlast\\par \n"},
      {"marks left open stay open", "@open\nstill\n", "\\strike open\\par \nstill\\par \n"},
  };
  for (const Case& c : cases) {
    // A new document for each case, so marks or mapping set by one case do not reach the next.
    Hypertext doc(c.text);
    EXPECT_EQ(doc.output(), kHead + c.rtf) << c.what;
  }
}

TEST(HtParserTest, TitleIsTheDisplayName) {
  // The command is found in capitals too, and the blanks after the title are cut off. The title
  // line itself is missing from the output.
  Hypertext titled("LEXHOUND HYPERTEXT\n.TITLE Harbour notes  \ntext\n");
  FileInfo info;
  titled.parser().getFileInfo(&info);
  EXPECT_STREQ(info.displayName, "Harbour notes");
  EXPECT_EQ(info.typeId, HtParser::kViewerTypeId);
  // The title scan leaves the reader at the start.
  EXPECT_EQ(titled.output(), kHead + "LEXHOUND HYPERTEXT\\par \ntext\\par \n");
  // Without a title line the display name falls back to the name in the source's record.
  Hypertext plain("LEXHOUND HYPERTEXT\ntext\n");
  plain.parser().getFileInfo(&info);
  EXPECT_STREQ(info.displayName, "/notes/page.lxh");
}

TEST(HtParserTest, EverythingComesOverSmallBlocksAndAgainAfterARestart) {
  std::string text = "LEXHOUND HYPERTEXT\n.LinkMark ~\n";
  std::string line;
  // The 300 words make one line of 2290 bytes, so with blocks of 64 bytes it has to be carried
  // over more than 35 times.
  for (int i = 0; i < 300; ++i) line += "word" + std::to_string(i) + " ";
  text += line + "~link~\n";
  Hypertext doc(text);
  const std::string whole = doc.output(64);
  EXPECT_EQ(whole, kHead + "LEXHOUND HYPERTEXT\\par \n" + line + "\\strike link\\strike0 \\par \n");
  // A restart reads with the default marks again, as the first time.
  TextPosition start;
  doc.parser().restart(&start);
  // This second reading uses the default block size, so equality also shows that the block size
  // does not change the text.
  EXPECT_EQ(doc.output(), whole);
}

class HypertextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test of the fixture, but the static flag lets the registration happen
    // once in the process.
    static bool registered = false;
    if (!registered) {
      registerBuiltInViewers();
      registered = true;
    }
  }
  lxtest::TempDir dir_;
};

// Takes the text by its length and does not rely on a terminating zero.
std::string lineText(const TextLine& line) { return std::string(line.text, static_cast<size_t>(line.length)); }

TEST_F(HypertextFileTest, OpensAsType208AndItsLinksOpen) {
  dir_.write("tides.txt", "High water at noon\n");
  const std::string page = dir_.write(
      "page.lxh", "lexhound hypertext\n.title Tide notes\n.LinkMark ~\nRead ~the table~^*Ftides.txt *@3 ^ first\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(page.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), HtParser::kTypeId);
  EXPECT_STREQ(f.getTypeName(), HtParser::kName);
  EXPECT_STREQ(f.info().fileInfo.displayName, "Tide notes");
  TextLine line;
  std::vector<std::string> lines;
  while (f.readBlock(&line) != -1) lines.push_back(lineText(line));
  // The title and LinkMark lines yield no line of text, which leaves two of the four.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "lexhound hypertext");
  // The link text, switched by \strike in the RTF, arrives here between \x02 bytes, and the hidden
  // target between \x03 bytes.
  EXPECT_EQ(lines[1], "Read \x02the table\x02\x03*Ftides.txt *@3 \x03 first");

  // The target behind the link text, resolved against the page's folder.
  const std::string& text = lines[1];
  // The second search starts one past the first hit, or it would find the same byte again.
  const size_t open = text.find('\x03'), close = text.find('\x03', open + 1);
  TextLink link;
  link.parse(text.substr(open + 1, close - open - 1).c_str());
  EXPECT_EQ(link.number, 3);
  PathName folder(page.c_str());
  folder.removeLastComponent();
  // The link names "tides.txt" without a folder, so it has to be resolved against the page's
  // folder before openLink can find the file.
  ASSERT_EQ(link.resolveFileName(folder.text()), 0);
  ImportFile target(nullptr);
  ASSERT_EQ(target.openLink(&link), 0) << target.errorText().text();
  ASSERT_NE(target.readBlock(&line), -1);
  EXPECT_EQ(lineText(line), "High water at noon");
}

}  // namespace
