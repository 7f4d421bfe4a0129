// SELFTEST through lxhscript, as a user runs it: the automatic self-tests
// over a folder of the user's documents and a word to look for in them.
#include <string>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

// Runs the script program on a script of one SELFTEST statement and judges it by exit code and
// printed report and, when all passes, by the report file too. The script and the private folder
// share one temporary folder, while the documents go into another, so the tested folder holds
// nothing but them. Documents must be written before run(), which starts the program on them.
class SelfTestScript : public ::testing::Test {
 protected:
  lxtest::ProgramRun run(const std::string& statement) {
    const std::string script = dir_.write("selftest.lxs", "LEXHOUND SCRIPT\n" + statement + "\n");
    return lxtest::runCommand(std::string(LXHSCRIPT_PROGRAM) + " --private " + privateDir() + " " + script);
  }
  std::string privateDir() const { return dir_.file("private"); }

  lxtest::TempDir dir_, docs_;
};

TEST_F(SelfTestScript, AllAutomaticTestsPassOverARealFolder) {
  docs_.write("notes.txt", "The harbour light\nburns all night over the harbour wall.\n");
  docs_.write("list.txt", "ropes, nets and a harbour map\n");
  const std::string statement = "SELFTEST " + docs_.path() + " harbour";
  const lxtest::ProgramRun result = run(statement);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("Map Hits Test PASSED"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Passed: 7"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("FAILED"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("]]]  Test PASSED: " + statement), std::string::npos) << result.out;
  // The private folder lies inside dir_, so the report outlives the process and can be read until
  // the fixture goes.
  const std::string file = lxtest::readFile(dir_.file("private/~~test~~.tmp"));
  EXPECT_NE(file.find("\nPassed: 7"), std::string::npos) << file;
}

TEST_F(SelfTestScript, ATestGivenABrokenInputIsSeenFailing) {
  // The word is a pattern: the hits it finds hold other bytes than it.
  docs_.write("lamps.txt", "lanterns and lamps\n");
  // The pattern finds "lanterns" at offset 0. Both strings have eight characters but end in * and
  // s, so comparing the hit with the word must fail.
  const std::string statement = "SELFTEST " + docs_.path() + " lantern*";
  const lxtest::ProgramRun result = run(statement);
  EXPECT_EQ(result.exitCode, 1) << result.out;
  EXPECT_NE(result.out.find("Hit mismatch in " + docs_.file("lamps.txt") + " at 0 -- lantern* != lanterns"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Map Hits Test FAILED"), std::string::npos) << result.out;
  // Six of the seven still pass, so the pattern upsets one test and leaves the rest alone.
  EXPECT_NE(result.out.find("Passed: 6"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("**** Auto tests FAILED ****"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("]]]  Test >>> FAILED <<<: " + statement), std::string::npos) << result.out;
}

}  // namespace
