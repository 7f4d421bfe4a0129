#include "IMPORT/import_multimate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IMPORT/viewer_table.h"
#include "IO/word_map_entry.h"
#include "support/builtin_viewers_once.h"
#include "support/document_text.h"
#include "support/memory_document.h"
#include "support/temp_dir.h"
#include "support/word_processor_files.h"

namespace {

using lxtest::MultimateFile;
using MultimateDocument = lxtest::MemoryDocument<ImportMultimate>;
constexpr size_t kBlock = ImportMultimate::kBlockSize;

// The words of the lines, with "<page>" for each page break.
std::vector<std::string> wordsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    size_t k = 0;
    while (k < line.size()) {
      while (k < line.size() && line[k] == ' ') ++k;
      const size_t start = k;
      while (k < line.size() && line[k] != ' ') ++k;
      if (k > start) out.push_back(line.substr(start, k - start));
    }
  }
  return out;
}

// The lines' text with "<page>" for each page break.
std::vector<std::string> linesOf(ImportMultimate& mm) {
  std::vector<std::string> out;
  while (mm.readNextBlock() != -1) {
    const TextLine& line = mm.format().line();
    if (line.lineType == TextLine::kPageBreak) out.push_back("<page>");
    const std::string s = lxtest::trimmedText(line);
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

TEST(ImportMultimateTest, LinkWidthsPagesAndTheEnd) {
  // A text that fills block 3 to its end goes on in the next block of the chain.
  const std::string full = std::string(kBlock - 2 - 3, ' ') + "har";
  for (bool wordLinks : {true, false}) {
    SCOPED_TRACE(wordLinks);
    MultimateFile f(wordLinks);
    f.block(2, 3, std::string("First page") + '\xAE' + "ends").block(3, 4, full).block(4, 0, "bour wall");
    f.block(5, 0, "Second page").block(6, 0, "Third page").block(7, 0, "Never read");
    f.pages({2, 5, 6, 0, 7});  // the pages end at the first empty entry
    MultimateDocument doc(f.bytes());
    ASSERT_EQ(doc.header(), 0);
    EXPECT_EQ(doc.importer().pageCount(), 3);
    EXPECT_EQ(wordsOf(linesOf(doc.importer())),
              (std::vector<std::string>{"First", "page", "ends", "harbour", "wall", "<page>", "Second", "page",
                                        "<page>", "Third", "page"}));
  }
}

TEST(ImportMultimateTest, ChainsThatLoopOrLeaveTheFileEnd) {
  struct Case {
    const char* what;
    int link2, link3;
  };
  const Case cases[] = {
      {"cycle of two", 3, 2}, {"block onto itself", 2, 0}, {"past the file", 3, 90}, {"cycle back to the start", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MultimateFile f;
    f.block(2, c.link2, "alpha ").block(3, c.link3, "beta ").pages({2});
    MultimateDocument doc(f.bytes());
    ASSERT_EQ(doc.header(), 0);
    const std::vector<std::string> lines = linesOf(doc.importer());
    ASSERT_EQ(lines.size(), 1u);
    // Each block of the page comes once, then the document ends.
    const std::string expected = c.link2 == 2 ? "alpha" : "alpha beta";
    EXPECT_EQ(lines[0], expected);
  }
}

TEST(ImportMultimateTest, CharactersAndCodes) {
  MultimateFile f;
  f.block(2, 0,
          std::string("a\x85"
                      "b") +
              '\xE0' + "c" + '\x9E' + "Xd" + '\xC1' + "e" + '\x09' + "f" + '\xAE' + "line two" + '\xFF' + "!" +
              "\x43\x4C\x90" + '\xFF' + "\x03" + "C" + '\xAE');
  f.pages({2});
  MultimateDocument doc(f.bytes());
  ASSERT_EQ(doc.header(), 0);
  const std::vector<std::string> lines = linesOf(doc.importer());
  ASSERT_EQ(lines.size(), 2u);
  // 0x85 and 0xE0 are blanks, 0x9E takes the byte after it, 0xC1 is nothing,
  // 0x09 a tab; in line drawing 'C' (0x43) is a vertical bar, 'L' a
  // horizontal line and a byte from 128 a block; after FF 03 'C' is a letter.
  const size_t tab = lines[0].find("e");
  ASSERT_NE(tab, std::string::npos);
  EXPECT_EQ(lines[0].substr(0, tab + 1), "a b cde");
  EXPECT_EQ(lines[0].substr(lines[0].find_last_not_of(' ')), "f");
  EXPECT_EQ(lines[1], std::string("line two\xB3\xC4\xDB") + "C");
}

TEST(ImportMultimateTest, FormatLineSetsTheLayout) {
  // Odd positions from 1: '[' at 3 the left margin, 0xAF at 9 a tab stop,
  // the closing 0xAE at 21 the right margin (22).
  std::string ruler(21, '-');
  ruler[2] = '[';
  ruler[8] = '\xAF';
  ruler[20] = '\xAE';
  MultimateFile f;
  f.block(2, 0, "Head" + std::string(1, '\xA3') + ruler + "Body" + '\xAE');
  f.pages({2});
  MultimateDocument doc(f.bytes());
  ASSERT_EQ(doc.header(), 0);
  ImportMultimate& mm = doc.importer();
  ASSERT_NE(mm.readNextBlock(), -1);
  EXPECT_EQ(lxtest::trimmedText(mm.format().line()), "Head");
  ASSERT_NE(mm.readNextBlock(), -1);
  EXPECT_EQ(lxtest::trimmedText(mm.format().line()), "Body");
  const TextFormat& layout = mm.format();
  EXPECT_EQ(layout.getLeftMargin(), 3);
  EXPECT_EQ(mm.format().line().indent, 3);
  EXPECT_EQ(layout.rightMargin, 22);
  const std::vector<int16_t> stops(layout.tabStops, layout.tabStops + layout.tabCount);
  EXPECT_EQ(stops.back(), 9);
}

TEST(ImportMultimateTest, HeaderChecksAndBookmarks) {
  auto good = [] {
    MultimateFile f;
    f.block(2, 0, "Words").pages({2});
    return f;
  };
  EXPECT_EQ(MultimateDocument(good().bytes()).header(), 0);
  struct Case {
    const char* what;
    MultimateFile file;
  };
  const Case bad[] = {{"byte 510", good().byte510(2)},
                      {"text at 404", good().id("AB\\", "\\CD")},
                      {"text at 412", good().id("\\AB", "\\CDE")},
                      {"two ids at 404", good().id("\\AB\\CD", "\\CD")}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MultimateDocument(c.file.bytes()).header(), -1);
  }
  MultimateDocument doc(good().bytes());
  WordMapEntry mark;
  EXPECT_EQ(doc.importer().getBookmark(&mark), -1);
  // Rewinding reads the same text again.
  const std::vector<std::string> first = linesOf(doc.importer());
  doc.importer().rewind();
  EXPECT_EQ(linesOf(doc.importer()), first);
  EXPECT_EQ(first, (std::vector<std::string>{"Words"}));
}

TEST(ImportMultimateTest, ChosenByContent) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  MultimateFile f;
  f.block(2, 0, "Cargo manifest").pages({2});
  const std::string path = dir.write("manifest.dox", f.bytes());
  ImportFile file(nullptr);
  ASSERT_EQ(file.open(path.c_str()), 0);
  EXPECT_EQ(file.getTypeId(), ImportMultimate::kTypeId);
  EXPECT_NE(lxtest::documentText(file).find("Cargo manifest"), std::string::npos);
  // Matched at 404 but refused by the header check: another format takes it.
  const std::string refused = dir.write("refused.dox", MultimateFile().byte510(0).bytes());
  ImportFile other(nullptr);
  EXPECT_TRUE(other.open(refused.c_str()) != 0 || other.getTypeId() != ImportMultimate::kTypeId);
}

}  // namespace
