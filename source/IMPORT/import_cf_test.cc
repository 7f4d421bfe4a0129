/*
 * Tests the reading of compound documents through ImportFile, the way the indexer does it. Most
 * tests build a file in memory with CfbBuilder, lay it out, sometimes corrupt it, and hand its
 * bytes to OpenedDoc; the last two open files saved by LibreOffice and compare the text with the
 * source they were made from. Documents are read either as words (wordsOf) or as blocks
 * (readBlock, documentText), and the two routes report damage under different tags. The viewers
 * must be registered before the first open, which registerOnce sees to.
 */
#include "IMPORT/import_cf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/builtin_viewers.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "SEARCH/word_buf.h"
#include "support/cfb_builder.h"
#include "support/document_text.h"
#include "support/office_builders.h"
#include "support/temp_dir.h"
#include "support/word_positions.h"

namespace {

using lxtest::CfbBuilder;

// The static is initialised on the first call, so the viewers are registered once however many
// tests run.
void registerOnce() {
  static const bool done = (registerBuiltInViewers(), true);
  (void)done;
}

// A document held in memory and opened the way the indexer opens one.
class OpenedDoc {
 public:
  // The null alphabet makes ImportFile use its default one. The bytes are copied into source_, so
  // the string passed in may go.
  explicit OpenedDoc(const std::string& bytes, const char* name = "sample.doc") : file_(nullptr) {
    registerOnce();
    std::memcpy(source_.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    source_.setName(name);
  }
  int open() { return file_.openInputSource(source_.record()); }
  ImportFile& file() { return file_; }
  // Null when the importer is of another format, as with a header that is not a compound file's.
  ImportCF* cf() { return dynamic_cast<ImportCF*>(file_.importer()); }

 private:
  // Declared before file_ and so destroyed after it: openInputSource does not take the source
  // over, and the importer still reads from it.
  InputSourceEx source_;
  ImportFile file_;
};

struct Word {
  std::string text;
  uint32_t number;
};

// Reads to the end of the document. The texts are copied out because buf is cleared before each
// call.
std::vector<Word> wordsOf(ImportFile& file) {
  std::vector<Word> out;
  WordBuf buf;
  for (;;) {
    buf.clear();
    if (file.getWords(&buf, nullptr) < 1) break;
    for (uint32_t i = 0; i < buf.count(); ++i)
      out.push_back({buf.getEntry(static_cast<int32_t>(i)).text, buf.getEntry(static_cast<int32_t>(i)).wordNumber});
  }
  return out;
}

using lxtest::documentText;

TEST(ImportCF, TypesTheDocumentByItsStreams) {
  const std::string biff5 = lxtest::BiffWriter(5).bof().eof().bytes();
  const std::string biff8 = lxtest::BiffWriter(8).bof().eof().bytes();
  // Streams with nonsense content show the type taken from the stream name alone; those with BIFF
  // data show what the importer adds. "Book" with BIFF8 data starts as 225 and becomes 229.
  struct Case {
    std::vector<std::pair<std::string, std::string>> streams;
    uint16_t id;
    const char* name;
  } cases[] = {
      {{{"Contents", "plain words"}}, 205, "OLE 2.0 Compound Doc"},
      {{{"WordDocument", "words of a document"}}, 228, "Microsoft Word"},
      {{{"PowerPoint Document", "slides"}}, 230, "Microsoft PowerPoint"},
      {{{"Book", "not a workbook"}}, 225, "Microsoft Excel"},
      {{{"Book", biff5}}, 225, "Microsoft Excel"},
      {{{"Book", biff8}}, 229, "Microsoft Excel 97"},
      {{{"Workbook", "not a workbook"}}, 225, "Microsoft Excel"},
      // The workbook's importer names the type even when a property set is listed first.
      {{{"\x05SummaryInformation", lxtest::summaryInformation({{2, "Title words"}})}, {"Workbook", biff8}},
       229,
       "Microsoft Excel 97"},
      {{{"Notes", "text"}, {"Book", biff5}}, 225, "Microsoft Excel"},
  };
  for (const Case& c : cases) {
    CfbBuilder b;
    for (const auto& [name, data] : c.streams) b.addStream(name, data);
    // The directory and sector chains exist only after layout, so bytes() comes after it.
    b.layout();
    OpenedDoc doc(b.bytes());
    ASSERT_EQ(doc.open(), 0) << c.name;
    documentText(doc.file());  // every stream opened once
    EXPECT_EQ(doc.file().importer()->getTypeId(), c.id) << c.streams[0].first;
    EXPECT_STREQ(doc.file().importer()->importInfo().fileInfo.typeName, c.name) << c.streams[0].first;
    XString alias;
    doc.file().importer()->getTypeAlias(alias);
    EXPECT_STREQ(alias.text(), c.name);
  }
}

// "PowerPoint Document" still gives the type 230, but its text must not show up, since
// "Text_Content" is there to replace it. "Current User" is left out in either case.
TEST(ImportCF, APresentationWithTextContentReadsThatStreamOnly) {
  CfbBuilder b;
  b.addStream("PowerPoint Document", "binary slides");
  b.addStream("Current User", "someone");
  b.addStream("Text_Content", "harbour lights at dusk");
  b.layout();
  OpenedDoc doc(b.bytes());
  ASSERT_EQ(doc.open(), 0);
  std::vector<std::string> words;
  for (const Word& w : wordsOf(doc.file())) words.push_back(w.text);
  EXPECT_EQ(words, (std::vector<std::string>{"harbour", "lights", "at", "dusk"}));
  EXPECT_EQ(doc.file().importer()->getTypeId(), 230);
}

TEST(ImportCF, WordNumbersGoOnFromStreamToStream) {
  const std::string first = "north wind over the bay\nsecond line here\n";
  const std::string second = "quiet harbour morning\n";
  CfbBuilder b;
  b.addStream("First", first);
  b.addStream("Second", second);
  b.layout();
  OpenedDoc doc(b.bytes());
  ASSERT_EQ(doc.open(), 0);
  const std::vector<Word> words = wordsOf(doc.file());
  size_t inFirst = 0;
  // The expected count comes from wordPositions, not from a fixed number. With n words in the
  // first stream, "quiet" has index n and number n + 1.
  for (const auto& [word, at] : lxtest::wordPositions(first)) inFirst += at.size();
  ASSERT_EQ(words.size(), inFirst + 3);
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i].number, i + 1) << words[i].text;
  EXPECT_EQ(words[inFirst].text, "quiet");
  // The importer is released once the last stream is used up, and without one the progress is
  // 1000.
  EXPECT_EQ(doc.file().importer()->getProgress(), 1000);
  // Again from the start after a rewind: the same words and numbers.
  doc.file().rewind();
  // The rewind had to reopen the first stream, and the numbers start from 1 again because current_
  // went back to start_.
  const std::vector<Word> again = wordsOf(doc.file());
  ASSERT_EQ(again.size(), words.size());
  EXPECT_EQ(again.back().number, words.back().number);
}

TEST(ImportCF, ProgressRunsOverAllStreams) {
  CfbBuilder b;
  std::string big;
  // Each stream is 9890 bytes, so the sizes are counted in single bytes and the second stream
  // starts at 9890 of 19780, that is 500 per mille.
  for (int i = 0; i < 400; ++i) big += "line of words number " + std::to_string(i) + "\n";
  b.addStream("First", big);
  b.addStream("Second", big);
  b.layout();
  OpenedDoc doc(b.bytes());
  ASSERT_EQ(doc.open(), 0);
  TextLine line;
  int32_t last = 0;
  bool sawMiddle = false;
  while (doc.file().readBlock(&line) != -1) {
    const int32_t p = doc.file().importer()->getProgress();
    EXPECT_GE(p, last);
    last = p;
    // Without this check the test would also pass if the progress jumped from the first stream's
    // end straight to 1000.
    if (doc.cf()->currentStream() == 1 && p >= 500 && p < 1000) sawMiddle = true;
  }
  EXPECT_TRUE(sawMiddle);
  EXPECT_EQ(doc.file().importer()->getProgress(), 1000);
}

TEST(ImportCF, NotACompoundFileIsRefused) {
  CfbBuilder b;
  b.addStream("Contents", "text");
  b.layout();
  b.setU16(0x1E, 30);  // sector shift out of range
  OpenedDoc doc(b.bytes());
  // Another format takes the document.
  ASSERT_EQ(doc.open(), 0);
  EXPECT_NE(doc.file().getTypeId(), 205);
  // Without an input the constructor does not throw: it sets failed_ and opens no stream, so each
  // call below takes its early way out.
  ImportCF direct(nullptr, nullptr, nullptr);
  EXPECT_EQ(direct.checkHeader(), -1);
  EXPECT_EQ(direct.readNextBlock(), -1);
  EXPECT_EQ(direct.getProgress(), 1000);
}

// The message an ImportFileException of fn carries, or "<none>".
template <typename Fn>
std::string messageOf(Fn fn) {
  // An exception of another type is not caught and fails the test, so a CompoundFileError that
  // gets out unconverted is noticed.
  try {
    fn();
  } catch (const ImportFileException& e) {
    return e.message();
  }
  return "<none>";
}

// The tag tells where the damage came up: "[e3]" while the compound file was being read in, "[e1]"
// in readNextBlock, "[e2]" in getWords or while opening a stream.
TEST(ImportCF, DamageBecomesAnImportFileException) {
  // A directory sector past the end of the file: found while opening.
  {
    CfbBuilder b;
    b.addStream("Contents", "text");
    b.layout();
    // This is the header's first directory sector. The small file has no sector 5000, and the
    // directory is needed before any stream can be opened, so open() itself throws.
    b.setU32(0x30, 5000);
    OpenedDoc doc(b.bytes(), "dir.doc");
    EXPECT_EQ(messageOf([&] { doc.open(); }), "[e3] Compound file \"dir.doc\" appears to be damaged: SECT past EOF");
  }
  // A chain broken in the middle of a regular stream.
  std::string text;
  // 1000 words of 6 bytes make 6000, above the 4096 bytes below which a compound file keeps a
  // stream in its mini stream, so the stream has its own chain in the FAT.
  for (int i = 0; i < 1000; ++i) text += "word" + std::to_string(i % 10) + " ";  // a regular stream
  for (bool viaWords : {false, true}) {
    CfbBuilder b;
    const int32_t id = b.addStream("Contents", text);
    b.layout();
    // The link is broken after the fourth sector of the chain, so the document still opens and the
    // error comes up during reading.
    b.fat[static_cast<size_t>(b.chainOf(id)[3])] = 90000;
    OpenedDoc doc(b.bytes(), "chain.doc");
    ASSERT_EQ(doc.open(), 0);
    const std::string got = messageOf([&] {
      if (viaWords)
        wordsOf(doc.file());
      else
        documentText(doc.file());
    });
    EXPECT_EQ(got, std::string(viaWords ? "[e2]" : "[e1]") +
                       " Compound file \"chain.doc\" appears to be damaged: SECT past EOF");
    ASSERT_TRUE(doc.cf());
    // The importer outlives the exception, and failed_ makes later reads end quietly instead of
    // running into the damage again.
    EXPECT_TRUE(doc.cf()->failed());
    EXPECT_EQ(doc.cf()->readNextBlock(), -1);
  }
  // The second stream's first sector lies past the end: found when it opens.
  {
    CfbBuilder b;
    b.addStream("First", "some words");
    const int32_t id = b.addStream("Second", text);
    b.layout();
    // "First" is intact, so open() succeeds. The error is converted inside openStream, which is
    // why reading by blocks gives "[e2]" here and not "[e1]".
    b.entries[static_cast<size_t>(id)].start = 70000;
    OpenedDoc doc(b.bytes(), "second.doc");
    ASSERT_EQ(doc.open(), 0);
    EXPECT_EQ(messageOf([&] { documentText(doc.file()); }),
              "[e2] Compound file \"second.doc\" appears to be damaged: SECT past EOF");
  }
}

TEST(ImportCF, TheTitleComesFromTheStreamsText) {
  CfbBuilder b;
  b.addStream("Contents", "Harbour report for the spring\nbody text follows\n");
  b.layout();
  OpenedDoc doc(b.bytes());
  ASSERT_EQ(doc.open(), 0);
  // The title is collected during getWords, so the words have to be read before it is asked for.
  // It stays available after the stream's importer is gone.
  wordsOf(doc.file());
  XString title;
  doc.file().importer()->getTitle(&title);
  // Looks for the line inside the title because the title may run on into the text after it.
  EXPECT_NE(std::string(title.text()).find("Harbour report for the spring"), std::string::npos) << title.text();
}

}  // namespace

namespace {

// Cells of a row: texts between tabs, the empty ones left out.
std::vector<std::string> cellsOf(const std::string& row, char separator) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t to = row.find(separator, from);
    std::string cell = row.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    if (!cell.empty()) out.push_back(cell);
    if (to == std::string::npos) return out;
    from = to + 1;
  }
}

// Numbers compare by value (the engine writes 2.5 as 2.50), texts as they are.
bool sameCell(const std::string& a, const std::string& b) {
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
  // Both texts must be numbers from first to last character: the end pointer has to reach the
  // terminator and to have moved, so "" or "12 kg" is compared as text.
  if (*endA == 0 && *endB == 0 && endA != a.c_str() && endB != b.c_str()) return x == y;
  return a == b;
}

std::vector<std::vector<std::string>> rowsOf(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    std::string line = text.substr(from, to - from);
    from = to + 1;
    // Form feeds go before the test for an empty line, so that a line with nothing else does not
    // count as a row.
    line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
    // Headers and footers stand in brackets; xls2csv leaves them out.
    if (line.empty() || line.front() == '[') continue;
    std::vector<std::string> cells = cellsOf(line, separator);
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

TEST(ImportCF, LibreOfficeWorkbookGivesTheCellsOfBothSheets) {
  registerOnce();
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(lxtest::dataPath("office/ledger.xls").c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), 229);
  std::string text = documentText(f);
  const size_t properties = text.find("Document Properties");
  ASSERT_NE(properties, std::string::npos) << text;
  // Lines come with their tabs laid out as blanks; no cell here holds one.
  const std::vector<std::vector<std::string>> got = rowsOf(text.substr(0, text.rfind('\n', properties)), ' ');
  const std::vector<std::vector<std::string>> expected =
      rowsOf(lxtest::readFile(lxtest::dataPath("office/ledger.xls2csv.txt")), ',');
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (size_t r = 0; r < got.size(); ++r) {
    ASSERT_EQ(got[r].size(), expected[r].size()) << "row " << r << "\n" << text;
    for (size_t c = 0; c < got[r].size(); ++c)
      EXPECT_TRUE(sameCell(got[r][c], expected[r][c])) << got[r][c] << " vs " << expected[r][c];
  }
  // The properties LibreOffice wrote from the source's meta data.
  const std::string source = lxtest::readFile(lxtest::dataPath("office/ledger.fods"));
  for (const char* tag : {"dc:title", "dc:subject", "meta:keyword"}) {
    const std::string open = std::string("<") + tag + ">";
    // The value runs from behind the opening tag to the next '<'. It is searched for from
    // properties on, so that a cell with the same text cannot satisfy the check.
    const size_t at = source.find(open) + open.size();
    const std::string value = source.substr(at, source.find('<', at) - at);
    EXPECT_NE(text.find(value, properties), std::string::npos) << value << "\n" << text;
  }
}

TEST(ImportCF, LibreOfficePresentationGivesItsSlidesInOrder) {
  registerOnce();
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(lxtest::dataPath("office/ledger.ppt").c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), 230);
  std::string text;
  TextLine line;
  while (f.readBlock(&line) != -1)
    text += std::string(line.text) + (line.lineType == TextLine::kPageBreak ? "\f" : "\n");
  // The slides' texts, from the source; the second slide has none.
  const std::string source = lxtest::readFile(lxtest::dataPath("office/ledger.fodp"));
  std::vector<std::string> slides;
  // A page tag ending in "/>" has no content, so its end is the tag's own. Without that the search
  // would run on to a later page's closing tag and take that page's text. A missing "<text:p>"
  // gives npos, which is not below end, and so an empty text; 8 is the length of "<text:p>".
  for (size_t at = 0; (at = source.find("<draw:page", at)) != std::string::npos; ++at) {
    const size_t tagEnd = source.find('>', at);
    const size_t end = source[tagEnd - 1] == '/' ? tagEnd : source.find("</draw:page>", at);
    const size_t p = source.find("<text:p>", at);
    slides.push_back(p < end ? source.substr(p + 8, source.find('<', p + 8) - p - 8) : "");
  }
  ASSERT_EQ(slides.size(), 3u);
  // The check on page breaks below depends on the middle slide being empty.
  ASSERT_TRUE(slides[1].empty());
  const size_t first = text.find(slides[0]), last = text.find(slides[2]);
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  // One page break between them: the empty slide adds none.
  const std::string between = text.substr(first + slides[0].size(), last - first - slides[0].size());
  EXPECT_EQ(std::count(between.begin(), between.end(), '\f'), 1) << between;
}

}  // namespace
