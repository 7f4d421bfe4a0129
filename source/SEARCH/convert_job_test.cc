/*
 * Runs whole conversions through convertFileJob and checks the bytes that come out. The fixture
 * sends the output to a callback that appends to a string, so most cases need no output file, and
 * its run() points the job at one input and one hit list. The cases cover the three output types,
 * the choice between highlighter and generic path, the added title, unusable input or output,
 * early stops and a damaged document. Output settings, job settings and collected errors carry
 * over between runs within a test.
 */
#include "SEARCH/convert_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "support/builtin_viewers_once.h"
#include "support/temp_dir.h"
#include "support/wp_writer.h"

namespace {

// The output callback. It answers n to say that the whole piece was taken; data is the fixture's
// string.
int32_t collect(void* data, const char* bytes, int32_t n) {
  static_cast<std::string*>(data)->append(bytes, static_cast<size_t>(n));
  return n;
}

// Both strings are taken by value because they are lowercased in place. The search resumes one
// character after a match began, so overlapping matches would count too.
size_t countNoCase(std::string text, std::string what) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The job holds pointers to the other members, so they have to live as long as it does. Each test
// gets a fresh fixture, hence an empty error list and default job flags.
class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    lxtest::registerBuiltInViewersOnce();
    output.pOutputFn = collect;
    output.pOutputData = &out;
    job.output = &output;
    job.errorHandler = &errors;
  }
  // Runs the job on the named file with the hits; the job's answer.
  int32_t run(const std::string& file, std::vector<int32_t> hitList = {}) {
    out.clear();
    // The list is moved into the member because job.hits points at its data, which has to stay
    // alive through the conversion. The job likewise keeps only the pointer to the file name.
    hits = std::move(hitList);
    job.inputFile = file.c_str();
    job.hits = hits.empty() ? nullptr : hits.data();
    job.hitCount = static_cast<int32_t>(hits.size());
    return convertFileJob(job, ImportSettings());
  }
  std::string message(int i) const { return errors.getMessage(i) ? errors.getMessage(i) : ""; }

  lxtest::TempDir dir;
  std::string out;
  std::vector<int32_t> hits;
  OutputSpec output;
  lxhFileConvertJob job;
  lxhErrorHandler errors{8, 4096};
};

const char kPage[] =
    "<html><head><title>Tide &amp; Time</title></head>\n"
    "<body><p>harbour lights <i>shine</i> at dusk</p></body></html>\n";

}  // namespace

// Word numbers run on across lines: alpha is 1, beta 2, gamma 3, delta 4 and epsilon 5. The hits
// {2, 5} therefore mark one word in each line. The RTF case passes null markers and expects bold
// codes around the hit.
TEST_F(Conversion, PlainTextToEachTypeWithHits) {
  const std::string doc = dir.write("doc.txt", "alpha beta gamma\ndelta epsilon\n");
  struct Case {
    int32_t type;
    const char* before;
    const char* after;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {GenericConverter::kTypeText, "[", "]", {"alpha [beta] gamma\n", "delta [epsilon]\n"}, {"[alpha]", "<pre>"}},
      {GenericConverter::kTypeRtf,
       nullptr,
       nullptr,
       {"{\\rtf1\\ansi\n", "alpha \\b beta\\b0  gamma\\par\n", "\\b epsilon\\b0 "},
       {"\\b alpha"}},
      {GenericConverter::kTypeHtml,
       "<em>",
       "</em>",
       {"<html><head><title>", "<pre>\nalpha <em>beta</em> gamma\n", "</pre>\n</body></html>\n"},
       {"<em>delta"}},
  };
  for (const Case& c : cases) {
    output.outputFormat = c.type;
    output.beforeHit = c.before;
    output.afterHit = c.after;
    ASSERT_EQ(run(doc, {2, 5}), 0) << c.type;
    for (const std::string& s : c.present)
      EXPECT_NE(out.find(s), std::string::npos) << c.type << ": " << s << "\n" << out;
    for (const std::string& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << c.type << ": " << s;
  }
  // Without hits the whole text comes out unmarked.
  output.outputFormat = GenericConverter::kTypeText;
  ASSERT_EQ(run(doc), 0);
  EXPECT_EQ(out, "alpha beta gamma\ndelta epsilon\n");
}

// The pre tag tells the two paths apart: the generic converter writes it around its text, while
// the highlighter keeps the page's own p and i tags.
TEST_F(Conversion, HtmlNamesChooseTheHighlighterOnlyForHtmlOutput) {
  const std::string lower = dir.write("page.html", kPage);
  const std::string mixed = dir.write("page.Htm", kPage);
  output.beforeHit = "<b>";
  output.afterHit = "</b>";
  // The title's two words come first: the hit, word 4, is "lights".
  // Plain text of the page through the generic path.
  output.outputFormat = GenericConverter::kTypeText;
  ASSERT_EQ(run(lower, {4}), 0);
  EXPECT_NE(out.find("harbour <b>lights</b>"), std::string::npos) << out;
  EXPECT_NE(out.find("at dusk"), std::string::npos) << out;
  EXPECT_EQ(out.find("<p>"), std::string::npos);
  // HTML to HTML keeps the page's markup.
  output.outputFormat = GenericConverter::kTypeHtml;
  ASSERT_EQ(run(lower, {4}), 0);
  EXPECT_NE(out.find("<p>harbour <b>lights</b> <i>shine</i>"), std::string::npos) << out;
  EXPECT_EQ(out.find("<pre>"), std::string::npos);
  // ".Htm" is no HTML name; the flag makes it one.
  ASSERT_EQ(run(mixed, {4}), 0);
  EXPECT_NE(out.find("<pre>"), std::string::npos) << out;
  job.flags = lxhFileConvertJob::kInputIsHtml;
  ASSERT_EQ(run(mixed, {4}), 0);
  EXPECT_NE(out.find("<p>harbour <b>lights</b>"), std::string::npos) << out;
  EXPECT_EQ(out.find("<pre>"), std::string::npos);
}

// The input name holds an ampersand to show that the added title is escaped, and that it lands
// ahead of the caller's own head text.
TEST_F(Conversion, HtmlOutputGetsATitleUnlessTheHeadTextHasOne) {
  const std::string doc = dir.write("tide & time.txt", "words of the tide\n");
  output.outputFormat = GenericConverter::kTypeHtml;
  const char* head = "<meta name=\"k\" content=\"v\">";
  output.headText = head;
  const OutputSpec before = output;
  ASSERT_EQ(run(doc), 0);
  EXPECT_NE(out.find("<html><head><title>"), std::string::npos) << out;
  EXPECT_NE(out.find("tide &amp; time.txt</title><meta name=\"k\" content=\"v\">"), std::string::npos) << out;
  // A bytewise comparison also covers the pointers in the spec, so swapping headText for the job's
  // own copy inside the caller's record would show up here.
  EXPECT_EQ(std::memcmp(&before, &output, sizeof output), 0) << "the caller's spec stays as it was";
  EXPECT_STREQ(output.headText, head);

  output.headText = "<TITLE>Mine</TITLE>";
  ASSERT_EQ(run(doc), 0);
  // The caller's title is in capitals, so this proves that the search for an existing title
  // ignores case. The count of one shows that no second title was added.
  EXPECT_EQ(countNoCase(out, "<title>"), 1u);
  EXPECT_NE(out.find("<html><head><TITLE>Mine</TITLE><body>"), std::string::npos) << out;
}

// Errors are not cleared between the runs, so the missing file's message is number 0 and the one
// for no input at all is number 1.
TEST_F(Conversion, MissingInputAndUnusableOutputAnswerMinusOne) {
  output.outputFormat = GenericConverter::kTypeText;
  const std::string missing = dir.file("nowhere.txt");
  EXPECT_EQ(run(missing), -1);
  ASSERT_EQ(errors.count, 1);
  EXPECT_NE(message(0).find("Unable to access input file \"" + missing + "\"."), std::string::npos) << message(0);
  EXPECT_TRUE(out.empty());

  job.inputFile = nullptr;
  EXPECT_EQ(convertFileJob(job, ImportSettings()), -1);
  EXPECT_NE(message(1).find("File convert error -- No input supplied"), std::string::npos);

  const std::string doc = dir.write("doc.txt", "text\n");
  // A default spec names neither a callback nor a file. It is tried with text and then with HTML
  // on a .htm page, because ConvertJob and convertHtmlFile each open the output in their own way.
  OutputSpec nowhere;
  job.output = &nowhere;
  EXPECT_EQ(run(doc), -1);
  nowhere.outputFormat = GenericConverter::kTypeHtml;
  const std::string page = dir.write("p.htm", kPage);
  EXPECT_EQ(run(page), -1);
  // The two files are the inputs doc.txt and p.htm, written by the test itself.
  EXPECT_EQ(lxtest::filesIn(dir.path()).size(), 2u) << "no stray output file";
}

// The last word of a long document serves as the probe: if it is missing from the output, the
// conversion stopped early. An early stop still counts as success, so run() answers 0 both times.
TEST_F(Conversion, TimeLimitStopsEarlyAndClosesWithTheFooter) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line number " + std::to_string(i) + " of the long document\n";
  text += "finalword\n";
  const std::string doc = dir.write("long.txt", text);
  output.outputFormat = GenericConverter::kTypeHtml;
  job.timeoutSeconds = 1;
  // Each report call sleeps 20 ms, so about 50 of them use up the limit of one second. Answering 0
  // lets the job go on, which leaves the time limit as the cause of the stop.
  job.pReportCallBack = [](void*, ReportMessage*) -> int32_t {
    usleep(20000);  // slow enough that the limit comes first
    return 0;
  };
  ASSERT_EQ(run(doc), 0);
  EXPECT_EQ(out.find("finalword"), std::string::npos);
  const std::string footer = "</pre>\n</body></html>\n";
  ASSERT_GE(out.size(), footer.size());
  EXPECT_EQ(out.substr(out.size() - footer.size()), footer);
  ASSERT_GE(errors.count, 1);
  EXPECT_EQ(errors.getCode(0), 13);

  // A caller's stop answer ends it the same way.
  job.timeoutSeconds = 0;
  // Answering -1 to code 1001 asks for the stop, and other reports get 0. The time limit was set
  // to 0 just before, so it plays no part here.
  job.pReportCallBack = [](void*, ReportMessage* m) -> int32_t { return m->code == 1001 ? -1 : 0; };
  output.outputFormat = GenericConverter::kTypeText;
  output.footer = "END";
  ASSERT_EQ(run(doc), 0);
  EXPECT_EQ(out.find("finalword"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 3), "END");
}

// The last byte of a well-formed function is changed from 0xD4 to 0xD5, so its end no longer
// matches its start and parsing throws. run() catches that, writes the footer and then answers -1.
TEST_F(Conversion, ParseFailureAnswersMinusOneAfterTheFooter) {
  const std::string good = lxtest::Wp6Writer::functionBytes(0xD4, 0x10, "abc");
  std::string damaged = good;
  damaged[damaged.size() - 1] = static_cast<char>(0xD5);
  const std::string doc = dir.write("broken.wpd", lxtest::Wp6Writer().text("Good ").raw(damaged).text("rest").bytes());
  output.outputFormat = GenericConverter::kTypeText;
  output.footer = "[footer]";
  EXPECT_EQ(run(doc), -1);
  EXPECT_EQ(out.substr(out.size() - 8), "[footer]");
  // Other messages may be in the list as well, so the test looks through it instead of expecting a
  // fixed position.
  bool reported = false;
  for (int i = 0; i < errors.count; ++i)
    reported = reported || message(i).find("File parsing error accessing file " + doc) != std::string::npos;
  EXPECT_TRUE(reported);
}
