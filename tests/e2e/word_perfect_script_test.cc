// WordPerfect documents through lxhscript as a user runs it: a folder of
// 5.1 and 6.x files is indexed, a word of a footnote is found in its file,
// and a damaged and an encrypted file are reported while the rest is
// indexed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/script_output.h"
#include "support/temp_dir.h"
#include "support/wp_writer.h"

namespace {

TEST(WordPerfectScript, FootnoteWordsAreFoundAndBrokenFilesReported) {
  lxtest::TempDir dir;
  const std::string docs = dir.file("docs"), index = dir.file("index");
  lxtest::Wp5Writer five(1);
  five.text("The pilot boat").footnote(1, 0, "Pilots board at the seaward buoy.").text(" waits.");
  dir.write("docs/pilot.wp5", five.bytes());
  lxtest::Wp6Writer six;
  const int note = six.subDocument(lxtest::Wp6Writer::textBytes("Cranes unload the schooner."));
  six.text("Cargo list").showSubDocument(0xD700, note).text(" checked.");
  dir.write("docs/cargo.wpd", six.bytes());
  dir.write("docs/cut.wp5", lxtest::Wp5Writer(0).text("damaged buoy").bytes() + std::string("\xD9\x02\xF0\x00", 4));
  dir.write("docs/secret.wpd", lxtest::Wp6Writer().key(9).text("hidden buoy schooner").bytes());

  const std::string script = dir.write("wp.lxs", "LEXHOUND SCRIPT\nSET INDEXNAME WordPerfect\nSET INDEXPATH " + index +
                                                     "\nSET DOCPATH " + docs + "\nCREATE\nADD\nSET INDEXES " + index +
                                                     "\nSET REQUEST buoy\nSEARCH\nSET REQUEST schooner\nSEARCH\n");
  const lxtest::ProgramRun run =
      lxtest::runCommand(std::string(LXHSCRIPT_PROGRAM) + " --private " + dir.file("private") + " " + script);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Damaged WordPerfect file detected (code = 638"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("WordPerfect file is encrypted"), std::string::npos) << run.out;
  const std::vector<std::vector<std::string>> found = lxtest::foundFiles(run.out);
  ASSERT_EQ(found.size(), 2u) << run.out;
  EXPECT_EQ(found[0], std::vector<std::string>{docs + "/pilot.wp5"}) << run.out;
  EXPECT_EQ(found[1], std::vector<std::string>{docs + "/cargo.wpd"}) << run.out;
}

}  // namespace
