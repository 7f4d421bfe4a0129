/*
 * Tests the SearchResults and SearchReportJob objects through late-bound calls, as an automation
 * client would use them. The fixture indexes three small texts, searches them for "apple" in
 * memory and keeps the Results object. Expected values are not written out by hand but worked out
 * from the same texts: wordsAt finds word numbers and offsets, and found maps the path of a
 * matching document to its text. The tests can therefore check names, hits, offsets, sort order
 * and reports without relying on the order in which the search returns documents.
 */
#include "API/search_results_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "API/automation_jobs.h"
#include "API/lxh_results_api.h"
#include "API/search_report_job.h"
#include "tests/support/engine_index.h"
#include "tests/support/late_bound.h"
#include "tests/support/temp_dir.h"

namespace {

using lxtest::LateBound;

// "apple" is word 1 at offset 0 and word 3 at offset 11 in a.txt, and word 3 at offset 12 in
// b.txt: two documents with three hits. The form feed in b.txt puts its hit on a later page, and
// c.txt must not be found.
const std::map<std::string, std::string> kDocuments = {
    {"a.txt", "apple pear\napple plum\n"},
    {"b.txt", "grape\fmelon apple\n"},
    {"c.txt", "cherry lime\n"},
};

// Word number (from 1) and byte offset of each whole word of text.
std::vector<std::pair<int32_t, size_t>> wordsAt(const std::string& text, const std::string& word) {
  std::vector<std::pair<int32_t, size_t>> out;
  int32_t number = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Without this, white space at the end of the text would count as one more, empty word.
    if (i >= text.size()) break;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    ++number;
    // The whole word is compared, so "apples" would not count as "apple".
    if (text.compare(start, i - start, word) == 0) out.emplace_back(number, start);
  }
  return out;
}

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  // The search goes on one character after the last match, so overlapping matches count too: "aa"
  // is found twice in "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class AutomationResults : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp, and the test framework then skips the test body, so the tests
  // can rely on results being set.
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    ASSERT_EQ(engine.make("fruit", kDocuments), 0);
    LateBound job(lx::newSearchJob());
    job.put("IndexesToSearch", engine.folder());
    job.put("Request", "apple");
    job.put("ResultsInMemory", true);
    // Execute returns a VT_I2, hence iVal; 0 means that the search succeeded.
    ASSERT_EQ(job.call("Execute").iVal, 0);
    results = std::make_unique<LateBound>(job.object("Results"));
    ASSERT_TRUE(*results);
    // Keyed by the path the engine gives the document, which is what DocName returns; a text
    // without the word is left out.
    for (const auto& [name, text] : kDocuments)
      if (!wordsAt(text, "apple").empty()) found[engine.document(name)] = text;
  }
  void TearDown() override {
    // The object is let go while the engine is still running.
    results.reset();
    engine.stop();
  }
  // True arrives as -1 in a VT_BOOL, so the test is for nonzero, not for 1.
  bool nth(int32_t position) { return results->call("GetNthDoc", {lx::variantOfI4(position)}).boolVal != 0; }

  lxtest::EngineIndex engine;
  std::unique_ptr<LateBound> results;
  std::map<std::string, std::string> found;  // path -> text of the documents with "apple"
};

TEST_F(AutomationResults, CurrentDocumentAndItsDetails) {
  const LateBound& r = *results;
  EXPECT_EQ(r.number("Count"), static_cast<int32_t>(found.size()));
  EXPECT_EQ(r.text("Request"), "apple");
  int hits = 0;
  for (const auto& [path, text] : found) hits += static_cast<int>(wordsAt(text, "apple").size());
  EXPECT_EQ(r.number("TotalHitCount"), hits);

  // Nothing current yet: no hits; DocName makes document 0 current.
  EXPECT_EQ(r.number("DocHitCount"), 0);
  EXPECT_EQ(r.text("DocHits"), "");
  const std::string first = r.text("DocName");
  ASSERT_EQ(found.count(first), 1u) << first;
  const auto expected = wordsAt(found[first], "apple");
  EXPECT_EQ(r.number("DocHitCount"), static_cast<int32_t>(expected.size()));
  // Each hit once, in the set's order.
  const std::string hitText = r.text("DocHits");
  std::vector<int32_t> listed, want;
  // wordsAt reads from front to back, so want is already ascending. Only the listed numbers need
  // sorting before the two are compared.
  for (const auto& [number, at] : expected) want.push_back(number);
  std::istringstream in(hitText);
  for (int32_t n; in >> n;) listed.push_back(n);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, want) << hitText;
  EXPECT_EQ(hitText.back(), ' ');

  // The stored name is "_filename"; the other spellings show that the lookup ignores case.
  for (const char* name : {"_filename", "_FILENAME", "_FileName"})
    EXPECT_EQ(r.text("DocDetailItem", {lx::variantOfText(name)}), first) << name;
  EXPECT_EQ(r.text("DocDetailItem", {lx::variantOfText("no such detail")}), "");
  EXPECT_NE(r.text("DocDetails").find("_filename = " + first + "\r\n"), std::string::npos);

  // Out of range: false and nothing current.
  for (int32_t position : {-1, r.number("Count"), 1000}) {
    EXPECT_FALSE(nth(position)) << position;
    EXPECT_EQ(r.number("DocHitCount"), 0) << position;
    EXPECT_EQ(r.text("HitByteOffsets"), "") << position;
  }
  // A valid position works again after the failures, and it has to give the other of the two
  // documents.
  ASSERT_TRUE(nth(1));
  EXPECT_NE(r.text("DocName"), first);
  EXPECT_EQ(found.count(r.text("DocName")), 1u);
}

TEST_F(AutomationResults, HitByteOffsetsOfEachDocument) {
  const LateBound& r = *results;
  for (int32_t position = 0; position < r.number("Count"); ++position) {
    ASSERT_TRUE(nth(position));
    const std::string& text = found[r.text("DocName")];
    // Offsets are looked up by word number, so the expected text can follow the order of DocHits,
    // whatever that is.
    std::map<int32_t, size_t> offsets;
    for (const auto& [number, at] : wordsAt(text, "apple")) offsets[number] = at;
    // One entry per hit, in the order DocHits lists them.
    std::istringstream hits(r.text("DocHits"));
    std::string want;
    for (int32_t number; hits >> number;) {
      // This check has to come first: operator[] on the map would add a missing number with offset
      // 0.
      ASSERT_EQ(offsets.count(number), 1u) << number;
      const size_t at = offsets[number];
      // Pages and paragraphs count from 0, by the form feeds and line ends before the hit. The hit
      // in b.txt gives "3 12 1 0", the second one in a.txt "3 11 0 1".
      int page = 0, paragraph = 0;
      for (size_t i = 0; i < at; ++i) {
        page += text[i] == '\f';
        paragraph += text[i] == '\n';
      }
      if (!want.empty()) want += "; ";
      want += std::to_string(number) + " " + std::to_string(at) + " " + std::to_string(page) + " " +
              std::to_string(paragraph);
    }
    EXPECT_EQ(r.text("HitByteOffsets"), want) << position;
  }
}

TEST_F(AutomationResults, SortOrdersTheDocuments) {
  const LateBound& r = *results;
  for (int32_t flags : {stSortByName | stSortAscending, stSortByName | stSortDescending}) {
    r.call("Sort", {lx::variantOfI4(flags), lx::variantOfText("")});
    std::vector<std::string> names;
    for (int32_t i = 0; i < r.number("Count"); ++i) {
      // Sorting changes which document a position means, so the names are fetched again by
      // position after each sort.
      ASSERT_TRUE(nth(i));
      names.push_back(r.text("DocName"));
    }
    std::vector<std::string> want;
    for (const auto& [path, text] : found) want.push_back(path);  // map order: ascending
    if (!(flags & stSortAscending)) std::reverse(want.begin(), want.end());
    EXPECT_EQ(names, want) << flags;
  }
}

TEST_F(AutomationResults, ReportOfTheSelectedDocuments) {
  // NewSearchReportJob is a method of the table, not a property, so the call has to ask for
  // DISPATCH_METHOD.
  LateBound report(results->object("NewSearchReportJob", lx::DISPATCH_METHOD));
  ASSERT_TRUE(report);
  EXPECT_EQ(report.number("OutputFormat"), 226);
  report.put("OutputToString", true);
  report.put("OutputFormat", 202);
  // The header puts the file name in brackets, so counting "[a.txt]" in the output tells how often
  // that document was reported.
  report.put("FileHeader", "[%%Filename%%]");
  std::vector<std::string> names;
  for (int32_t i = 0; i < results->number("Count"); ++i) {
    ASSERT_TRUE(nth(i));
    names.push_back(results->text("DocName"));
  }
  // The cases below expect exactly two counts, one per document, in the order of names.
  ASSERT_EQ(names.size(), 2u);
  // Runs the report with the current selection and returns how often each name appears in it.
  auto reported = [&] {
    report.call("Execute");
    const std::string out = report.text("OutputString");
    std::vector<int> seen;
    // %%Filename%% is the name without its folder.
    for (const std::string& n : names) seen.push_back(count(out, "[" + n.substr(n.rfind('/') + 1) + "]"));
    return seen;
  };
  struct Case {
    const char* what;
    std::function<void()> select;
    std::vector<int> seen;
  };
  // The cases share one report object, so their order matters: a selection lasts until it is
  // cleared. "cleared" comes before "first above last" so that the zeros there show that the
  // reversed range added nothing.
  const Case cases[] = {
      {"none", [] {}, {0, 0}},
      {"second", [&] { report.call("SelectItems", {lx::variantOfI4(1), lx::variantOfI4(1)}); }, {0, 1}},
      {"first past the end", [&] { report.call("SelectItems", {lx::variantOfI4(0), lx::variantOfI4(99)}); }, {1, 1}},
      {"cleared", [&] { report.call("ClearSelections"); }, {0, 0}},
      {"first above last", [&] { report.call("SelectItems", {lx::variantOfI4(1), lx::variantOfI4(0)}); }, {0, 0}},
      {"all", [&] { report.call("SelectAll"); }, {1, 1}},
  };
  for (const Case& c : cases) {
    c.select();
    EXPECT_EQ(reported(), c.seen) << c.what;
  }
  LateBound errors(report.object("Errors"));
  EXPECT_EQ(errors.number("Count"), 0);

  // The whole report, then at most 10 bytes of it.
  report.call("Execute");
  // Both documents are still selected from the last case, "all", so this is the full text for the
  // comparisons below.
  const std::string whole = report.text("OutputString");
  ASSERT_GT(whole.size(), 10u);
  report.put("OutputStringMaxSize", 10);
  report.call("Execute");
  // The text is cut at the limit and not dropped: the first 10 bytes remain.
  EXPECT_EQ(report.text("OutputString"), whole.substr(0, 10));

  // To a file: the same text.
  lxtest::TempDir out;
  report.put("OutputToString", false);
  report.put("OutputFile", out.file("report.txt"));
  report.call("Execute");
  // The limit of 10 is still set but applies only to OutputString. The run before was stopped by
  // it, so this also shows that a new run starts without the full mark.
  EXPECT_EQ(lxtest::readFile(out.file("report.txt")), whole);

  // A report that cannot be written says so, once per run.
  report.put("OutputFile", out.file("no such folder/report.txt"));
  // The count stays at 1 because execute clears the errors at its start; if they added up, the
  // second run would show 2. Errors is fetched again after each run.
  for (int run = 0; run < 3; ++run) {
    report.call("Execute");
    LateBound failed(report.object("Errors"));
    EXPECT_EQ(failed.number("Count"), 1) << run;
  }
}

}  // namespace
