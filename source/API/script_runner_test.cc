/*
 * Runs the script classes against small files written to a temporary folder and compares the exact
 * texts that come back. The cases climb from keyword lookup and tokenising of a literal text,
 * through statements read from a file, to whole scripts whose log is read back. The ScriptFiles
 * fixture loops read until the script ends; ScriptRun goes through open, execute and destruction
 * in that order and keeps the answer, the log and the callback lines for the checks. Blanks and
 * line ends in the expected texts are significant, since they show how lines were trimmed and
 * joined.
 */
#include "API/script_runner.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OBJECTS/message_channel.h"
#include "support/captured_messages.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// Both "filters" and "INCLUDE" give 28, as several words may share an id. "SETX" and "SE" guard
// against prefix matching in either direction: only the whole word counts.
TEST(ScriptKeywords, WordsFindTheirIdsWithoutCase) {
  const struct {
    const char* word;
    int16_t id;
  } cases[] = {
      {"lexhound", 63}, {"Script", 64}, {"SET", 2}, {"filters", 28},      {"INCLUDE", 28}, {"on", 38},
      {"Yes", 38},      {"OFF", 39},    {"*", 7},   {"removelisted", 19}, {"words", 57},   {"env", 65},
      {"none", 0},      {"xyz", 0},     {"", 0},    {"SETX", 0},          {"SE", 0},       {"selftest", 20},
  };
  for (const auto& c : cases) EXPECT_EQ(scriptKeywordId(c.word), c.id) << c.word;
}

// No reader is needed because tokenize works on the text it is given. The '=', the tab and the
// form feed each cut here, so the seven tokens are SET, INDEXNAME, the quoted name, x, y, the
// quoted "a b" and tail.
TEST(ScriptStatementTokens, CutsAtSeparatorsAndKeepsQuotedRunsWhole) {
  ScriptStatement st(nullptr);
  st.tokenize("SET INDEXNAME=\"My  Index\"\tx\fy  \"a b\" tail");
  ASSERT_EQ(st.count(), 7);
  EXPECT_STREQ(st.token(0), "SET");
  EXPECT_EQ(st.id(0), kKwSet);
  EXPECT_STREQ(st.token(1), "INDEXNAME");
  EXPECT_EQ(st.id(1), kKwIndexName);
  EXPECT_STREQ(st.token(2), "My  Index");  // quotes removed from the token
  EXPECT_STREQ(st.token(3), "x");
  EXPECT_STREQ(st.token(5), "a b");
  EXPECT_EQ(st.id(5), kKwNone);
  // Tokens lose their quotes but rest works on the statement text, so its answer starts at the
  // opening quote of token 2. Asking for the text after all seven tokens gives an empty string,
  // not null.
  EXPECT_STREQ(st.rest(2), "\"My  Index\"\tx\fy  \"a b\" tail");  // the text keeps its quotes
  EXPECT_STREQ(st.rest(6), "tail");
  EXPECT_STREQ(st.rest(7), "");
  EXPECT_EQ(st.find(kKwIndexName), 1);
  EXPECT_EQ(st.find(kKwIndexName, 2), -1);
}

// 1001 words of two characters each take 2002 bytes, far below the text capacity, so it is the
// token limit alone that refuses the statement. The count falls back to 0, leaving no partial
// statement that could be run.
TEST(ScriptStatementTokens, TooManyTokensRefuseTheStatement) {
  std::string text;
  for (int i = 0; i < ScriptStatement::kMaxTokens + 1; ++i) text += "w ";
  ScriptStatement st(nullptr);
  st.tokenize(text.c_str());
  EXPECT_TRUE(st.tooLong());
  EXPECT_EQ(st.count(), 0);
}

class ScriptFiles : public ::testing::Test {
 protected:
  // Collects every statement up to the end of the script. read answers 0 for a refused statement
  // too, so the loop goes on past it and a marker text takes its place in the list. The reader
  // must outlive the statement, which only keeps a pointer to it.
  std::vector<std::string> readStatements(const std::string& text) {
    const std::string path = dir_.write("s.lxs", text);
    ScriptReader reader;
    EXPECT_EQ(reader.open(path.c_str()), 0);
    ScriptStatement st(&reader);
    std::vector<std::string> out;
    while (st.read() == 0) out.push_back(st.tooLong() ? std::string("<too long>") : st.text());
    return out;
  }
  lxtest::TempDir dir_;
};

// In the first statement the backslash goes but the blank before it stays, a blank is added per
// line, and the outer blanks of "  ON  " are trimmed: "ADD " + " " + "ON" + " ". The variable is
// found although its name is written in lower case, and its value loses its outer blanks. A
// reference to an unset variable and a lone percent sign stay as written.
TEST_F(ScriptFiles, StatementsJoinContinuationLinesAndSkipBlankLines) {
  lxtest::ScopedEnv name("LXTEST_SCRIPT_VALUE", " filled ");
  lxtest::ScopedEnv gone("LXTEST_SCRIPT_UNSET", nullptr);
  const auto statements = readStatements(
      "  ADD \\\r\n  ON  \r\n\r\n   \nSET X %lxtest_script_value%/a %LXTEST_SCRIPT_UNSET% 50%\n"
      "* note\nLAST \\");
  ASSERT_EQ(statements.size(), 4u);
  EXPECT_EQ(statements[0], "ADD  ON ");
  EXPECT_EQ(statements[1], "SET X filled/a %LXTEST_SCRIPT_UNSET% 50% ");
  EXPECT_EQ(statements[2], "* note ");
  EXPECT_EQ(statements[3], "LAST  ");  // the backslash gone, its blank kept
}

// The long line has 12 + 30100 characters, over the capacity of 30000. In the second case HEAD
// fits by itself but belongs to the refused statement, so it must not turn up as a statement of
// its own; reading resumes at the line after the whole statement.
TEST_F(ScriptFiles, OverlongStatementIsRefusedWholeNotCutIntoParts) {
  const std::string longLine = "SET REQUEST " + std::string(ScriptStatement::kTextCapacity + 100, 'a');
  const auto statements = readStatements("FIRST\n" + longLine + "\nAFTER\n" + "HEAD \\\n" + longLine + "\nLAST\n");
  ASSERT_EQ(statements.size(), 5u);
  EXPECT_EQ(statements[0], "FIRST ");
  EXPECT_EQ(statements[1], "<too long>");
  EXPECT_EQ(statements[2], "AFTER ");
  EXPECT_EQ(statements[3], "<too long>");  // the continued statement as one
  EXPECT_EQ(statements[4], "LAST ");
}

// All four spellings must give the same three statements. The last check has a continued line
// followed by an empty one: "A " plus a blank for each of the two lines gives A and three blanks.
// Were CR CR taken as one line end, B would be joined to the statement instead.
TEST_F(ScriptFiles, CarriageReturnLineFeedAndBothEndALine) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"LF", "ONE a\nTWO \\\nmore\nTHREE\n"},
      {"CR", "ONE a\rTWO \\\rmore\rTHREE\r"},
      {"CR LF", "ONE a\r\nTWO \\\r\nmore\r\nTHREE\r\n"},
      {"mixed, no end", "ONE a\rTWO \\\r\nmore\nTHREE"},
  };
  for (const auto& c : cases) {
    const auto statements = readStatements(c.text);
    EXPECT_EQ(statements, (std::vector<std::string>{"ONE a ", "TWO  more ", "THREE "})) << c.name;
  }
  // A blank line between two line ends of either kind is still a line.
  EXPECT_EQ(readStatements("A \\\r\rB\n"), (std::vector<std::string>{"A   ", "B "}));
}

// The statement of 12 + 400 characters is well within the text capacity, so nothing may split it
// or cut it short.
TEST_F(ScriptFiles, LinesLongerThanAnOutputLineStayOneStatement) {
  const std::string request(400, 'b');
  const auto statements = readStatements("SET REQUEST " + request + "\n");
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(statements[0], "SET REQUEST " + request + " ");
}

// Words of a statement are engine text line by line: a UTF-8 line is
// decoded, any other line read as Windows-1252; the statement itself, and
// with it every path and pattern, keeps the bytes of the file.
TEST_F(ScriptFiles, WordsAreEngineTextLineByLinePathsStayBytes) {
  // The last case mixes encodings: its first line is valid UTF-8, its second is not. Judged as a
  // whole the statement would fail as UTF-8 and the first é would become two characters, so the
  // choice has to be made per line. Some literals are split before the letter a because a hex
  // escape would otherwise take it as another digit.
  const struct {
    std::string lines, text, words;
  } cases[] = {
      {"SET REQUEST caf\xC3\xA9 na\xC3\xAFve\n", "SET REQUEST caf\xC3\xA9 na\xC3\xAFve ", "caf\xE9 na\xEFve "},
      {"SET REQUEST caf\xE9\n", "SET REQUEST caf\xE9 ", "caf\xE9 "},  // not UTF-8: Windows-1252
      {"SET REQUEST \xE2\x80\x9C"
       "a\xE2\x80\x9D \xD0\x9C\n",
       "SET REQUEST \xE2\x80\x9C"
       "a\xE2\x80\x9D \xD0\x9C ",
       "\x93"
       "a\x94   "},  // a letter Windows-1252 lacks is a blank
      {"SET REQUEST caf\xC3\xA9 \\\nth\xE9\n", "SET REQUEST caf\xC3\xA9  th\xE9 ", "caf\xE9  th\xE9 "},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.write("w.lxs", c.lines);
    ScriptReader reader;
    ASSERT_EQ(reader.open(path.c_str()), 0);
    ScriptStatement st(&reader);
    ASSERT_EQ(st.read(), 0);
    EXPECT_EQ(st.text(), c.text);
    // engineText expects a pointer into the statement's own text, which rest supplies; a copy of
    // the words would not do.
    EXPECT_EQ(st.engineText(st.rest(2)), c.words) << c.text;
  }
  ScriptStatement st(nullptr);
  st.tokenize("SET DOCPATH /srv/caf\xC3\xA9 \"/srv/na\xC3\xAFve docs\"");
  EXPECT_STREQ(st.token(2), "/srv/caf\xC3\xA9");
  EXPECT_STREQ(st.token(3), "/srv/na\xC3\xAFve docs");
}

// Base for tests that run whole scripts. A test may call run several times: path_, logPath_ and
// log_ then describe the last run, while lines_ keeps growing.
class ScriptRun : public ::testing::Test {
 protected:
  // Runs a script file and keeps its log; the answer is open's, else execute's.
  int run(const std::string& text, const std::string& name = "job.lxs") {
    path_ = dir_.write(name, text);
    auto script = std::make_unique<Script>();
    script->setOutput(&ScriptRun::onLine, this);
    int rc = script->open(path_.c_str());
    if (rc == 0) rc = script->execute();
    // The path is copied before the reset because logPath points into the script object.
    // Destroying the script also puts the captured handlers back before the test goes on.
    logPath_ = script->logPath();
    script.reset();
    log_ = lxtest::readFile(logPath_);
    return rc;
  }
  bool logHas(const std::string& fragment) const { return log_.find(fragment) != std::string::npos; }
  static void onLine(void* data, int32_t kind, const char* text) {
    auto* self = static_cast<ScriptRun*>(data);
    EXPECT_EQ(kind, 1);
    self->lines_.emplace_back(text);
  }

  lxtest::TempDir dir_;
  lxtest::CapturedMessages captured_;  // the handlers a script replaces
  std::string path_, logPath_, log_;
  std::vector<std::string> lines_;
};

// Leading blanks, several blanks between the two words and further words after them are all
// accepted. The echoed SET statement proves that the run got past the header.
TEST_F(ScriptRun, HeaderIsAcceptedInAnyCase) {
  for (const char* header : {"LEXHOUND SCRIPT", "lexhound script", "LexHound Script extra", "  lexHOUND   sCRIPT"}) {
    EXPECT_EQ(run(std::string(header) + "\nSET INDEXNAME a\n"), 0) << header;
    EXPECT_TRUE(logHas(">> SET INDEXNAME a \r\n")) << header;
  }
}

// QUIT ends the run with success, so the SET after it is neither run nor logged. Searching
// backwards from position 0 can only match at the start, which makes rfind a test for a prefix.
TEST_F(ScriptRun, LogHasHeaderStatementsAndEnd) {
  ASSERT_EQ(run("LEXHOUND SCRIPT\n\n* a comment\nNONE here\nSET TIME ON\nQUIT\nSET INDEXNAME never\n"), 0);
  EXPECT_EQ(logPath_, dir_.file("job.log"));
  EXPECT_EQ(log_.rfind("-----------------------------------------------------------\r\nExecuting script file " + path_ +
                           "  \r\n-----------------------------------------------------------\r\n",
                       0),
            0u);
  EXPECT_TRUE(logHas("\r\n>> * a comment \r\n>> NONE here \r\n>> SET TIME ON \r\n>> QUIT \r\nExecution ended at: "));
  EXPECT_FALSE(logHas("never"));
  EXPECT_FALSE(logHas(">>  \r\n"));  // blank lines leave nothing
  // The output callback saw every line that the log holds.
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back().rfind("Execution ended at: ", 0), 0u);
}

// One failed statement makes the final answer -1 even though the last statement succeeds. An
// unknown setting is quoted with the whole statement, whereas a failing command logs its reason
// first and then the general error line.
TEST_F(ScriptRun, FailedStatementsAreLoggedAndTheScriptGoesOn) {
  EXPECT_EQ(run("LEXHOUND SCRIPT\nSET BOGUS 1\nCOMPRESS\nSET INDEXNAME after\n"), -1);
  EXPECT_TRUE(logHas(">> SET BOGUS 1 \r\n*** Unrecognized option: \"SET BOGUS 1 \"\r\n"));
  EXPECT_TRUE(logHas(">> COMPRESS \r\nNo index selected.\r\n*** Error executing command ***\r\n")) << log_;
  EXPECT_TRUE(logHas(">> SET INDEXNAME after"));
}

TEST_F(ScriptRun, AFirstWordThatIsNoKeywordFailsAsAnUnknownCommand) {
  EXPECT_EQ(run("LEXHOUND SCRIPT\nSERACH\nfoo bar\nSET INDEXNAME after\n"), -1);
  EXPECT_TRUE(logHas(">> SERACH \r\n*** Unknown command: SERACH\r\n*** Error executing command ***\r\n")) << log_;
  EXPECT_TRUE(logHas(">> foo bar \r\n*** Unknown command: foo\r\n"));
  EXPECT_TRUE(logHas(">> SET INDEXNAME after"));
  // Comments, blank lines and NONE are no commands and fail nothing.
  EXPECT_EQ(run("LEXHOUND SCRIPT\n* note\n\n   \nnone\nNONE at all\n"), 0) << log_;
  EXPECT_FALSE(logHas("Unknown command"));
}

// The message names 29999 characters because the capacity of 30000 counts the NUL. Not even a
// piece of the refused text may reach the log.
TEST_F(ScriptRun, OverlongStatementFailsTheRunWithAClearError) {
  EXPECT_EQ(run("LEXHOUND SCRIPT\nSET REQUEST " + std::string(40000, 'x') + "\nSET INDEXNAME after\n"), -1);
  EXPECT_TRUE(logHas("*** Statement refused: longer than 29999 characters or 1000 words ***"));
  EXPECT_FALSE(logHas("xxxxxxxx"));
  EXPECT_TRUE(logHas(">> SET INDEXNAME after"));
}

// A log is written even when the script file does not exist, and execute after a failed open
// answers -1. The header counts only as the first statement: in second place, or in an empty file,
// it is refused before any statement is echoed.
TEST_F(ScriptRun, MissingOrForeignFilesEndBeforeAnyStatement) {
  auto script = std::make_unique<Script>();
  EXPECT_EQ(script->open(dir_.file("absent.lxs").c_str()), -1);
  EXPECT_EQ(script->execute(), -1);
  script.reset();
  std::string log = lxtest::readFile(dir_.file("absent.log"));
  EXPECT_NE(log.find("File \"" + dir_.file("absent.lxs") + "\" not found.\r\n"), std::string::npos) << log;

  EXPECT_EQ(run("SET INDEXNAME x\nLEXHOUND SCRIPT\n"), -1);
  EXPECT_TRUE(logHas("File \"" + path_ + "\" is not a script file.\r\n"));
  EXPECT_FALSE(logHas(">> "));
  EXPECT_EQ(run(""), -1);
  EXPECT_TRUE(logHas("is not a script file."));
}

// Replacing the extension would make the log path equal to the script path, and open deletes the
// old log. The added ".log" keeps the script's text intact.
TEST_F(ScriptRun, ScriptWithTheLogExtensionIsNotDeleted) {
  const std::string text = "LEXHOUND SCRIPT\nSET INDEXNAME x\n";
  EXPECT_EQ(run(text, "job.log"), 0);
  EXPECT_EQ(lxtest::readFile(dir_.file("job.log")), text);
  EXPECT_EQ(logPath_, dir_.file("job.log.log"));
  EXPECT_TRUE(logHas(">> SET INDEXNAME x"));
}

// run has already destroyed the script when LOG is read, so the variable stays set beyond the
// object's life.
TEST_F(ScriptRun, OldLogIsReplacedAndLogIsInTheEnvironment) {
  dir_.write("job.log", "old log text\r\n");
  ASSERT_EQ(run("LEXHOUND SCRIPT\n"), 0);
  EXPECT_FALSE(logHas("old log text"));
  ASSERT_NE(std::getenv("LOG"), nullptr);
  EXPECT_EQ(std::string(std::getenv("LOG")), dir_.file("job.log"));
}

// Statements that post engine messages: SET LIB with a library that can be
// neither read nor made posts message 153.
TEST_F(ScriptRun, MessagesLoseTheirMarkerAndNumberInTheLog) {
  // The parent folders do not exist, so the library can be neither opened nor created there.
  const std::string bad = dir_.file("no/such/folder/lib");
  ASSERT_EQ(run("LEXHOUND SCRIPT\nSET LIB " + bad + "\n"), -1);
  EXPECT_TRUE(logHas("\r\nUnable to create index library \"" + bad + "\".\r\n")) << log_;
  EXPECT_FALSE(logHas("$E"));
  EXPECT_FALSE(captured_.contains("Unable to create index library"));  // not shown to the caller
}

// The captured handlers are installed before open, which makes them the ones the script saves and
// restores. A question on the script's own thread is answered 1 and logged; the same channel used
// from another thread reaches the captured handlers, which answer 0, and leaves no trace in the
// log.
TEST(ScriptHandlers, OnlyTheScriptsOwnThreadIsAnsweredByTheScript) {
  lxtest::TempDir dir;
  lxtest::CapturedMessages captured;  // answers no
  const std::string path = dir.write("q.lxs", "LEXHOUND SCRIPT\n");
  {
    Script script;
    ASSERT_EQ(script.open(path.c_str()), 0);
    EXPECT_EQ(lx::userChannel().ask("$Q Overwrite the index of this script?"), 1);
    // Starts at a value neither side answers, so a question that was never answered would show. It
    // may be read only after the join.
    int32_t otherAnswer = -5;
    std::thread other([&] {
      otherAnswer = lx::userChannel().ask("$Q Overwrite the index of another job?");
      lx::userChannel().post("$E Another job's error");
    });
    other.join();
    EXPECT_EQ(otherAnswer, 0);
    ASSERT_EQ(script.execute(), 0);
  }
  const std::string log = lxtest::readFile(dir.file("q.log"));
  EXPECT_NE(log.find("Overwrite the index of this script?\r\n    (Answer: Yes)\r\n"), std::string::npos);
  EXPECT_EQ(log.find("another job"), std::string::npos);
  EXPECT_EQ(log.find("Another job's error"), std::string::npos);
  EXPECT_TRUE(captured.contains("Overwrite the index of another job?"));
  EXPECT_TRUE(captured.contains("Another job's error"));
  EXPECT_FALSE(captured.contains("of this script"));
  // The handlers are back once the script is gone.
  EXPECT_EQ(lx::userChannel().ask("$Q After?"), 0);
  EXPECT_TRUE(captured.contains("After?"));
}

// The block is shared by the whole process, so its free space depends on what ran before. The big
// text does not rely on that: 4096 characters and a NUL exceed even an empty block.
TEST(ScriptEnvironmentPool, TextsAreCopiedUntilThePoolIsFull) {
  const char* first = lx::takeEnvironmentText("LXTEST_POOL=1");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "LXTEST_POOL=1");
  const std::string big(lx::kEnvironmentPoolSize, 'x');
  EXPECT_EQ(lx::takeEnvironmentText(big.c_str()), nullptr);
}

}  // namespace
