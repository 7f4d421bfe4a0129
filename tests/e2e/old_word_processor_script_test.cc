// WordStar, WordStar 2000, Multimate and Ami Pro documents through
// lxhscript as a user runs it: a folder of them is indexed and a word of
// each is found in its own file, a footnote's and a table cell's too.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/script_output.h"
#include "support/temp_dir.h"
#include "support/word_processor_files.h"

namespace {

// Writes one small file per format, then indexes and searches them all in a single script run. The
// searches table drives both the script's requests and the checks, so the result at position i
// belongs to the search at position i.
TEST(OldWordProcessorScript, AWordOfEachFormatIsFoundInItsFile) {
  lxtest::TempDir dir;
  const std::string docs = dir.file("docs"), index = dir.file("index");
  const std::string footnote = lxtest::wordStarNote(3, "Moorings checked");
  dir.write("docs/log.ws5", lxtest::wordStar5(".LM 5\r\nLighthouse keeper" + footnote + " writes\r\n"));
  dir.write("docs/memo.ws2", lxtest::ws2000("Schooner arrives\r" + lxtest::ws2000Code(71) + "at noon\r"));
  lxtest::MultimateFile manifest;
  manifest.block(2, 3, "Cargo of ").block(3, 0, "pepper and tea").pages({2});
  dir.write("docs/manifest.dox", manifest.bytes());
  dir.write("docs/report.sam", lxtest::amiPro("Quarterly <+!>harbour<-!> dues <:t0> paid>",
                                              lxtest::amiProTable(1, 2, {"anchorage", "fees"})));

  struct Search {
    const char* request;
    const char* file;
  };
  // Each word occurs in one file only. "moorings" stands only in the footnote and "anchorage" only
  // in the table, so these two fail if just the body text is read.
  const Search searches[] = {{"lighthouse", "log.ws5"},  {"moorings", "log.ws5"},    {"schooner", "memo.ws2"},
                             {"noon", "memo.ws2"},       {"pepper", "manifest.dox"}, {"harbour", "report.sam"},
                             {"anchorage", "report.sam"}};
  // CREATE and ADD come before the requests, which need the finished index. The index folder lies
  // beside docs, not inside it.
  std::string text = "LEXHOUND SCRIPT\nSET INDEXNAME Older\nSET INDEXPATH " + index + "\nSET DOCPATH " + docs +
                     "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  for (const Search& s : searches) text += std::string("SET REQUEST ") + s.request + "\nSEARCH\n";
  const std::string script = dir.write("older.lxs", text);
  const lxtest::ProgramRun run =
      lxtest::runCommand(std::string(LXHSCRIPT_PROGRAM) + " --private " + dir.file("private") + " " + script);
  // A search that finds nothing counts as a failed statement and makes the exit code 1, so 0
  // already means that each request found something.
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::vector<std::vector<std::string>> found = lxtest::foundFiles(run.out);
  // Must stop the test on a mismatch, because the loop uses the same position in both lists.
  ASSERT_EQ(found.size(), std::size(searches)) << run.out;
  // Compares whole lists, so an extra file fails as a missing one does: "noon" must give memo.ws2
  // alone.
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_EQ(found[i], std::vector<std::string>{docs + "/" + searches[i].file}) << searches[i].request << run.out;
}

}  // namespace
