// The lxhscript program as a user runs it: its exit code and what it prints.
#include <string>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using lxtest::ProgramRun;

// The program run from folder (the test's own current folder when empty),
// with environment settings ("NAME='value' ...") before it.
ProgramRun runProgram(const std::string& arguments, const std::string& folder = "",
                      const std::string& environment = "") {
  // The && keeps the program from running when the cd fails. The environment settings stand
  // directly before the program, so they apply to that one command. Folder is put in single
  // quotes, while arguments go to the shell as they are: "a.lxs b.lxs" arrives as two arguments.
  return lxtest::runCommand((folder.empty() ? "" : "cd '" + folder + "' && ") + environment + " " +
                            std::string(LXHSCRIPT_PROGRAM) + " " + arguments);
}

// GoogleTest builds a new fixture object for each test, so each test starts with its own dir_.
class LxhscriptProgram : public ::testing::Test {
 protected:
  // Every call writes the same job.lxs, so a second call in a test replaces the first script. The
  // private folder lies inside dir_, which keeps runs of different tests apart.
  ProgramRun runScript(const std::string& text) {
    const std::string script = dir_.write("job.lxs", text);
    return runProgram("--private " + dir_.file("private") + " " + script);
  }
  lxtest::TempDir dir_;
};

TEST_F(LxhscriptProgram, HelpShowsUsageAndAnExample) {
  const ProgramRun run = runProgram("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("Usage: lxhscript"), std::string::npos);
  EXPECT_NE(run.out.find("LEXHOUND SCRIPT"), std::string::npos);
  EXPECT_NE(run.out.find("SEARCH"), std::string::npos);
}

TEST_F(LxhscriptProgram, WrongCommandLinesExitWithTwo) {
  // No script, an unknown option and two scripts all give 2, which keeps usage errors apart from
  // the 1 of a script that fails or cannot run.
  EXPECT_EQ(runProgram("").exitCode, 2);
  EXPECT_EQ(runProgram("--bogus x").exitCode, 2);
  EXPECT_EQ(runProgram("a.lxs b.lxs").exitCode, 2);
}

TEST_F(LxhscriptProgram, SucceedingScriptExitsZeroAndPrintsItsLog) {
  // The header is in lower case here and in capitals in the other tests; both must be accepted.
  const ProgramRun run = runScript("lexhound script\nSET INDEXNAME Notes\n* a comment\nLIST ENV\n");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Executing script file " + dir_.file("job.lxs")), std::string::npos);
  EXPECT_NE(run.out.find(">> SET INDEXNAME Notes"), std::string::npos);
  EXPECT_NE(run.out.find("Memory Information"), std::string::npos);
  EXPECT_NE(run.out.find("Execution ended at: "), std::string::npos);
  // Printed output must hold no carriage return, although the log on disk ends its lines with
  // \r\n, as the next check shows.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  // The log stays beside the script.
  EXPECT_NE(lxtest::readFile(dir_.file("job.log")).find(">> SET INDEXNAME Notes \r\n"), std::string::npos);
}

TEST_F(LxhscriptProgram, FailingStatementExitsOneAfterTheRest) {
  // The bad statement stands between the header and a good one, so the exit code must remember a
  // failure that is not the last statement.
  const ProgramRun run = runScript("LEXHOUND SCRIPT\nSET NOSUCHSETTING 1\nSET INDEXNAME After\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("*** Unrecognized option: \"SET NOSUCHSETTING 1 \""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(">> SET INDEXNAME After"), std::string::npos);
}

TEST_F(LxhscriptProgram, RelativeArgumentsNameFilesOfTheCurrentFolder) {
  dir_.write("docs/a.txt", "harbour lights\n");
  dir_.write("notes.lxs",
             "LEXHOUND SCRIPT\nSET INDEXNAME Notes\nSET INDEXPATH %NOTES%/index\nSET DOCPATH %NOTES%/docs\n"
             "CREATE\nADD\nSET INDEXES Notes\nSET REQUEST harbour\nSEARCH\n");
  const std::string environment = "NOTES='" + dir_.path() + "'";
  // The four spellings run in one folder, so later rounds meet the index and private folder of
  // earlier ones. CREATE and ADD must still end with one hit in one file, not a document counted
  // twice.
  for (const char* script : {"notes.lxs", "./notes.lxs"}) {
    for (const char* privateFolder : {"p", "./p"}) {
      const ProgramRun run =
          runProgram(std::string("--private ") + privateFolder + " " + script, dir_.path(), environment);
      EXPECT_EQ(run.exitCode, 0) << script << " " << privateFolder << "\n" << run.out;
      // Both "notes.lxs" and "./notes.lxs" must be reported as the same full path, without the
      // "./".
      EXPECT_NE(run.out.find("Executing script file " + dir_.file("notes.lxs")), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("Retrieved: 1 hits in 1 files"), std::string::npos) << run.out;
      // The private folder and the log are where the user named them.
      EXPECT_FALSE(lxtest::readFile(dir_.file("p/IXLIB.ILB")).empty()) << script << " " << privateFolder;
      EXPECT_FALSE(lxtest::readFile(dir_.file("notes.log")).empty());
    }
  }
}

TEST_F(LxhscriptProgram, ScriptsThatCannotRunExitOne) {
  // Without the header line the file is refused as a whole.
  ProgramRun run = runScript("SET INDEXNAME x\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("is not a script file."), std::string::npos) << run.out;
  run = runProgram("--private " + dir_.file("private") + " " + dir_.file("missing.lxs"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("not found."), std::string::npos) << run.out;
}

TEST_F(LxhscriptProgram, BadStatementsFailOneByOneAndTheScriptRunsToItsEnd) {
  const std::string fixture = lxtest::readFile(lxtest::dataPath("scripts/bad_statements.lxs"));
  // rfind from position 0 can match only at the start, so this is a prefix test. It also pins the
  // \n line end that the loop below replaces.
  ASSERT_EQ(fixture.rfind("LEXHOUND SCRIPT\n", 0), 0u);
  // The documents are shared by all three rounds; script, index and private folder are new in
  // each.
  const std::string docs = dir_.file("docs");
  dir_.write("docs/apple.txt", "An apple and a pear lie on the table.\n");
  dir_.write("docs/river.txt", "Boats go down the river at dawn.\n");
  for (const char* end : {"\n", "\r", "\r\n"}) {
    lxtest::TempDir place;
    std::string text;
    // Gives the script each line end in turn: "A\nB" becomes "A\rB" or "A\r\nB", and stays as it
    // is in the first round.
    for (char c : fixture) text += c == '\n' ? std::string(end) : std::string(1, c);
    const std::string script = place.write("bad.lxs", text);
    // The variables must be set before the run, since a child process receives its environment
    // when it starts.
    lxtest::ScopedEnv docsVar("LXT_DOCS", docs.c_str());
    lxtest::ScopedEnv indexVar("LXT_INDEX", place.file("index").c_str());
    lxtest::ScopedEnv scriptVar("LXT_SCRIPT", script.c_str());
    const ProgramRun run = runProgram("--private " + place.file("private") + " " + script);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    // Each failure in its place, in the script's order.
    const std::string expected[] = {
        ">> SERACH ",
        "*** Unknown command: SERACH",
        "Unable to create index library \"\".",
        "Creating index:    Bad",
        "Adding documents to index",
        "Unable to access directory " + docs + "/no-such-folder (No such file or directory).",
        "  *  A number is too large (the largest is 4294967295)",
        "*** Output refused: \"" + script + "\" is the script being run",
        "Unable to write file \"" + docs + "/no-such-folder/hits.lst\".",
        ">> SEARCH > hits.lst ",
        "Retrieved: ",
        ">> SET INDEXNAME end ",
        "Execution ended at: ",
    };
    // Each search starts where the last match ended, so the lines must come in this order without
    // overlapping. If ">> SERACH ", ten characters long, is found at 100, the next search starts
    // at 110. The ASSERT stops the test before npos could enter that sum.
    size_t at = 0;
    for (const std::string& line : expected) {
      const size_t found = run.out.find(line, at);
      ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after " << at << ":\n" << run.out;
      at = found + line.size();
    }
    // The statements that work do their work: the clamped request finds the
    // document and lists it.
    const size_t good = run.out.find(">> SEARCH > hits.lst ");
    // The loop has already proved that the SEARCH line exists, so good is a real position. Errors
    // before it are expected; from there to the end of the output none may appear.
    EXPECT_EQ(run.out.find("*** Error executing command ***", good), std::string::npos) << run.out;
    // The script names hits.lst without a folder, and such a list lands in the private folder.
    EXPECT_NE(lxtest::readFile(place.file("private/hits.lst")).find(docs + "/apple.txt"), std::string::npos);
    EXPECT_EQ(lxtest::readFile(script), text);  // never written over
  }
}

TEST_F(LxhscriptProgram, ShippedSampleIsAScript) {
  // The prefix leaves out the line end, so the sample may use any.
  const std::string sample = lxtest::readFile(std::string(LXHSCRIPT_SAMPLE_DIR) + "/sample.lxs");
  ASSERT_EQ(sample.rfind("LEXHOUND SCRIPT", 0), 0u);
  for (const char* doc : {"harbour.txt", "lighthouse.txt", "market.txt"})
    EXPECT_FALSE(lxtest::readFile(std::string(LXHSCRIPT_SAMPLE_DIR) + "/docs/" + doc).empty()) << doc;
}

}  // namespace
