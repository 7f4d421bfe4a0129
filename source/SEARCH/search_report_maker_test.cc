/*
 * Indexes small documents, runs a search job on them, turns the results file into a report and
 * compares the report's bytes with the expected text. The fixture's steps depend on each other
 * through its two paths: search() writes the results file, makeReport() reads it and names the
 * report, and reportText() skips the copied records and returns the readable part. The last test
 * hands finished reports to verifySearchReport() and checks both its result and its message.
 */
#include "SEARCH/search_report_maker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "IMPORT/text_link.h"
#include "IO/open_mode.h"
#include "OBJECTS/bit_set.h"
#include "SEARCH/search_results_file.h"
#include "support/engine_index.h"
#include "support/temp_dir.h"

namespace {

// The search goes on one character after each find, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The link is encoded by TextLink itself, so an expected text follows that class's notation and a
// test states just the record and the word.
std::string linkTo(int32_t record, int32_t word) {
  TextLink link;
  link.setHasXNumber();
  link.number = record;
  link.wNumber = word;
  XString text(256);
  link.encode(text);
  return text.text();
}

class SearchReport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine.start(), 0); }
  // Indexes the documents and writes the results file of the request.
  void search(const std::map<std::string, std::string>& docs, const char* request) {
    // A failed ASSERT leaves this helper but not the test that called it; the test then goes on
    // and fails at its next step.
    ASSERT_EQ(engine.make("rep", docs), 0);
    results = dir.file("r.srs");
    lxhSearchJob job;
    std::snprintf(job.request, sizeof job.request, "%s", request);
    job.action.searchIndexes = 1;
    job.indexesToSearch = engine.indexList();
    std::snprintf(job.output.resultsName, sizeof job.output.resultsName, "%s", results.c_str());
    // Starts as a failure, so a job that never sets its result does not pass for a good one.
    int16_t r = -1;
    lxhsDoSearchJob(&job, &r);
    ASSERT_EQ(r, 0);
  }
  // Returns -2 when the results file cannot be opened, otherwise what
  // SearchResultsFile::makeReport() returns. Without a selection the tests expect every record in
  // the report.
  int32_t makeReport(int32_t amount, int32_t flags = 0, const BitSet* selection = nullptr) {
    report = dir.file("rep.srs");
    SearchResultsFile file;
    if (file.open(results.c_str(), kOpenRead) != 0) return -2;
    const int32_t r = file.makeReport(report.c_str(), amount, selection, flags);
    file.close();
    return r;
  }
  // The report text after the records.
  std::string reportText() {
    // EXPECT, because ASSERT needs a function that returns void. The header's reportLength is used
    // as the byte offset at which the text starts, after the header and the records.
    SearchReportFile file;
    EXPECT_EQ(file.open(report.c_str(), kOpenRead), 0);
    const int32_t start = file.header.reportLength;
    file.close();
    return lxtest::readFile(report).substr(static_cast<size_t>(start));
  }
  lxtest::EngineIndex engine;
  lxtest::TempDir dir;
  std::string results, report;
};

}  // namespace

TEST_F(SearchReport, RecordsAreTheResultsFilesAndTheTypeIsChecked) {
  search({{"a.txt", "one needle here\n"}, {"b.txt", "two needle there\n"}}, "needle");
  ASSERT_EQ(makeReport(30), 0);
  SearchResultsFile plain;
  SearchReportFile asReport;
  ASSERT_EQ(plain.open(results.c_str(), kOpenRead), 0);
  ASSERT_EQ(asReport.open(report.c_str(), kOpenRead), 0);
  EXPECT_TRUE(asReport.isReport());
  ASSERT_EQ(asReport.getRecordCount(), plain.getRecordCount());
  // The counts were asserted equal above, so one index serves both files.
  for (int32_t i = 0; i < plain.getRecordCount(); ++i) {
    ASSERT_EQ(plain.item.read(plain, i), 0);
    ASSERT_EQ(asReport.item.read(asReport, i), 0);
    EXPECT_STREQ(asReport.item.FileName.text(), plain.item.FileName.text());
    EXPECT_EQ(asReport.item.HitCount, plain.item.HitCount);
  }
  EXPECT_STREQ(asReport.header.request, plain.header.request);
  plain.close();
  asReport.close();
  // Each class must refuse the other's file, although the records in both are the same.
  SearchResultsFile reportAsResults;
  EXPECT_NE(reportAsResults.open(report.c_str(), kOpenRead), 0);
  SearchReportFile resultsAsReport;
  EXPECT_NE(resultsAsReport.open(results.c_str(), kOpenRead), 0);
}

TEST_F(SearchReport, TextOfASmallReport) {
  search({{"a.txt", "alpha needle beta\n"}}, "needle");
  ASSERT_EQ(makeReport(30), 0);
  SearchResultsFile file;
  ASSERT_EQ(file.open(results.c_str(), kOpenRead), 0);
  ASSERT_EQ(file.readFirstItem(), 0);
  // The name and the date are taken from the results file, since they depend on the temporary
  // folder and on the moment the document was written.
  const DateTime& d = file.item.modDate;
  char date[64];
  std::snprintf(date, sizeof date, "%2.2d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", d.month, d.day, d.year % 100, d.hour,
                d.minute, d.second);
  const std::string name = file.item.FileName.text();
  file.close();
  const std::string link = "\x03" + linkTo(0, 0) + "\x03\r\n";
  const std::string rule(60, '=');
  // The whole text is compared, so a change to a single control code or line end shows. In these
  // literals a hex escape also takes in any hex digits after it: a hit word starting with a to f
  // could not follow \x01 in the same literal.
  const std::string expected =
      "Search Request:   \"needle\"\nRetrieved 1 documents.\n\n"
      "\x02" +
      rule + "\x02" + link + "\x02" + name + " (1)\x02" + link + "\x02" + date + "\x02" + link + "\x02" + rule +
      "\x02" + link +
      "* alpha \x01needle\x01 beta\r\n"
      "[EOF]\r\n";
  EXPECT_EQ(reportText(), expected);
}

TEST_F(SearchReport, DistantHitsGetABreakAndAContextHeader) {
  std::string text;
  for (int line = 1; line <= 60; ++line)
    text += "line" + std::to_string(line) + (line == 2 || line == 50 ? " needle" : " plain") + " words\n";
  search({{"a.txt", text}}, "needle");
  ASSERT_EQ(makeReport(3, SearchReportMaker::kHitsOnly), 0);
  const std::string body = reportText();
  EXPECT_EQ(count(body, "\x10\x0f\x11"), 2u) << body;  // both passages start after a jump
  EXPECT_EQ(count(body, "[Page "), 1u) << body;        // only the one past the first paragraphs
  EXPECT_NE(body.find("\x10\x0f\x11\r\n\x02[Page 1 Paragraph "), std::string::npos) << body;
  EXPECT_NE(body.find("* line50 \x01needle\x01 words\r\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("line30 "), std::string::npos);
  // The same report without context headers: the flag must remove the "[Page" line of the second
  // passage.
  ASSERT_EQ(makeReport(3, SearchReportMaker::kHitsOnly | SearchReportMaker::kNoContextHeaders), 0);
  EXPECT_EQ(count(reportText(), "[Page "), 0u);
}

TEST_F(SearchReport, MissingDocumentAndSelection) {
  search({{"a.txt", "first needle\n"}, {"b.txt", "second needle\n"}}, "needle");
  // Removed after the search, so the results file still lists the document and it is the report
  // that fails to open it.
  ASSERT_EQ(std::remove(engine.document("b.txt").c_str()), 0);
  ASSERT_EQ(makeReport(30), 0);
  const std::string body = reportText();
  // The match stops at the opening bracket, since the reason after it comes from elsewhere.
  EXPECT_NE(body.find("*** File " + engine.document("b.txt") + " not found ***\r\n    ("), std::string::npos) << body;
  EXPECT_NE(body.find("first \x01needle"), std::string::npos) << body;
  // Only the second record.
  SearchResultsFile file;
  ASSERT_EQ(file.open(results.c_str(), kOpenRead), 0);
  // The names are read from the records, so the test does not assume which document was stored
  // first.
  ASSERT_EQ(file.item.read(file, 0), 0);
  const std::string firstName = file.item.FileName.text();
  ASSERT_EQ(file.item.read(file, 1), 0);
  const std::string secondName = file.item.FileName.text();
  file.close();
  // One bit per record: with just bit 1 set, record 0 must leave no trace, not even its name in a
  // header.
  BitSet only(2);
  only.set(1);
  ASSERT_EQ(makeReport(30, 0, &only), 0);
  EXPECT_EQ(reportText().find(firstName), std::string::npos);
  EXPECT_NE(reportText().find(secondName), std::string::npos);
}

TEST_F(SearchReport, VerifyFindsItemsAndTheirTexts) {
  search({{"a.txt", "the harbour needle lights\nplain words of the night\n"}, {"b.txt", "second needle\n"}}, "needle");
  ASSERT_EQ(makeReport(30), 0);
  struct Case {
    const char* item;
    const char* text;
    int32_t result;
    const char* message;
  };
  // The cases cover each prefix both ways: "*" on a hit line and on a plain line, "~" on an item
  // that is absent and on one that is listed. On success the message must stay empty.
  const Case cases[] = {
      {"a.txt", "harbour needle", 0, ""},
      {"A.txt", "*harbour", 0, ""},  // a hit line; the item's first letter lower-cased
      {"a.txt", "plain words", 0, ""},
      {"a.txt", "*plain words", -1, "Text not found in report for a.txt: \"plain words\""},
      {"a.txt", "banana", -1, "Text not found in report for a.txt: \"banana\""},
      {"~c.txt", "anything", 0, ""},
      {"a.txt", "~banana", 0, ""},
      {"~a.txt", "harbour", -1, "Item should not be retrieved: a.txt"},
      {"c.txt", "needle", -1, "Document not retrieved: c.txt"},
  };
  for (const Case& c : cases) {
    XString why(512);
    EXPECT_EQ(verifySearchReport(report.c_str(), c.item, c.text, why), c.result) << c.item << " " << c.text;
    EXPECT_STREQ(why.text(), c.message) << c.item << " " << c.text;
  }
  // A file that opens but is no report and a file that does not exist both give -1, so the message
  // has to tell them apart.
  XString why(512);
  EXPECT_EQ(verifySearchReport(results.c_str(), "a.txt", "x", why), -1);
  EXPECT_STREQ(why.text(), ("File " + results + " is not a Search Report").c_str());
  EXPECT_EQ(verifySearchReport(dir.file("none.srs").c_str(), "a.txt", "x", why), -1);
  EXPECT_STREQ(why.text(), ("Unable to open file " + dir.file("none.srs")).c_str());
}
