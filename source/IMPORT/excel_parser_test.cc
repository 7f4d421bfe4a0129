/*
 * Checks the text ExcelParser makes of workbook streams built in memory, so no sample workbook is
 * needed. Tests lay out records with BiffWriter, sheet() puts the frames of a workbook and one
 * worksheet around a case's cells, and readAll() runs the bytes through a parser and gathers its
 * blocks. The expected strings fix exact tabs and line breaks, so a change in spacing fails here.
 * Tests that ask for the parser's own state build a Stream and an ExcelParser themselves.
 */
#include "IMPORT/excel_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/input_source_ex.h"
#include "platform/char_maps.h"
#include "support/office_builders.h"
#include "support/viewer_blocks.h"

namespace {

using lxtest::BiffWriter;

// A stream in memory, read through the viewer block by block.
struct Stream {
  // The buffer is asked for at the full size and filled by count, not as a C string, because
  // records are full of zero bytes.
  explicit Stream(const std::string& bytes) {
    std::memcpy(source.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    source.setName("Workbook");
  }
  InputSourceEx source;
};

using Blocks = lxtest::ViewerBlocks;

// The stream is declared before the parser that reads from it, so it is destroyed after it. A
// small bufferSize forces the text into several blocks.
Blocks readAll(const std::string& bytes, uint32_t bufferSize = 32000) {
  Stream s(bytes);
  ExcelParser parser(s.source.record());
  return lxtest::readViewerBlocks(parser, bufferSize);
}

std::string textOf(const std::string& bytes) { return readAll(bytes).text; }

// A workbook of one sheet whose cells the test adds.
std::string sheet(int version, void (*cells)(BiffWriter&), const std::vector<std::u16string>& sst = {}) {
  // The stream has two parts, each from BOF to EOF: the workbook's own, which holds the shared
  // strings, then the worksheet (BOF type 0x10) with the cells. cells is a plain function pointer,
  // so the lambdas passed in cannot capture.
  BiffWriter w(version);
  w.bof();
  if (!sst.empty()) w.sst(sst);
  w.eof().bof(0x10);
  cells(w);
  w.eof();
  return w.bytes();
}

TEST(ExcelParser, NumbersAreWrittenWithTwoDecimalsUnlessWhole) {
  // The two low bits of an RK value choose its form: 0x2 means an integer in the upper 30 bits,
  // 0x1 a division by 100. 0x193 has both and holds 100, so it reads as 1; -7 is shifted as
  // unsigned and tagged with 0x2 alone.
  const std::string bytes = sheet(8, [](BiffWriter& w) {
    w.number(0, 0, 3.0).number(1, 0, 2.5).rk(2, 0, 0x193).rk(3, 0, (static_cast<uint32_t>(-7) << 2) | 2);
    w.rk(4, 0, 0x3FF80000);  // 1.5 as the high half of a double
    w.formula(5, 0, lxtest::leDouble(12.25));
  });
  EXPECT_EQ(textOf(bytes), "\t3\n\t2.50\n\t1\n\t-7\n\t1.50\n\t12.25");
}

TEST(ExcelParser, CellsStandInTheirColumnsAndRows) {
  // Column 3 after column 0 gets four tabs, but column 20 after column 0 only two, and a skipped
  // row adds no empty line. Damaged or dangling records give nothing or a visible mark such as
  // {7}, without stopping the parser.
  struct Case {
    const char* what;
    void (*cells)(BiffWriter&);
    const char* text;
  } cases[] = {
      {"columns 0 and 3", [](BiffWriter& w) { w.label(0, 0, u"left").label(0, 3, u"right"); }, "\tleft\t\t\t\tright"},
      {"gap above 10", [](BiffWriter& w) { w.label(0, 0, u"a").label(0, 20, u"b"); }, "\ta\t\tb"},
      {"rows", [](BiffWriter& w) { w.label(0, 1, u"a").label(2, 0, u"b"); }, "\t\ta\n\tb"},
      {"multiple RK",
       [](BiffWriter& w) {
         // 0x193 is 100 divided by 100, and (5 << 2) | 2 is the integer 5, so one record yields
         // both 1 and 5.
         w.mulrk(0, 0, {0x193, (5u << 2) | 2});
       },
       "\t\t1\t5\t"},
      {"short multiple RK", [](BiffWriter& w) { w.record(189, std::string(6, '\x01')); }, ""},
      {"missing shared string", [](BiffWriter& w) { w.labelSst(0, 0, 7); }, "\t{7}"},
      {"formula true", [](BiffWriter& w) { w.formula(0, 0, BiffWriter::booleanResult(true)); }, "\tT"},
      {"formula false", [](BiffWriter& w) { w.formula(0, 0, BiffWriter::booleanResult(false)); }, "\tF"},
      {"formula as BIFF8 writes it", [](BiffWriter& w) { w.formula(0, 0, lxtest::leDouble(12), 6); }, "\t12"},
      {"formula error", [](BiffWriter& w) { w.formula(0, 0, std::string("\x02\0\x07\0\0\0\xFF\xFF", 8)); }, "\tERR"},
      {"formula text",
       [](BiffWriter& w) {
         // FF FF in the last two result bytes says the result is no number, and the first byte 0
         // that it is a string, whose text follows in a record of its own. The length 8 is given
         // because the literal holds zeros.
         w.formula(0, 0, std::string("\0\0\0\0\0\0\xFF\xFF", 8));
         w.record(519, lxtest::le16(5) + BiffWriter::stringBody(u"quays", false));
       },
       "\tquays"},
      {"header", [](BiffWriter& w) { w.header(20, u"&LLeft&CMiddle"); }, "\n\t\t\n[Header:  Left Middle]\n"},
      {"text box 8-bit", [](BiffWriter& w) { w.txo(u"buoy note", false); }, "\n\t\t[buoy note]"},
      {"text box 16-bit", [](BiffWriter& w) { w.txo(u"buoy note", true); }, "\n\t\t[buoy note]"},
      {"record past the end", [](BiffWriter& w) { w.record(516, std::string(6, '\0') + lxtest::le16(40)); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(sheet(8, c.cells)), c.text) << c.what;
}

TEST(ExcelParser, Utf16TextBecomesWindows1252) {
  const std::string bytes =
      sheet(8, [](BiffWriter& w) { w.label(0, 0, u"it\u2019s caf\u00e9", true).label(1, 0, u"plain", false); });
  // The quote has a code in Windows-1252 only through the map, so the expected byte is taken from
  // there, with '?' for a negative answer.
  const int quote = lx::codePointToWindows1252(0x2019);
  const std::string expected =
      std::string("\tit") + (quote < 0 ? '?' : static_cast<char>(quote)) + "s caf\xE9\n\tplain";
  EXPECT_EQ(textOf(bytes), expected);
}

TEST(ExcelParser, SharedStringsAreReadAcrossContinueRecords) {
  const std::vector<std::u16string> strings = {u"alpha", u"harbour lighthouse", u"gamma"};
  // The cut counts the two u32 totals (8), all of "alpha" with its 3-byte header, the next header
  // and four characters: 8 + 8 + 3 + 4 = 23 for one-byte characters, 8 + 13 + 3 + 8 = 32 for
  // two-byte ones. Both fall after "harb".
  for (bool wide : {false, true}) {
    // Cut inside the second string's characters.
    const size_t cut = 8 + (3 + 5 * (wide ? 2 : 1)) + 3 + 4 * (wide ? 2 : 1);
    BiffWriter w(8);
    w.bof().sst(strings, cut, wide).eof().bof(0x10);
    w.labelSst(0, 0, 0).labelSst(1, 0, 1).labelSst(2, 0, 2).eof();
    EXPECT_EQ(textOf(w.bytes()), "\talpha\n\tharbour lighthouse\n\tgamma") << wide;
  }
}

// encrypted() is already true before any block is read, so the constructor must have met the
// FILEPASS record. The strings and cells after it must leave no trace in the text.
TEST(ExcelParser, AnEncryptedWorkbookGivesItsNoticeAlone) {
  BiffWriter w(8);
  w.bof().filepass().sst({u"secret"}).eof().bof(0x10).labelSst(0, 0, 0).number(1, 0, 4).eof();
  Stream s(w.bytes());
  ExcelParser parser(s.source.record());
  EXPECT_TRUE(parser.encrypted());
  EXPECT_EQ(textOf(w.bytes()), "[spreadsheet is encrypted]");
}

TEST(ExcelParser, ALaterSheetStartsOnANewLine) {
  BiffWriter w(8);
  w.bof().sst({u"first", u"second"}).eof();
  // Both cells are at row 0, column 0, so only the change of sheet can cause the line break;
  // comparing row numbers would not.
  w.bof(0x10).labelSst(0, 0, 0).eof();
  w.bof(0x10).labelSst(0, 0, 1).eof();
  EXPECT_EQ(textOf(w.bytes()), "\tfirst\n\tsecond");
}

TEST(ExcelParser, Biff5CellsAndNotes) {
  BiffWriter w(5);
  w.bof().eof().bof(0x10).label(0, 0, u"plain\xe9").note(0, 1, "remark").header(21, u"page foot").eof();
  Stream s(w.bytes());
  ExcelParser parser(s.source.record());
  EXPECT_EQ(parser.biffVersion(), 5);
  EXPECT_EQ(textOf(w.bytes()), "\tplain\xE9\t\tremark\n\t\t\n[Footer: page foot]\n");
}

TEST(ExcelParser, ALongSheetComesInBlocksWithRisingProgress) {
  // 3000 rows share 300 strings, ten uses each. A row is a tab, 18 characters and a line break, so
  // the text is nearly 60000 bytes and cannot fit in a few blocks of 8192.
  std::vector<std::u16string> strings;
  for (int i = 0; i < 300; ++i) strings.push_back(u"cell text number " + std::u16string(1, u'a' + i % 26));
  BiffWriter w(8);
  w.bof().sst(strings).eof().bof(0x10);
  for (uint16_t i = 0; i < 3000; ++i) w.labelSst(i, 0, i % 300);
  w.eof();
  const Blocks got = readAll(w.bytes(), 8192);
  ASSERT_GT(got.progress.size(), 3u);
  for (size_t i = 1; i < got.progress.size(); ++i) EXPECT_GE(got.progress[i], got.progress[i - 1]);
  // Progress runs to 1000, which must be reached by the last block and not by the first.
  EXPECT_EQ(got.progress.back(), 1000u);
  EXPECT_LT(got.progress.front(), 1000u);
  size_t lines = 0;
  for (char c : got.text) lines += c == '\n';
  // Line breaks stand between rows and not after the last, hence one fewer than the rows.
  EXPECT_EQ(lines, 2999u);
}

}  // namespace
