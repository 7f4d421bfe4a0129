/*
 * Checks that a results file turned into a report keeps its records, reads back as a document
 * through the import engine, and is refused when its header or text does not fit. writeReport
 * builds the sample files in the order the format needs: records, conversion, then text. The
 * fixture registers the report file maker and the built-in viewers for the engine and gives each
 * test a temporary folder. importerOf goes round the engine, so that checkHeader can be asked
 * directly.
 */
#include "SEARCH/search_report_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "IMPORT/builtin_viewers.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_search_report.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_link.h"
#include "OBJECTS/xstring.h"
#include "support/temp_dir.h"

namespace {

// A results file with one record per name, then opened as a report the
// way the report maker does it (mode 7), the text appended after the
// records. The report's text start.
int32_t writeReport(const std::string& path, const char* request, const std::vector<std::string>& names,
                    const std::string& text) {
  SearchResultsFile results;
  EXPECT_EQ(results.create(path.c_str()), 0);
  results.setHeader(request, static_cast<int32_t>(names.size()), static_cast<int32_t>(names.size()), 10, 1);
  for (const std::string& name : names) {
    results.item.clear();
    results.item.FileName = name.c_str();
    EXPECT_EQ(results.item.write(results), 0);
  }
  // Closed before the size is taken, so that the length on disk covers the records just written.
  results.close();
  const int32_t before = static_cast<int32_t>(lxtest::readFile(path).size());
  SearchReportFile report;
  EXPECT_EQ(report.open(path.c_str(), 7), 0);
  const int32_t start = report.header.reportLength;
  // The conversion must not lengthen the file: the text start is the length the results file had
  // before it.
  EXPECT_EQ(start, before);
  report.close();
  // The text goes in behind the closed report with a plain stream. The header needs no update, as
  // it holds where the text starts and not where it ends.
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
  return start;
}

class SearchReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registrations are process-wide while a fixture object is made for each test, so a static
    // flag keeps them to one run.
    static bool registered = false;
    if (!registered) {
      setReportFileMaker(&makeSearchReportFile);
      registerBuiltInViewers();
      registered = true;
    }
  }
  lxtest::TempDir dir_;
};

TEST_F(SearchReportTest, OpenedAsAReportAResultsFileKeepsItsRecords) {
  const std::string path = dir_.file("found.rpt");
  const int32_t start = writeReport(path, "tide and harbour", {"/docs/a.txt", "/docs/b.txt"}, "report text\r\n");
  SearchReportFile report;
  // Mode 1 takes the checking path of open, which leaves the stored text start alone although the
  // file has grown by the text.
  ASSERT_EQ(report.open(path.c_str(), 1), 0);
  EXPECT_STREQ(report.title(), SearchReportFile::kTitle);
  EXPECT_TRUE(report.isReport());
  EXPECT_EQ(report.reportTextStart(), start);
  EXPECT_STREQ(report.requestText(), "tide and harbour");
  EXPECT_EQ(report.getRecordCount(), 2);
  ASSERT_EQ(report.readFirstItem(), 0);
  EXPECT_STREQ(report.item.FileName.text(), "/docs/a.txt");
  char kind[32];
  ASSERT_EQ(report.getInfo(8, kind, sizeof kind), 0);
  EXPECT_STREQ(kind, "Search Report");
  report.close();

  // A plain results file is no report, read or attached.
  const std::string plain = dir_.file("plain.srs");
  {
    SearchResultsFile results;
    ASSERT_EQ(results.create(plain.c_str()), 0);
    results.close();
  }
  SearchReportFile refused;
  // The refused open closes the file again, which lets the same object be tried with attach below.
  EXPECT_EQ(refused.open(plain.c_str(), 1), -1);
  InputSourceEx src;
  ASSERT_EQ(src.open(plain.c_str()), 0);
  InputFromISource input(src.record());
  EXPECT_EQ(refused.attach(&input), -1);
}

TEST_F(SearchReportTest, ReadsBackAsADocument) {
  const std::string path = dir_.file("found.rpt");
  // The text as the report maker writes it: lines with a label span and the
  // hidden link behind it, an escaped control character.
  const std::string text = "Search Report\n\x02/docs/a.txt\x02\x03*F/docs/a.txt *@2 \x03\nsee \x04\x01 this\n";
  writeReport(path, "harbour", {"/docs/a.txt"}, text);
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), ImportSearchReport::kTypeId);
  EXPECT_STREQ(f.getTypeName(), "Search Report");
  EXPECT_STREQ(f.info().fileInfo.displayName, "Search Report: \"harbour\"");
  std::vector<std::string> lines;
  TextLine line;
  while (f.readBlock(&line) != -1) lines.emplace_back(line.text, static_cast<size_t>(line.length));
  // The record in front of the text start must not show up as a line, so the three lines of the
  // text are all there is.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Search Report");
  EXPECT_EQ(lines[1], "\x02/docs/a.txt\x02\x03*F/docs/a.txt *@2 \x03");
  EXPECT_EQ(lines[2], "see \x04\x01 this");
  // The link behind the label reads back whole.
  TextLink link;
  // Takes what stands between the two \x03 marks. They are at 13 and 32 here, so the link is the
  // 18 characters from position 14.
  link.parse(lines[1].substr(lines[1].find('\x03') + 1, lines[1].rfind('\x03') - lines[1].find('\x03') - 1).c_str());
  EXPECT_STREQ(link.fileName.text(), "/docs/a.txt");
  EXPECT_EQ(link.number, 2);

  // Information comes from the report file, then from the importer.
  char buffer[64] = "untouched";
  // A null buffer has to give -1 even for a query that the next line shows to be answered.
  EXPECT_EQ(f.query(ImportSearchReport::kKindQuery, 0, sizeof buffer), -1);
  EXPECT_EQ(f.query(ImportSearchReport::kKindQuery, reinterpret_cast<intptr_t>(buffer), sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Search Report");
  EXPECT_EQ(f.query(0, reinterpret_cast<intptr_t>(buffer), sizeof buffer), 0);
  EXPECT_STREQ(buffer, "harbour");
  EXPECT_EQ(f.query(1, 0, 0), 1);    // records
  EXPECT_EQ(f.query(15, 0, 0), -1);  // the indexer's: lines are no longer wrapped

  // Rewinding leads back to the first line of the text, not to the record-file header at the start
  // of the file.
  f.rewind();
  ASSERT_NE(f.readBlock(&line), -1);
  EXPECT_EQ(std::string(line.text, static_cast<size_t>(line.length)), "Search Report");
}

TEST_F(SearchReportTest, DisplayNameCutsALongRequestWithin45Characters) {
  const std::string blankAt30 = std::string(30, 'a') + " " + std::string(40, 'b');
  const std::string noBlank(70, 'c');
  const std::string blankFirst = " " + std::string(69, 'd');
  const std::string late = std::string(50, 'e') + " " + std::string(5, 'f');
  // The limit of 45 leaves out the three dots. A blank within it becomes the cut, as at 30 in
  // blankAt30; in late the blank is at 50, too far on, so the cut falls at 45. A request of
  // exactly 45 characters stays whole.
  struct Case {
    std::string request;
    std::string shown;
  } cases[] = {
      {"short request", "short request"},
      {std::string(45, 'x'), std::string(45, 'x')},
      {blankAt30, std::string(30, 'a') + "..."},
      {noBlank, std::string(45, 'c') + "..."},
      {blankFirst, blankFirst.substr(0, 45) + "..."},  // a blank at 0 is no cut
      {late, std::string(45, 'e') + "..."},
  };
  for (const Case& c : cases) {
    XString out(128);
    ImportSearchReport::shortenRequest(c.request.c_str(), out);
    EXPECT_EQ(std::string(out.text()), c.shown) << c.request;
  }
  const std::string path = dir_.file("long.rpt");
  // With no names the report has no records, and the text follows the header directly.
  writeReport(path, blankAt30.c_str(), {}, "text\r\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(std::string(f.info().fileInfo.displayName), "Search Report: \"" + std::string(30, 'a') + "...\"");
}

// An importer over a file, as the viewer table makes it.
std::unique_ptr<ImportSearchReport> importerOf(InputSourceEx& src) {
  // Both inputs are built on the record of src, so src has to stay open for as long as the
  // importer is used.
  return std::make_unique<ImportSearchReport>(new InputFromISource(src.record()), new InputFromISource(src.record()),
                                              makeSearchReportFile());
}

TEST_F(SearchReportTest, CheckHeaderRefusesWhatIsNoReportWithText) {
  struct Case {
    const char* what;
    int32_t textStart;  // -1: as opened; else stored over it
    std::string text;
  } cases[] = {
      {"a report", -1, "text\r\n"},
      {"text start 0", 0, "text\r\n"},
      {"no text after the records", -1, ""},
      {"text start past the end", 1 << 20, "text\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file("case.rpt");
    writeReport(path, "q", {"/docs/a.txt"}, c.text);
    if (c.textStart >= 0) {
      SearchReportFile report;
      // Mode 3 opens the finished report without converting it again; mode 7 would set the text
      // start to the present length, text included. The case relies on close to store the changed
      // field, since nothing here writes the header itself.
      ASSERT_EQ(report.open(path.c_str(), 3), 0);
      report.header.reportLength = c.textStart;
      report.close();
    }
    InputSourceEx src;
    ASSERT_EQ(src.open(path.c_str()), 0);
    // Just the first row passes. In the third the text start equals the file's length, so nothing
    // follows it, and in the last it is 1048576, far beyond this small file.
    EXPECT_EQ(importerOf(src)->checkHeader(), c.textStart < 0 && !c.text.empty() ? 0 : -1) << c.what;
    // The engine then reads the file as some other format.
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(path.c_str()), 0) << c.what;
    EXPECT_EQ(f.getTypeId() == ImportSearchReport::kTypeId, c.textStart < 0 && !c.text.empty()) << c.what;
  }
  // A results file is no report.
  const std::string plain = dir_.file("plain.srs");
  {
    SearchResultsFile results;
    ASSERT_EQ(results.create(plain.c_str()), 0);
    results.close();
  }
  // Text is added so that the refusal cannot come from a lack of it; what is left to refuse is the
  // header.
  std::ofstream(plain, std::ios::binary | std::ios::app) << "text\r\n";
  InputSourceEx src;
  ASSERT_EQ(src.open(plain.c_str()), 0);
  EXPECT_EQ(importerOf(src)->checkHeader(), -1);
}

}  // namespace
