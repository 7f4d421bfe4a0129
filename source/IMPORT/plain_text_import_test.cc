/*
 * Follows bytes from an in-memory document up to finished lines, testing each level by itself: the
 * binary check, the recognizers' scores, BinaryTextFilter and the importers. MemDoc supplies the
 * source record, while rawLines and filtered drain an importer or a filter into strings to
 * compare. The filter's character set is shared by the whole program, so the test that changes it
 * has to put the defaults back.
 */
#include "IMPORT/plain_text_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/import_settings.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "OBJECTS/xstring.h"

namespace {

// Inputs are made over the pointer from src.record(), so the MemDoc has to outlive them.
struct MemDoc {
  explicit MemDoc(const std::string& bytes) {
    char* t = src.setMemoryText(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(t, bytes.data(), bytes.size());
    src.setName("/mem/doc");
  }
  InputSourceEx src;
};

// Every line's raw text until the importer ends.
std::vector<std::string> rawLines(ImportText& imp) {
  std::vector<std::string> out;
  TextLine line;
  // The bound turns an importer that never returns -1 into a failed comparison instead of a hang.
  for (int guard = 0; guard < 1000; ++guard) {
    const int r = imp.readNextBlock();
    // Fetched before r is looked at, because the call that returns -1 has a block as well.
    imp.getBlock(&line);
    out.emplace_back(line.text, static_cast<size_t>(line.length));
    if (r == -1) break;
  }
  return out;
}

std::string filtered(const std::string& bytes) {
  MemDoc doc(bytes);
  InputFromISource in(doc.src.record());
  BinaryTextFilter f(&in);
  std::string out;
  // Stops at the first 0 from next(), so it suits only input whose filtered text has no NUL before
  // its end.
  for (int c; (c = f.next()) != 0;) out += static_cast<char>(c);
  return out;
}

}  // namespace

TEST(BinaryDocumentTest, Thresholds) {
  std::string text(1024, 'a');
  {
    std::string zero = text;
    zero[700] = 0;
    MemDoc d(zero);
    EXPECT_EQ(isBinaryDocument(d.src.record()), 1);
  }
  // The limit is one control character in 32: 32 of 1024 is still text, 33 is binary. The last one
  // written is at 32 * 30 = 960, inside the text.
  for (int controls : {32, 33}) {
    std::string s = text;
    for (int i = 0; i < controls; ++i) s[static_cast<size_t>(i * 30)] = 1;
    MemDoc d(s);
    EXPECT_EQ(isBinaryDocument(d.src.record()), controls == 33 ? 1 : 0) << controls;
  }
  std::string white = text;
  // 200 tabs are far more than the 33 controls that made the text binary, so white space is not
  // counted among them.
  for (int i = 0; i < 200; ++i) white[static_cast<size_t>(i * 5)] = '\t';
  MemDoc w(white);
  EXPECT_EQ(isBinaryDocument(w.src.record()), 0);
}

TEST(BinaryDocumentTest, RecognizersFollowTheOption) {
  std::string bin("\x01\x02\x00\x03 binary", 11);
  // The length is given because the NUL at index 2 would otherwise end the string: 4 binary bytes
  // and 7 of text.
  MemDoc d(bin);
  MemDoc t("plain text\n");
  ImportSettings settings;
  settings.binaryFiles = 1;
  EXPECT_EQ(recognizeBinaryFiltered(d.src.record(), settings), 30);
  EXPECT_EQ(recognizeBinarySkipped(d.src.record(), settings), 0);
  EXPECT_EQ(recognizeBinaryFiltered(t.src.record(), settings), 0);
  settings.binaryFiles = 3;
  EXPECT_EQ(recognizeBinaryFiltered(d.src.record(), settings), 0);
  EXPECT_EQ(recognizeBinarySkipped(d.src.record(), settings), 30);
  // The option stays at 3, which gave the filtered format 0 above; the flag alone brings it to 30.
  d.src.record()->flags = lxhInputSource::kCompoundStream;
  lxhInputSource copy;
  copy.copy(*d.src.record());
  EXPECT_EQ(recognizeBinaryFiltered(&copy, settings), 30);  // the source asks for the filter
}

TEST(BinaryTextFilterTest, KeepsRunsOfText) {
  // Each of the single binary bytes at the ends becomes a blank, two in front and one behind.
  EXPECT_EQ(filtered(std::string("\x80\x81hello world\x82", 14)), "  hello world ");
  // The literal is split before "cd" because those letters would be read as more hex digits of
  // \x80.
  EXPECT_EQ(filtered(std::string("ab\x80"
                                 "cd",
                                 5)),
            "ab cd");  // one binary byte: a blank
  // Two binary bytes skip to the next run of five word characters.
  EXPECT_EQ(filtered(std::string("ab\x80\x81"
                                 "cd ef abcdefg",
                                 17)),
            "ab  abcdefg");
  // Both orders of carriage return and line feed come out as one line feed.
  EXPECT_EQ(filtered("one\r\ntwo\n\rthree"), "one\ntwo\nthree");
}

TEST(BinaryTextFilterTest, TextCharsOption) {
  XString defaults(512);
  getBinaryFilterTextChars(defaults);
  setBinaryFilterTextChars("abcdefghi");  // 9 characters: defaults kept
  XString after(512);
  getBinaryFilterTextChars(after);
  EXPECT_STREQ(after.text(), defaults.text());
  setBinaryFilterTextChars("abcdefghij-");
  getBinaryFilterTextChars(after);
  EXPECT_NE(after.findChar('a'), -1);
  EXPECT_NE(after.findChar('-'), -1);
  EXPECT_EQ(after.findChar('z'), -1);
  EXPECT_NE(after.findChar(' '), -1);  // white space stays punctuation
  // Null brings the defaults back, which the tests that run later rely on.
  setBinaryFilterTextChars(nullptr);
  getBinaryFilterTextChars(after);
  EXPECT_STREQ(after.text(), defaults.text());
}

TEST(PlainTextImportTest, AsciiMapsOemAndKeepsEscapeAnsiDropsIt) {
  const std::string bytes = std::string("caf\x82 x\x1by\n", 9);
  MemDoc d1(bytes);
  ImportAscii ascii(new InputFromISource(d1.src.record()));
  auto a = rawLines(ascii);
  ASSERT_GE(a.size(), 1u);
  // The escape is kept as the pair 0x04 0x1B, and 0x82 has become 0xE9 through the OEM mapping.
  EXPECT_EQ(a[0], std::string("caf\xe9 x\x04\x1by", 9));
  MemDoc d2(bytes);
  ImportAnsi ansi(new InputFromISource(d2.src.record()));
  auto b = rawLines(ansi);
  ASSERT_GE(b.size(), 1u);
  // Here 0x82 passes unchanged and the escape leaves nothing behind, so 7 characters remain of the
  // 8 before the line feed.
  EXPECT_EQ(b[0], std::string("caf\x82 xy", 7));
}

TEST(PlainTextImportTest, LinesWordsAndEnd) {
  MemDoc d("first line\nsecond");
  ImportAnsi imp(new InputFromISource(d.src.record()));
  auto lines = rawLines(imp);
  // The third line is the empty block that comes with the -1.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "first line");
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(imp.format().wordCount(), 3u);
  // Once ended, the importer keeps answering -1 until rewind.
  EXPECT_EQ(imp.readNextBlock(), -1);
  imp.rewind();
  EXPECT_EQ(imp.readNextBlock(), 0);
  TextLine line;
  imp.getBlock(&line);
  EXPECT_EQ(std::string(line.text, static_cast<size_t>(line.length)), "first line");
  EXPECT_EQ(imp.getTypeId(), 203);
}

TEST(PlainTextImportTest, FilteredImportReadsTextOutOfBinary) {
  static const char kBin[] = "\x01\x02\x03\x04\x05\x06header garbage\x00\x01\x02 word\x00";
  // sizeof keeps the NULs inside the literal, and the 1 taken off is the literal's own terminator.
  std::string bin(kBin, sizeof kBin - 1);
  MemDoc d(bin);
  ImportFiltered imp(new InputFromISource(d.src.record()));
  auto lines = rawLines(imp);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_NE(lines[0].find("header garbage"), std::string::npos);
  EXPECT_EQ(lines[0].find("word"), std::string::npos);  // four letters after binary are no run of five
}
