/*
 * Builds a real index, searches it and checks the text that lxhSR_MakeReport produces. Test
 * documents are generated with numbered words, so a word found in the output tells which line or
 * paragraph was shown. The word "needle" is planted at chosen places and is what the tests search
 * for. searchFor has to run before report(), because it creates the result handle that the report
 * reads.
 */
#include "SEARCH/convert_report_maker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_results_api.h"
#include "SEARCH/search_results.h"
#include "support/engine_index.h"

namespace {

// Appends the piece to the fixture's string and answers n, which says that it was taken whole.
int32_t collect(void* data, const char* bytes, int32_t n) {
  static_cast<std::string*>(data)->append(bytes, static_cast<size_t>(n));
  return n;
}

// The next search starts one character after the last match began, so overlaps count: "aaa" holds
// "aa" twice.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Lines "lineNN wNN_1 ... wNN_4" (five words, one paragraph each), with
// "needle" as the given words (counted from 1).
std::string numberedLines(int lines, const std::vector<int>& needles) {
  // Words are counted through the whole document, five to a line, so line l holds words 5l-4 to
  // 5l. Word 6 is "line2" and word 7 is "w2x1", unless a needle takes its place.
  std::string text;
  int word = 0;
  for (int l = 1; l <= lines; ++l) {
    for (int w = 0; w < 5; ++w) {
      ++word;
      const bool needle = std::find(needles.begin(), needles.end(), word) != needles.end();
      if (w) text += ' ';
      text += needle ? std::string("needle")
                     : (w == 0 ? "line" : "w") + std::to_string(l) + (w ? "x" + std::to_string(w) : "");
    }
    text += '\n';
  }
  return text;
}

// A paragraph of n words "pP_1 ... pP_n", long enough to wrap.
std::string paragraph(int p, int n, int needleAt = 0) {
  // Each word carries its paragraph and its place, so the tests can check the start and the end of
  // a paragraph separately. With needleAt at 0 no word is replaced, since w starts at 1.
  std::string text;
  for (int w = 1; w <= n; ++w) {
    if (w > 1) text += ' ';
    text += w == needleAt ? std::string("needle") : "p" + std::to_string(p) + "_" + std::to_string(w);
  }
  return text + "\n";
}

// The job points at the output spec and the error handler, which are members too. All items are
// chosen by default; tests that use an item list or count paragraphs set the flags anew.
class ReportOfResults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    output.pOutputFn = collect;
    output.pOutputData = &out;
    job.output = &output;
    job.errorHandler = &errors;
    job.flags = ReportJob::kAllItems;
  }
  void TearDown() override {
    // The handle stays null when a test fails before the search, so it is tested first.
    if (handle) lxhSR_Free(handle);
  }
  // Indexes the documents and searches them for the request into a set.
  void searchFor(const std::map<std::string, std::string>& docs, const char* request) {
    ASSERT_EQ(engine.make("rep", docs), 0);
    // Keeps the hit map with the results.
    handle = lxhSR_Alloc(0, CSearchResults::kKeepHitMap);
    lxhSearchJob search;
    std::snprintf(search.request, sizeof search.request, "%s", request);
    search.action.searchIndexes = 1;
    search.indexesToSearch = engine.indexList();
    ASSERT_EQ(CSearchResults::fromHandle(handle)->search(search), 0);
  }
  int32_t report() {
    // Emptied first, so the counts in a test concern the latest report.
    out.clear();
    return lxhSR_MakeReport(handle, &job);
  }
  lxtest::EngineIndex engine;
  lxhSearchResultsHandle handle = nullptr;
  std::string out;
  OutputSpec output;
  ReportJob job;
  lxhErrorHandler errors{8, 4096};
};

}  // namespace

TEST_F(ReportOfResults, HitsCloseTogetherShareOnePassage) {
  searchFor({{"doc.txt", numberedLines(40, {40, 43})}}, "needle");
  job.amountOfContext = 10;
  job.contextHeader = "<<page %%Page%% paragraph %%Paragraph%% word %%Word%%>>";
  ASSERT_EQ(report(), 0);
  EXPECT_EQ(count(out, "<<page"), 1u) << out;
  EXPECT_EQ(count(out, "needle"), 2u) << out;
  // Lines 6 to 11 hold words 26 to 55: all within reach, each once.
  for (int line = 7; line <= 10; ++line)
    EXPECT_EQ(count(out, "line" + std::to_string(line) + " "), 1u) << "line " << line << "\n" << out;
  EXPECT_EQ(count(out, "line2 "), 0u);
  EXPECT_EQ(count(out, "line20 "), 0u);
  EXPECT_EQ(count(out, "[Written]"), 0u);
}

TEST_F(ReportOfResults, ContextHeaderOnlyPastTheFirstParagraphsAndAfterAJump) {
  // Hits in line 1 and line 30: the first has no header, the second one.
  searchFor({{"doc.txt", numberedLines(40, {3, 148})}}, "needle");
  job.amountOfContext = 2;
  job.contextHeader = "<<para %%Paragraph%%>>";
  ASSERT_EQ(report(), 0);
  ASSERT_EQ(count(out, "<<para"), 1u) << out;
  EXPECT_LT(out.find("needle"), out.find("<<para"));
  EXPECT_NE(out.find("<<para "), std::string::npos);
  const size_t header = out.find("<<para");
  EXPECT_NE(out.find("line30 ", header), std::string::npos) << out;
}

TEST_F(ReportOfResults, ParagraphContextOfOne) {
  // Paragraphs of 300 words take two lines each.
  std::string text;
  // Paragraph 3 has its needle at word 250, paragraph 6 at its very first word, and the others
  // have none.
  for (int p = 1; p <= 8; ++p) text += paragraph(p, 300, p == 3 ? 250 : p == 6 ? 1 : 0);
  searchFor({{"doc.txt", text}}, "needle");
  job.flags = ReportJob::kAllItems | ReportJob::kByParagraphs;
  job.amountOfContext = 1;
  ASSERT_EQ(report(), 0);
  // The hit in the middle of paragraph 3 shows paragraph 3 alone; the one
  // on the first line of paragraph 6 shows paragraph 5 before it.
  for (int p : {3, 5, 6}) {
    // Words 2 and 299 stand near the two ends, so finding both shows that the wrapped paragraph
    // came out whole. Word 1 would not do, since it is the needle in paragraph 6, and word 300 is
    // followed by a line end instead of a space.
    EXPECT_NE(out.find("p" + std::to_string(p) + "_2 "), std::string::npos) << p << "\n" << out;
    EXPECT_NE(out.find("p" + std::to_string(p) + "_299 "), std::string::npos) << p << "\n" << out;
  }
  for (int p : {1, 2, 4, 7, 8})
    EXPECT_EQ(out.find("p" + std::to_string(p) + "_"), std::string::npos) << p << "\n" << out;
  // One hit lies well inside paragraph 3, so its first line is read again as context; it must
  // still be written once.
  EXPECT_EQ(count(out, "p3_2 "), 1u) << "no block twice";
}

TEST_F(ReportOfResults, EmptyParagraphsDoNotCount) {
  // Blank lines between one-line paragraphs are paragraphs without text.
  std::string text;
  // The paragraph ends its own line and two more line ends follow, which leaves two blank lines
  // between neighbours. If these counted, a context of two would be used up before paragraph 5.
  for (int p = 1; p <= 6; ++p) text += paragraph(p, 20, p == 4 ? 10 : 0) + "\n\n";
  searchFor({{"doc.txt", text}}, "needle");
  job.flags = ReportJob::kAllItems | ReportJob::kByParagraphs;
  job.amountOfContext = 2;
  ASSERT_EQ(report(), 0);
  EXPECT_NE(out.find("p3_19 "), std::string::npos) << out;
  EXPECT_NE(out.find("p4_19 "), std::string::npos) << out;
  EXPECT_NE(out.find("p5_19 "), std::string::npos) << "two after the hit's\n" << out;
  EXPECT_EQ(out.find("p2_"), std::string::npos) << out;
  EXPECT_EQ(out.find("p6_"), std::string::npos) << out;
}

// File name and title contain an ampersand, angle brackets and braces between them. HTML has to
// escape the first two kinds, RTF the braces, and plain text none.
TEST_F(ReportOfResults, FileHeaderValuesEscapedPerOutputType) {
  searchFor({{"a&b {x}.txt", "T<i>&{t} one needle\n"}}, "needle");
  job.fileHeader = "[%%Filename%%|%%Title%%|%%Hits%%]";
  job.amountOfContext = 3;
  struct Case {
    int32_t type;
    std::string name;
    std::string title;
  };
  const Case cases[] = {
      {GenericConverter::kTypeText, "a&b {x}.txt", "T<i>&{t} one needle"},
      {GenericConverter::kTypeRtf, "a&b \\{x\\}.txt", "T<i>&\\{t\\} one needle"},
      {GenericConverter::kTypeHtml, "a&amp;b {x}.txt", "T&lt;i&gt;&amp;{t} one needle"},
  };
  for (const Case& c : cases) {
    output.outputFormat = c.type;
    ASSERT_EQ(report(), 0) << c.type;
    // The pattern stops after the known part of the title, so the hit count is checked on its own
    // below.
    EXPECT_NE(out.find("[" + c.name + "|" + c.title), std::string::npos) << c.type << "\n" << out;
    EXPECT_NE(out.find("|1]"), std::string::npos) << c.type << "\n" << out;
  }
  // Here the backslash is doubled, while the angle brackets stay as they are in RTF.
  EXPECT_EQ(ConvertReportMaker::escapeValue("a<\\>", GenericConverter::kTypeRtf), "a<\\\\>");
}

// Item 1 is the second of the set and item 99 does not exist. The report still answers 0, with a
// line of text in place of the missing item.
TEST_F(ReportOfResults, ItemListChangedFilesAndItemsOutsideTheSet) {
  searchFor({{"a.txt", "first needle here\n"}, {"b.txt", "second needle there\n"}}, "needle");
  const int32_t items[] = {1, 99};
  job.flags = 0;
  job.itemList = items;
  job.itemCount = 2;
  job.fileHeader = "==%%Filename%%==\n";
  ASSERT_EQ(report(), 0);
  // One file header contains the mark twice, so two marks mean a single header: the missing item
  // gets none.
  EXPECT_EQ(count(out, "=="), 2u) << out;
  EXPECT_NE(out.find("Unable to access item from search results: 99"), std::string::npos) << out;
  lxhSearchNotificationItem second;
  ASSERT_EQ(lxhSR_GetDocInfo(handle, 1, &second), 0);
  // The name is read from the result set, so the test does not depend on which document comes
  // second.
  const std::string secondName = std::string(second.fileName).substr(std::string(second.fileName).rfind('/') + 1);
  EXPECT_NE(out.find("==" + secondName + "=="), std::string::npos) << out;

  // Flag 4 takes every item in order and ignores the list.
  job.flags = ReportJob::kAllItems;
  ASSERT_EQ(report(), 0);
  // The sum is two when each file appears once, in whichever order the set has them.
  EXPECT_EQ(count(out, "==a.txt==") + count(out, "==b.txt=="), 2u) << out;
  EXPECT_EQ(out.find("Unable to access"), std::string::npos);

  // A file changed since it was indexed is still reported, with a warning.
  struct utimbuf times = {1000000000, 1000000000};
  // Moves the file's time far from the indexed one while its text stays the same, so the needle
  // can still be found.
  ASSERT_EQ(utime(engine.document("a.txt").c_str(), &times), 0);
  errors.clear();
  ASSERT_EQ(report(), 0);
  EXPECT_NE(out.find("first needle"), std::string::npos) << out;
  bool warned = false;
  for (int i = 0; i < errors.count; ++i)
    warned = warned || std::string(errors.getMessage(i))
                               .find(
                                   "File has been modified since it was indexed.  Hit "
                                   "highlighting may be incorrect.  File = ") != std::string::npos;
  EXPECT_TRUE(warned);
}

// Each call breaks one thing in the job: no job at all, no output, a count of three with a null
// list, a pointer that is no result handle, and an output that leads nowhere. The answer is -1
// each time.
TEST_F(ReportOfResults, JobProbedBeforeItIsRead) {
  searchFor({{"a.txt", "first needle here\n"}}, "needle");
  EXPECT_EQ(lxhSR_MakeReport(handle, nullptr), -1);
  ReportJob noOutput;
  noOutput.errorHandler = &errors;
  EXPECT_EQ(lxhSR_MakeReport(handle, &noOutput), -1);
  EXPECT_NE(std::string(errors.getMessage(-1)).find("Bad output record"), std::string::npos);
  job.flags = 0;
  job.itemCount = 3;
  job.itemList = nullptr;
  EXPECT_EQ(report(), -1);
  EXPECT_NE(std::string(errors.getMessage(-1)).find("Bad item list"), std::string::npos);
  // The bad list was refused before the header or any text reached the callback.
  EXPECT_TRUE(out.empty());
  int dummy = 0;
  job.flags = ReportJob::kAllItems;
  // The address of a plain int stands for a handle that lxhSR_Alloc never gave out; the job itself
  // is valid again by now, so the handle causes the refusal.
  EXPECT_EQ(lxhSR_MakeReport(&dummy, &job), -1);
  OutputSpec nowhere;
  job.output = &nowhere;
  EXPECT_EQ(report(), -1);
}
