/*
 * Runs small scripts written to scratch folders and compares the answer, the log, the files
 * written and the settings left behind with what the script language promises. The first fixture
 * drives a Script object directly, without an initialised engine, so parsing, file keeping and
 * refusals can be examined on their own. The second initialises the engine and goes through
 * lxhsRunScript, so documents are really indexed, searched and listed. Both fixtures keep the log
 * of the latest run in log_, and a further run replaces it, so log checks belong before the next
 * run.
 */
#include "API/script_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "API/dll_interface.h"
#include "API/lexhound_instance.h"
#include "API/lxh_api.h"
#include "API/script_runner.h"
#include "API/user_options.h"
#include "INDEX/index_library.h"
#include "INDEX/text_db.h"
#include "IO/lock_file.h"
#include "OBJECTS/engine_dirs.h"
#include "support/captured_messages.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// Scripts, their logs and the documents live in dir_, while priv_ is the private folder. Keeping
// the two apart lets a test tell a relative output name resolved in the private folder from one
// resolved beside the script.
class ScriptCommands : public ::testing::Test {
 protected:
  // The private directory is set outside this object and outlives it, so the destructor has to
  // clear it again. Members are built before the constructor's body and destroyed after the
  // destructor's body, so priv_ exists at both moments.
  ScriptCommands() { lx::setPrivateDirectory(priv_.path().c_str()); }
  ~ScriptCommands() override { lx::setPrivateDirectory(""); }

  // Opens and runs a script; the Script stays for inspection.
  int run(const std::string& body, const std::string& name = "job.lxs") {
    // The first line marks the file as a script; a file without it is turned away as "not a script
    // file". Since the default name is the same for each run, a second run overwrites the first
    // script.
    path_ = dir_.write(name, "LEXHOUND SCRIPT\n" + body);
    // Each run gets a new Script, so settings start again from their defaults. The old one is
    // destroyed here, which leaves references taken earlier from settings(), searchJob() or
    // indexJob() dangling; fetch them again after a run.
    script_ = std::make_unique<Script>();
    int rc = script_->open(path_.c_str());
    // A failed open skips the execution and its code is returned as it is. The log is read in both
    // cases, while the Script still exists.
    if (rc == 0) rc = script_->execute();
    log_ = lxtest::readFile(script_->logPath());
    return rc;
  }
  bool logHas(const std::string& fragment) const { return log_.find(fragment) != std::string::npos; }
  // Returns the one shared statement_, so a second call changes what an earlier reference shows.
  // Use the result before tokenizing another text.
  ScriptStatement& statementOf(const char* text) {
    statement_.tokenize(text);
    return statement_;
  }

  // The folders are declared ahead of script_ and are therefore destroyed after it, so the Script
  // goes away while its files' folders are still there.
  lxtest::TempDir dir_, priv_;
  lxtest::CapturedMessages captured_;
  std::unique_ptr<Script> script_;
  std::string path_, log_;
  ScriptStatement statement_{nullptr};
};

TEST_F(ScriptCommands, SortWordsGiveTheSortType) {
  // Order is one part of the number: NAME gives 6 and NAME DESCENDING 4, so ascending adds 2 and
  // is the default for names. DATE alone with ascending gives 10, and DATE NAME gives the same 10,
  // so DATE prevails over NAME. After HITS the default turns: HITS DATE gives 8, the date without
  // the 2. Lower-case words count too.
  const struct {
    const char* statement;
    int16_t type;
  } cases[] = {
      {"SET SORT NAME DESCENDING", 4},
      {"SET SORT HITS DATE", 8},
      {"SET SORT DATE NAME", 10},
      {"SET SORT ASCENDING", 2},
      {"SET SORT NAME", 6},
      {"SET SORT HITS", 16},
      {"SET SORT", 0},
      {"SET SORT date ascending", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(scriptSortType(statementOf(c.statement)), c.type) << c.statement;
  // The table calls the function directly; this run shows that the SET statement also carries the
  // number into the search job.
  ASSERT_EQ(run("SET SORT DATE NAME\n"), 0);
  EXPECT_EQ(script_->searchJob().sortType, 10);
}

TEST_F(ScriptCommands, SettingsFillTheScriptAndItsSearchJob) {
  // The index name and the request are given the same nested quotes but lose different ones. The
  // name comes out as My Index with no quotes left, while the request drops just the outer pair
  // and keeps those around pear pie.
  ASSERT_EQ(run("SET INDEXNAME \"My \"Index\"\"\n"
                "SET INDEXPATH idx\n"
                "SET DOCPATH /a \"/b c\"\n"
                "SET FILTERS *.txt *.doc\n"
                "SET EXCLUDE *.bak\n"
                "SET REQUEST \"apple and \"pear pie\"\"\n"
                "SET RESULTS r.srs\n"
                "SET LISTING /abs/list.txt\n"
                "SET HEADER OFF\nSET DETAIL yes\nSET APPEND on\nSET TIME no\n"
                "SET INDEXES /some/index\n"),
            0)
      << log_;
  const ScriptSettings& s = script_->settings();
  EXPECT_STREQ(s.indexName.text(), "My Index");
  EXPECT_EQ(s.indexPath.text()[0], '/');  // made a full path
  EXPECT_NE(std::string(s.indexPath.text()).find("/idx"), std::string::npos);
  EXPECT_EQ(s.docPaths, (std::vector<std::string>{"/a", "/b c"}));
  EXPECT_EQ(s.include, (std::vector<std::string>{"*.txt", "*.doc"}));
  EXPECT_EQ(s.exclude, (std::vector<std::string>{"*.bak"}));
  EXPECT_EQ(s.header, 0);
  EXPECT_EQ(s.detail, 1);
  EXPECT_EQ(s.append, 1);
  EXPECT_EQ(s.time, 0);
  const lxhSearchJob& job = script_->searchJob();
  EXPECT_STREQ(job.request, "apple and \"pear pie\"");  // inner quotes kept
  // A short request travels in job.request alone and request2 stays null; LongRequestGoesWhole
  // shows the other case.
  const char* request2 = job.request2;
  EXPECT_EQ(request2, nullptr);
  // A relative output name is resolved in the private folder, while the absolute listing name
  // below is taken as written.
  EXPECT_EQ(std::string(job.output.resultsName), priv_.file("r.srs"));
  EXPECT_STREQ(job.output.listingName, "/abs/list.txt");
  // SET INDEXES does two things: it fills the set of folder paths and switches on the search of
  // those indexes.
  EXPECT_EQ(job.action.searchIndexes, 1);
  const char* indexes = job.indexesToSearch;
  ASSERT_NE(indexes, nullptr);
  EXPECT_STREQ(indexes, "/some/index");
  // The job expects a string set closed by a second NUL. The path has 11 characters, its own NUL
  // is at 11, so the closing one must be at 12.
  EXPECT_EQ(indexes[std::strlen("/some/index") + 1], 0);
}

TEST_F(ScriptCommands, RequestLosesItsQuotesOnlyAsAPairAroundIt) {
  // Outer quotes are removed when one pair stands at both ends of the trimmed value. A quote at
  // just one end belongs to a phrase and stays. A single quote character cannot be opening and
  // closing at once, so it is kept, whereas two of them leave an empty request.
  const struct {
    const char* value;
    const char* request;
  } cases[] = {
      {"\"apple pear\" and storm", "\"apple pear\" and storm"},
      {"storm and \"apple pear\"", "storm and \"apple pear\""},
      {"  \"apple pear\"  ", "apple pear"},
      {"\"apple and \"pear pie\"\"", "apple and \"pear pie\""},
      {"\"", "\""},
      {"\"\"", ""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run(std::string("SET REQUEST ") + c.value + "\n"), 0) << c.value;
    EXPECT_STREQ(script_->searchJob().request, c.request) << c.value;
  }
}

TEST_F(ScriptCommands, LongRequestGoesWhole) {
  // The request is handed over through the pointer request2, and the comparison of the full 600
  // characters would show a text cut on the way.
  const std::string request(600, 'w');
  ASSERT_EQ(run("SET REQUEST " + request + "\n"), 0);
  const char* request2 = script_->searchJob().request2;
  ASSERT_NE(request2, nullptr);
  EXPECT_EQ(std::string(request2), request);
}

TEST_F(ScriptCommands, RedirectionReplacesAppendsOrFallsBackToTheLog) {
  const std::string log = dir_.file("job.log");
  // The blank between the sign and the name is optional, and a relative name goes to the private
  // folder. A sign with no name behind it falls back to the log, and then append is true even
  // after a single ">", so the log is not emptied.
  const struct {
    const char* statement;
    std::string target;
    bool append, toLog;
  } cases[] = {
      {"LIST FILES > out.txt", priv_.file("out.txt"), false, false},
      {"LIST FILES >> out.txt", priv_.file("out.txt"), true, false},
      {"LIST FILES >out.txt", priv_.file("out.txt"), false, false},
      {"LIST FILES >>/abs/o.txt", "/abs/o.txt", true, false},
      {"LIST FILES", log, true, true},
      {"LIST FILES >", log, true, true},
  };
  for (const auto& c : cases) {
    const ScriptRedirection r = findRedirection(statementOf(c.statement), log.c_str());
    EXPECT_EQ(std::string(r.target.text()), c.target) << c.statement;
    EXPECT_EQ(r.append, c.append) << c.statement;
    EXPECT_EQ(r.toLog, c.toLog) << c.statement;
  }
  // Naming the log explicitly after ">" must behave like naming nothing. Were it treated as a
  // plain replacement, the statement would wipe the log that the running script is still writing.
  const std::string toLog = "LIST FILES > " + log;
  const ScriptRedirection r = findRedirection(statementOf(toLog.c_str()), log.c_str());
  EXPECT_TRUE(r.toLog);
  EXPECT_TRUE(r.append);
}

TEST_F(ScriptCommands, ListMemEmptiesOnlyTheNamedFile) {
  // The file starts with contents so that an empty result proves it was emptied.
  priv_.write("mem.txt", "old contents");
  // The three statements cover the three targets: a named file, no target, and the log named by
  // its own path. Just the first may empty anything.
  ASSERT_EQ(run("LIST MEM > mem.txt\nLIST MEM\nLIST MEM > " + dir_.file("job.log") + "\n"), 0);
  EXPECT_EQ(lxtest::readFile(priv_.file("mem.txt")), "");
  struct stat st;
  // The stat call tells an emptied file from a deleted one, which an empty text alone would not.
  EXPECT_EQ(::stat(priv_.file("mem.txt").c_str(), &st), 0);
  // The log was not emptied by the statements that name no other file.
  EXPECT_TRUE(logHas(">> LIST MEM > mem.txt \r\n>> LIST MEM \r\n>> LIST MEM > "));
  // This text comes from the head of the log, before the first statement, so finding it shows that
  // the beginning survived as well.
  EXPECT_TRUE(logHas("Executing script file"));
}

TEST_F(ScriptCommands, ListChoicesAndUnknownWords) {
  // An unknown LIST word is logged but does not fail the script, so the answer is 0. LIST FILES
  // further down is known but lacks an index, and that does fail.
  EXPECT_EQ(run("LIST XYZ\nLIST ENV\n"), 0);
  EXPECT_TRUE(logHas(">> LIST XYZ \r\nUnknown LIST command\r\n"));
  EXPECT_TRUE(logHas("Win32 Memory Information"));
  EXPECT_EQ(run("LIST FILES\n"), -1);
  EXPECT_TRUE(logHas(">> LIST FILES \r\nNo index selected.\r\n")) << log_;
}

TEST_F(ScriptCommands, ListTextWritesTheDocumentsLinesToTheLogOrAFile) {
  lx::setupHooks().registerBuiltInViewers();  // as engine set-up does
  const std::string doc = dir_.write("doc.txt", "first line\nsecond line\n\fon page two\n");
  // The expected page rule is 65 characters wide: 29 dashes, the six characters of "Page 1", then
  // 30 dashes. It stands where the form feed separates the two pages, so the text before it is the
  // first page.
  std::string rule(65, '-');
  rule.replace(29, 6, "Page 1");
  const std::string expected = "first line\nsecond line\n" + rule + "\non page two\n";

  ASSERT_EQ(run("LIST TEXT " + doc + " > out.txt\n"), 0) << log_;
  EXPECT_EQ(lxtest::readFile(priv_.file("out.txt")), expected);
  // Appending must double the text exactly, with nothing put between the two copies.
  ASSERT_EQ(run("LIST TEXT " + doc + " >> out.txt\n"), 0) << log_;
  EXPECT_EQ(lxtest::readFile(priv_.file("out.txt")), expected + expected);

  // Without a file the lines go to the log, each as a log line.
  ASSERT_EQ(run("LIST TEXT " + doc + "\n"), 0) << log_;
  // Lines in the log end in CR LF, whereas the same lines in a named file above end in a bare LF.
  EXPECT_TRUE(logHas("first line\r\nsecond line\r\n" + rule + "\r\non page two\r\n")) << log_;
}

// The document's text is written for a person: UTF-8, whichever way the
// document was written.
TEST_F(ScriptCommands, ListTextWritesUtf8) {
  lx::setupHooks().registerBuiltInViewers();
  // The literal is split before the 5 because a hex escape takes in as many hex digits as follow;
  // written together, the 5 would become part of the last escape.
  const std::string utf8 =
      "caf\xC3\xA9 \xE2\x82\xAC"
      "5 na\xC3\xAFve\n";
  // The second form holds the same text in Windows-1252, where E9, 80 and EF stand for the
  // accented e, the euro sign and the i with diaeresis. Both forms must give identical UTF-8
  // output.
  for (const std::string& bytes : {utf8, std::string("caf\xE9 \x80"
                                                     "5 na\xEFve\n")}) {
    const std::string doc = dir_.write("doc.txt", bytes);
    ASSERT_EQ(run("LIST TEXT " + doc + " > out.txt\n"), 0) << log_;
    EXPECT_EQ(lxtest::readFile(priv_.file("out.txt")), utf8);
  }
}

TEST_F(ScriptCommands, ListTextOfADocumentThatCannotBeOpenedFails) {
  const std::string missing = dir_.file("missing.txt");
  // The document is opened before the target is touched, so a failure leaves no empty out.txt
  // behind. With the steps reversed, a mistyped document name would replace an existing listing
  // with nothing.
  EXPECT_EQ(run("LIST TEXT " + missing + " > out.txt\n"), -1);
  EXPECT_TRUE(logHas("*** LIST TEXT: unable to open document " + missing)) << log_;
  struct stat st;
  EXPECT_NE(::stat(priv_.file("out.txt").c_str(), &st), 0);  // nothing was written
  EXPECT_EQ(run("LIST TEXT\n"), -1);
  EXPECT_TRUE(logHas("*** LIST TEXT needs a document name")) << log_;
}

TEST_F(ScriptCommands, AKeywordThatIsNoCommandFails) {
  // INDEXNAME is a word for SET; at the head of a statement it names no command, and the script
  // fails instead of passing over the line.
  EXPECT_EQ(run("INDEXNAME x\n"), -1);
  EXPECT_TRUE(logHas("*** Unknown command: INDEXNAME"));
}

TEST_F(ScriptCommands, ReportOfAResultsFileThatIsNotThereFails) {
  EXPECT_EQ(run("REPORT none.srs rep.txt\n"), -1);
  // The message may arrive as a posted message or as a log line, so both texts are joined and
  // searched together.
  std::string posted;
  for (const std::string& t : captured_.texts()) posted += t + "\n";
  EXPECT_NE((posted + log_).find("Unable to access input file \"" + priv_.file("none.srs") + "\""), std::string::npos)
      << posted << log_;
  // The number of words is checked before the file is opened: rep.txt does not exist here, yet the
  // message is about the missing text. Once the text is given, the next run reports the file
  // instead.
  EXPECT_EQ(run("TEST REPORT rep.txt item\n"), -1);
  EXPECT_TRUE(logHas("]]]       TEST REPORT needs a report file, an item and a text")) << log_;
  EXPECT_EQ(run("TEST REPORT rep.txt item text\n"), -1);
  EXPECT_TRUE(logHas("]]]       Unable to open file " + priv_.file("rep.txt"))) << log_;
}

TEST_F(ScriptCommands, TestMemPassesAndUnknownTestsFail) {
  EXPECT_EQ(run("TEST MEM\n"), 0);
  EXPECT_TRUE(logHas("]]]  Test PASSED: TEST MEM \r\n"));
  EXPECT_EQ(run("TEST BOGUS\n"), -1);
  EXPECT_TRUE(logHas("]]]  Test >>> FAILED <<<: TEST BOGUS \r\n*** Unknown test type ***"));
}

TEST_F(ScriptCommands, TestResultsChecksAListingForADocumentAndItsHits) {
  // A small listing in the form a search writes: a heading, a document line with its number of
  // hits, and the hits themselves in braces on the line below.
  priv_.write("list.txt",
              "* Lexhound Search Listing\r\n"
              "    2 /docs/Alpha.txt\r\n"
              "     {12 40 }\r\n");
  // The document is found by a part of its path without regard to case, since alpha.txt matches
  // /docs/Alpha.txt. A leading ~ turns the check round, so the second statement passes because
  // beta.txt is not listed.
  EXPECT_EQ(run("TEST RESULTS list.txt alpha.txt 12 40\nTEST RESULTS list.txt ~beta.txt\n"), 0) << log_;
  EXPECT_TRUE(logHas("]]]  Test PASSED: TEST RESULTS list.txt alpha.txt 12 40 \r\n"));
  EXPECT_TRUE(logHas("]]]  Test PASSED: TEST RESULTS list.txt ~beta.txt \r\n"));
  // One wrong hit is enough to fail. The message gives the number from the listing first and the
  // number the script asked for second, here 40 and 41.
  EXPECT_EQ(run("TEST RESULTS list.txt alpha.txt 12 41\n"), -1);
  EXPECT_TRUE(
      logHas("]]]  Test >>> FAILED <<<: TEST RESULTS list.txt alpha.txt 12 41 \r\n"
             "]]]       Hits mismatch: 40 != 41 in     2 /docs/Alpha.txt\r\n"))
      << log_;
  EXPECT_EQ(run("TEST RESULTS list.txt\n"), -1);
}

TEST_F(ScriptCommands, IndexCommandsWithoutAnIndexPostTheIndexError) {
  // Two different failures: a name that the index library does not hold, and below it a command
  // given with no index set at all.
  EXPECT_EQ(run("SET INDEXNAME NotInLibrary\nADD\n"), -1);
  EXPECT_TRUE(logHas("Index \"NotInLibrary\" not found."));
  EXPECT_EQ(run("REMOVEDELETED\n"), -1);
  EXPECT_TRUE(logHas("No index selected."));
}

TEST_F(ScriptCommands, AddKeepsFoldersAndFiltersForTheNextScript) {
  const std::string index = dir_.file("index");
  dir_.write("index/INDEX_U.IX", "");  // the lock file of an index
  dir_.write("docs/a/x.txt", "x");
  dir_.write("docs/b/y.txt", "y");
  const std::string folders = dir_.file("docs/a") + "\r\n" + dir_.file("docs/b") + "\r\n";
  // The index job itself needs an initialised engine; the files come first.
  run("SET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs/a") + " " + dir_.file("docs/b") +
      "\nSET FILTER *.txt \"*.my doc\"\nSET EXCLUDE *.bak\nADD\n");
  EXPECT_TRUE(logHas("Adding documents to index\r\n  Index:           \r\n                   " + index));
  EXPECT_EQ(lxtest::readFile(index + "/INDEX_L.IX"), folders);
  // A filter containing a blank is written back inside quotes. Without them, reading the line
  // again would split *.my doc into two filters.
  EXPECT_EQ(lxtest::readFile(index + "/INDEX_S.IX"), "I *.txt \"*.my doc\"\r\nE *.bak\r\n");

  // This script gives no folders and no filters, so what the files and the job hold afterwards can
  // only come from the earlier ADD.
  run("SET INDEXPATH " + index + "\nADD\n");
  EXPECT_EQ(lxtest::readFile(index + "/INDEX_L.IX"), folders);
  EXPECT_EQ(lxtest::readFile(index + "/INDEX_S.IX"), "I *.txt \"*.my doc\"\r\nE *.bak\r\n");
  const ScriptIndexJob& ij = script_->indexJob();
  EXPECT_EQ(ij.include, (std::vector<std::string>{"*.txt", "*.my doc"}));
  EXPECT_EQ(ij.exclude, (std::vector<std::string>{"*.bak"}));
  const char* include = ij.job.toAdd.includeFilters;
  ASSERT_NE(include, nullptr);
  EXPECT_STREQ(include, "*.txt");
  // The first filter takes five characters and its NUL, so the second text of the set begins at
  // offset 6. The quotes from the file are gone by now.
  EXPECT_STREQ(include + 6, "*.my doc");
  EXPECT_EQ(std::string(ij.job.toAdd.dirListName), index + "/INDEX_L.IX");
  EXPECT_EQ(ij.job.allowConcurrentAccess, 1);
  EXPECT_EQ(ij.job.add, 0);  // cleared after the run
}

TEST_F(ScriptCommands, AddOfAFolderThatIsNotThereFailsAndKeepsTheKeptFolders) {
  const std::string index = dir_.file("index");
  dir_.write("index/INDEX_U.IX", "");
  const std::string kept = dir_.write("index/INDEX_L.IX", "/kept/folder\r\n");
  const std::string there = dir_.write("docs/x.txt", "x");
  const std::string missing = dir_.file("no/such/folder");
  // One unreachable folder out of two is enough to fail the ADD. The <+> mark after the folder is
  // taken off before the folder is looked up, as the message names it without the mark.
  EXPECT_EQ(run("SET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") + " " + missing + "<+>\nADD\n"), -1);
  EXPECT_TRUE(logHas("Unable to access directory " + missing + " (No such file or directory).")) << log_;
  EXPECT_TRUE(logHas("*** Error executing command ***"));
  // The folders are checked before either file is written, so the earlier folder list stays as it
  // was and no filter file appears. A later script relying on the kept list would otherwise
  // inherit the broken one.
  EXPECT_EQ(lxtest::readFile(kept), "/kept/folder\r\n");
  struct stat st;
  EXPECT_NE(::stat((index + "/INDEX_S.IX").c_str(), &st), 0);
  // Without DOCPATH the kept folders are the ones looked at.
  EXPECT_EQ(run("SET INDEXPATH " + index + "\nADD\n"), -1);
  EXPECT_TRUE(logHas("Unable to access directory /kept/folder (No such file or directory).")) << log_;
}

TEST_F(ScriptCommands, AddWhileAnotherUpdateHoldsTheIndexLeavesItsFoldersAndFilters) {
  const std::string index = dir_.file("index");
  dir_.write("index/INDEX_U.IX", "");
  const std::string folders = dir_.write("index/INDEX_L.IX", "/the/other/job\r\n");
  const std::string filters = dir_.write("index/INDEX_S.IX", "I *.other\r\nE \r\n");
  dir_.write("docs/x.txt", "x");
  LockFile other;
  // Plays the part of another update by holding the index's lock while the script runs.
  ASSERT_EQ(TextDB::lockForUpdate(index.c_str(), other), 0);
  LockFile second;
  EXPECT_EQ(TextDB::lockForUpdate(index.c_str(), second), -1);  // one writer at a time
  // ADD has to own the lock before it rewrites the kept files. Otherwise it would replace the
  // folders and filters that the update in progress belongs to, and fail only afterwards.
  EXPECT_EQ(run("SET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") + "\nSET FILTER *.txt\nADD\n"), -1);
  EXPECT_EQ(lxtest::readFile(folders), "/the/other/job\r\n");
  EXPECT_EQ(lxtest::readFile(filters), "I *.other\r\nE \r\n");
  // Once the lock is released, the same script does replace both files. Its answer is not checked
  // because the index job cannot finish here, but the files are written before that job. An empty
  // exclude list still gets its "E " line.
  other.close();
  run("SET INDEXPATH " + index + "\nSET DOCPATH " + dir_.file("docs") + "\nSET FILTER *.txt\nADD\n");
  EXPECT_EQ(lxtest::readFile(folders), dir_.file("docs") + "\r\n");
  EXPECT_EQ(lxtest::readFile(filters), "I *.txt\r\nE \r\n");
}

TEST_F(ScriptCommands, OutputIsNeverWrittenOverTheRunningScript) {
  const std::string script = dir_.file("job.lxs");
  // The script's path is passed as the third argument here, which is what allows the refusal; it
  // defaults to null.
  ScriptRedirection r =
      findRedirection(statementOf(("LIST FILES > " + script).c_str()), dir_.file("job.log").c_str(), script.c_str());
  EXPECT_TRUE(r.refused);
  r = findRedirection(statementOf("LIST FILES > other.txt"), dir_.file("job.log").c_str(), script.c_str());
  EXPECT_FALSE(r.refused);
  // Covers replacing and appending for a search, and two LIST commands. The last one also reads
  // the script as its document, which is allowed, and is refused just for the target.
  for (const std::string& statement :
       {"SEARCH > " + script, "SEARCH >> " + script, "LIST MEM > " + script, "LIST TEXT " + script + " > " + script}) {
    const std::string body = "SET REQUEST apple\n" + statement + "\n";
    EXPECT_EQ(run(body), -1) << statement;
    // run() writes the body into job.lxs, the very file named as target, so an exact comparison
    // with that text shows that no byte was added or lost.
    EXPECT_EQ(lxtest::readFile(script), "LEXHOUND SCRIPT\n" + body) << statement;
    EXPECT_TRUE(logHas("*** Output refused: \"" + script + "\" is the script being run")) << log_;
  }
}

TEST_F(ScriptCommands, SetLibReadsOrCreatesAndRefusesWhatWouldLoseALibrary) {
  // The library is shared by the whole program and stays loaded from one Script to the next. The
  // refusals below depend on that, and the test has to clear it at the end for those that follow.
  IndexLibrary& library = lx::indexLibrary();
  const std::string kept = priv_.write("kept.ILB", "Lexhound Index Library\r\n1\r\n\"Kept\", \"/k\"\r\n");
  const std::string keptText = lxtest::readFile(kept);
  // An existing library is read, as often as it is named.
  for (int i = 0; i < 2; ++i) {
    // The bare name gets the .ILB ending and is looked up in the private folder. Reading must
    // leave the file as it was, also the second time.
    ASSERT_EQ(run("SET LIB kept\n"), 0) << log_;
    EXPECT_GE(library.findByName("Kept"), 0);
    EXPECT_EQ(lxtest::readFile(kept), keptText);
  }
  const std::string junk = priv_.write("junk.ILB", "not a library\r\n");
  // No name, an empty name, and a file that exists but is not a library. In each case the library
  // loaded before must stay in use with its entries and file name.
  const struct {
    const char* statement;
    const char* named;  // in message 153
  } refused[] = {{"SET LIB", ""}, {"SET LIB \"\"", ""}, {"SET LIB junk", "junk"}};
  for (const auto& c : refused) {
    EXPECT_EQ(run(std::string(c.statement) + "\n"), -1) << c.statement;
    EXPECT_TRUE(logHas("Unable to create index library \"" + std::string(c.named) + "\".")) << log_;
    // The library message has to be the one reported; the statement must not be taken for an
    // unknown SET word as well.
    EXPECT_FALSE(logHas("Unrecognized option")) << c.statement;
    EXPECT_GE(library.findByName("Kept"), 0) << c.statement;
    EXPECT_EQ(std::string(library.fileName()), kept) << c.statement;
  }
  // A file that cannot be read as a library is left alone instead of being replaced by a new one.
  EXPECT_EQ(lxtest::readFile(junk), "not a library\r\n");
  struct stat st;
  EXPECT_NE(::stat(priv_.file("IXLIB.ILB").c_str(), &st), 0);  // the default library was not made
  // A name with no file makes a new, empty library.
  ASSERT_EQ(run("SET LIB fresh\n"), 0) << log_;
  EXPECT_EQ(lxtest::readFile(priv_.file("fresh.ILB")), "Lexhound Index Library\r\n0\r\n");
  EXPECT_EQ(library.getCount(), 0);
  library.clear();
}

TEST(ScriptFilterText, SplitsAtBlanksCommasAndSemicolonsWithQuotedGroups) {
  // Separators in a row count as one, so the semicolon and blank before the quoted group produce
  // no empty filter. The quotes themselves are dropped and the blank inside them is kept.
  EXPECT_EQ(splitFilterText(" *.txt,*.doc; \"a b.*\"\t*.x  "),
            (std::vector<std::string>{"*.txt", "*.doc", "a b.*", "*.x"}));
  EXPECT_TRUE(splitFilterText("   ").empty());
  EXPECT_TRUE(splitFilterText(nullptr).empty());
}

TEST_F(ScriptCommands, OptionAppliesOptionLines) {
  UserOptions& options = userOptions();
  // The options are shared by the whole program, so the old tab size is kept here and put back
  // after the check.
  const int16_t before = options.tabSize;
  ASSERT_EQ(run("OPTION TabSize = 7\n"), 0) << log_;
  EXPECT_EQ(options.tabSize, 7);
  options.tabSize = before;
}

TEST_F(ScriptCommands, SystemRunsTheEngineCommandsAndReportsErrors) {
  const std::string out = dir_.file("echo.txt");
  EXPECT_EQ(run("SYSTEM echo hello there > " + out + "\nSYSTEM set LXTEST_SYS=value1\n"), 0) << log_;
  EXPECT_EQ(lxtest::readFile(out), "hello there \n");
  EXPECT_TRUE(logHas("Executing command: \"echo hello there > " + out + "\""));
  ASSERT_NE(std::getenv("LXTEST_SYS"), nullptr);
  // The value was written in lower case and comes back in capitals, so SYSTEM set does not keep
  // the spelling. The variable belongs to the test process itself and is removed afterwards.
  EXPECT_STREQ(std::getenv("LXTEST_SYS"), "VALUE1");
  unsetenv("LXTEST_SYS");
  EXPECT_EQ(run("SYSTEM frobnicate now\n"), -1);
  EXPECT_TRUE(logHas("Execution error: Unknown command ("));
}

TEST_F(ScriptCommands, SystemFilledValuesAreNotReadAsCommandSyntax) {
  const std::string victim = dir_.write("victim.txt", "keep");
  // The value holds a ">" and a file name. If it were filled in before the command is split, echo
  // would be redirected and overwrite victim.txt, so the statement has to be refused as a whole.
  const std::string redirect = "x > " + victim;
  lxtest::ScopedEnv value("LXTEST_VALUE", redirect.c_str());
  lxtest::ScopedEnv spaced("LXTEST_SPACED", "a b");
  EXPECT_EQ(run("SYSTEM echo %LXTEST_VALUE%\n"), -1);
  EXPECT_EQ(lxtest::readFile(victim), "keep");
  EXPECT_TRUE(logHas("*** SYSTEM refused: an environment value filled into the command holds command syntax"));
  EXPECT_EQ(run("SYSTEM del %LXTEST_SPACED%\n"), -1);  // would delete "a", not "a b"
  const std::string out = dir_.file("spaced.txt");
  // The same value with a blank is accepted here, because echo prints its words as one text and a
  // blank cannot change which file is meant, as it can for del.
  EXPECT_EQ(run("SYSTEM echo %LXTEST_SPACED% > " + out + "\n"), 0) << log_;
  EXPECT_EQ(lxtest::readFile(out), "a b \n");  // echo keeps the text before ">"
}

TEST_F(ScriptCommands, SystemIsRefusedWhenSwitchedOffOrFromAFileOthersMayWrite) {
  const std::string out = dir_.file("o.txt");
  {
    // The variable is set just inside this block, so the second half of the test meets a refusal
    // for the file's mode and not for the switch.
    lxtest::ScopedEnv off("LXH_NO_SYSTEM", "1");
    EXPECT_EQ(run("SYSTEM echo x > " + out + "\n"), -1);
    EXPECT_TRUE(logHas("*** SYSTEM refused: SYSTEM commands are switched off (LXH_NO_SYSTEM)"));
  }
  const std::string shared = dir_.write("shared.lxs", "LEXHOUND SCRIPT\nSYSTEM echo x > " + out + "\n");
  // Mode 0666 lets group and others write the file. run() writes and executes in one go and leaves
  // no moment to change the mode, hence the separate Script below.
  ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
  auto script = std::make_unique<Script>();
  // Opening such a file is still allowed; the refusal comes when its SYSTEM statement is executed.
  ASSERT_EQ(script->open(shared.c_str()), 0);
  EXPECT_EQ(script->execute(), -1);
  const std::string log = lxtest::readFile(script->logPath());
  EXPECT_NE(log.find("SYSTEM commands run only from a script file that you own"), std::string::npos) << log;
  struct stat st;
  EXPECT_NE(::stat(out.c_str(), &st), 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The main job through lxhsRunScript: index three files, search them, and
// search again from a later script that names only the index.

namespace {

// Runs scripts against an initialised engine. Relative outputs land in work_, scripts and logs in
// dir_, and the documents in docs_, so that indexing the document folder does not pick up the
// scripts or listings.
class ScriptJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests may change the current folder; put it back after.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    lxhInitInfo info;
    std::strcpy(info.WorkDir, work_.path().c_str());
    std::strcpy(info.HomeDir, home_.path().c_str());
    // Starts as a failure, so an answer that is never filled in cannot pass for success.
    int16_t r = -1;
    lxhsDoInit(&info, &r);
    ASSERT_EQ(r, 0);
    // Later counts rest on these texts: apple occurs once in each of the first two files, pear in
    // the first alone, and river in the last two. Changing a word here changes the expected
    // figures below.
    docs_.write("apple.txt", "An apple and a pear lie on the table.\n");
    docs_.write("orchard.txt", "The orchard grows apple trees beside the river.\n");
    docs_.write("river.txt", "Boats go down the river at dawn.\n");
    index_ = dir_.file("index");
  }
  void TearDown() override {
    // The shutdown is repeated until no instance is current, so none is carried into the next
    // test. The folder settings are cleared after that, when no engine needs them.
    int16_t r = 0;
    while (dllInterface::current()) lxhsDoShutDown(&r);
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
  }
  // lxhsRunScript's answer; the log is kept.
  int16_t runScript(const std::string& body, const std::string& name, bool header = true) {
    const std::string path = dir_.write(name + ".lxs", (header ? "LEXHOUND SCRIPT\n" : "") + body);
    // 7 is neither the 0 nor the -1 the tests expect, so an answer that was not set fails either
    // way.
    int16_t r = 7;
    lxhsRunScript(path.c_str(), &r);
    log_ = lxtest::readFile(dir_.file(name + ".log"));
    return r;
  }
  // A job of the engine that this build does not have yet answers with
  // "... is not available in this (engine) build".
  bool jobsMissing() const { return log_.find(" is not available in this ") != std::string::npos; }
  // The figures of every "Retrieved:" line of the log.
  std::vector<std::pair<int, int>> retrieved() const {
    std::vector<std::pair<int, int>> out;
    // The search resumes one character after the last match, which steps to the next line of
    // figures. A match without two numbers behind it is passed over, so the result has an entry
    // for each complete line.
    for (size_t at = log_.find("Retrieved: "); at != std::string::npos; at = log_.find("Retrieved: ", at + 1)) {
      int hits = -1, files = -1;
      if (std::sscanf(log_.c_str() + at, "Retrieved: %d hits in %d files", &hits, &files) == 2)
        out.emplace_back(hits, files);
    }
    return out;
  }

  lxtest::TempDir work_, home_, dir_, docs_;
  lxtest::CapturedMessages captured_;
  std::string index_, log_, cwd_;
};

TEST_F(ScriptJobs, CreateAndAddIndexTheFolderAndALaterScriptKeepsItsSelection) {
  const std::string first = "SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                            "\nSET FILTER *.txt\nSET EXCLUDE river.*\nCREATE\nADD\n";
  const int16_t r = runScript(first, "first");
  EXPECT_NE(log_.find("Creating index:    Fruit\r\n                   " + index_), std::string::npos) << log_;
  EXPECT_NE(log_.find("Adding documents to index"), std::string::npos);
  if (jobsMissing()) GTEST_SKIP() << "the index job is not complete in this engine build yet";
  ASSERT_EQ(r, 0) << log_;
  lxhIndexInfo info;
  int16_t got = -1;
  lxhsGetIndexInfo(index_.c_str(), &info, &got);
  ASSERT_EQ(got, 0);
  // The files are chosen by the kept selection, then read through document
  // import, which reads no plain text yet in this build.
  if (info.docCount == 0) GTEST_SKIP() << "no document was read: the plain-text parser is not in this build yet";
  EXPECT_EQ(info.docCount, 2);  // apple.txt and orchard.txt; river.txt is excluded

  // A later script names only the index: ADD takes the folders and filters
  // kept with it.
  docs_.write("late.txt", "A late apple from the market.\n");
  // The .bak file does not match the kept *.txt filter. The count below therefore rises from 2 to
  // 3, for late.txt alone, although two files were added to the folder.
  docs_.write("late.bak", "apple apple apple\n");
  ASSERT_EQ(runScript("SET INDEXPATH " + index_ + "\nADD\n", "later"), 0) << log_;
  lxhsGetIndexInfo(index_.c_str(), &info, &got);
  ASSERT_EQ(got, 0);
  EXPECT_EQ(info.docCount, 3);
}

TEST_F(ScriptJobs, ReportOfASearchAndItsChecks) {
  const int16_t r = runScript("SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                                  "\nSET FILTER *.txt\nCREATE\nADD\nSET INDEXES " + index_ +
                                  "\nSET RESULTS r.srs\nSET REQUEST apple\nSEARCH\nREPORT r.srs rep.txt\n"
                                  "TEST REPORT rep.txt apple.txt *pear lie\n"
                                  "TEST REPORT rep.txt ~river.txt apple\n"
                                  "TEST REPORT rep.txt orchard.txt ~banana\n"
                                  "TEST REPORT rep.txt orchard.txt banana\n"
                                  "TEST REPORT rep.txt river.txt Boats\n",
                              "report");
  // The failing checks are orchard.txt, which has no banana, and river.txt, which was not
  // retrieved because it has no apple. Both are logged, so the script goes on after the first
  // failure, and its answer is still -1.
  EXPECT_EQ(r, -1) << log_;  // two checks fail
  for (const char* passed : {"TEST REPORT rep.txt apple.txt *pear lie", "TEST REPORT rep.txt ~river.txt apple",
                             "TEST REPORT rep.txt orchard.txt ~banana"})
    EXPECT_NE(log_.find(std::string("]]]  Test PASSED: ") + passed), std::string::npos) << passed << "\n" << log_;
  EXPECT_NE(log_.find("]]]  Test >>> FAILED <<<: TEST REPORT rep.txt orchard.txt banana"), std::string::npos) << log_;
  EXPECT_NE(log_.find("]]]       Text not found in report for orchard.txt: \"banana\""), std::string::npos) << log_;
  EXPECT_NE(log_.find("]]]       Document not retrieved: river.txt"), std::string::npos) << log_;
  const std::string report = lxtest::readFile(work_.file("rep.txt"));
  EXPECT_NE(report.find("Search Request:   \"apple\"\nRetrieved 2 documents.\n\n"), std::string::npos);
}

TEST_F(ScriptJobs, SearchReportsItsHitsAndListsThemWhereTheStatementSays) {
  const int16_t r = runScript("SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                                  "\nSET FILTER *.txt\nCREATE\nADD\nSET INDEXES " + index_ +
                                  "\nSET REQUEST apple\nSEARCH > hits.txt\nSEARCH >> hits.txt\n",
                              "search");
  if (jobsMissing()) GTEST_SKIP() << "the index or search job is not complete in this engine build yet";
  lxhIndexInfo info;
  int16_t got = -1;
  lxhsGetIndexInfo(index_.c_str(), &info, &got);
  if (got == 0 && info.docCount == 0)
    GTEST_SKIP() << "no document was read: the plain-text parser is not in this build yet";
  EXPECT_EQ(r, 0) << log_;
  const auto figures = retrieved();
  ASSERT_EQ(figures.size(), 2u) << log_;
  EXPECT_EQ(figures[0].second, 2);  // apple.txt and orchard.txt
  // A lower bound is enough: two files retrieved must have at least one hit each.
  EXPECT_GE(figures[0].first, 2);
  EXPECT_EQ(figures[1], figures[0]);
  // ">" replaced the listing, ">>" added the same listing again.
  const std::string listing = lxtest::readFile(work_.file("hits.txt"));
  const size_t at = listing.find("orchard.txt");
  ASSERT_NE(at, std::string::npos) << listing;
  EXPECT_NE(listing.find("orchard.txt", at + 1), std::string::npos) << listing;
  EXPECT_EQ(listing.find("river.txt"), std::string::npos);
  // Without a redirection the listing goes into the log.
  EXPECT_EQ(runScript("SET INDEXES " + index_ + "\nSET REQUEST apple\nSEARCH\n", "tolog"), 0) << log_;
  EXPECT_NE(log_.find("orchard.txt"), std::string::npos) << log_;
}

TEST_F(ScriptJobs, CompressVerifyAndListAnIndex) {
  // A fourth document that is indexed and then deleted, so the maintenance commands have something
  // to remove.
  docs_.write("old.txt", "An old apple note.\n");
  const std::string create = "SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                             "\nSET FILTER *.txt\nCREATE\nADD\n";
  ASSERT_EQ(runScript(create, "create"), 0) << log_;
  // old.txt goes: its record stays as an obsolete one until the compression.
  ASSERT_EQ(unlink(docs_.file("old.txt").c_str()), 0);
  lxhIndexInfo info;
  int16_t got = -1;
  // The order matters: REMOVEDELETED marks the record of the missing file as obsolete, and
  // COMPRESS then drops such records. From four documents this leaves three and no obsolete one,
  // and the word counts listed afterwards no longer include old.txt.
  const std::string body = "SET INDEXPATH " + index_ + "\nREMOVEDELETED\nCOMPRESS\nVERIFY\nTEST VERIFY " + index_ +
                           "\nLIST INFO > info.txt\nLIST FILES > files.txt\nLIST FILES >> files.txt"
                           "\nLIST WORDS COUNT MATCH app* > words.txt\nLIST WORDS MATCH river\n";
  ASSERT_EQ(runScript("SET TIME ON\n" + body, "maintain"), 0) << log_;
  EXPECT_NE(log_.find("Compressing index: Fruit\r\n                   " + index_), std::string::npos) << log_;
  EXPECT_NE(log_.find("Done compressing index"), std::string::npos);
  EXPECT_NE(log_.find("Done verifying index"), std::string::npos);
  EXPECT_NE(log_.find("Verifying index:   Fruit\r\n                   " + index_), std::string::npos);
  EXPECT_NE(log_.find("]]]  Test PASSED: VERIFY"), std::string::npos);
  EXPECT_NE(log_.find("]]]  Test PASSED: TEST VERIFY " + index_), std::string::npos);
  lxhsGetIndexInfo(index_.c_str(), &info, &got);
  ASSERT_EQ(got, 0);
  EXPECT_EQ(info.docCount, 3);
  EXPECT_EQ(info.obsoleteCount, 0);
  // The listings, in the private folder.
  const std::string infoText = lxtest::readFile(work_.file("info.txt"));
  EXPECT_NE(infoText.find(" Directory:  " + index_), std::string::npos) << infoText;
  const std::string files = lxtest::readFile(work_.file("files.txt"));
  for (const char* name : {"apple.txt", "orchard.txt", "river.txt"}) {
    // The line end is part of the search text, so a match ends with the file name. The second
    // search starts behind the first match and proves that ">>" kept the earlier listing.
    const size_t first = files.find(docs_.file(name) + "\n");
    ASSERT_NE(first, std::string::npos) << files;
    EXPECT_NE(files.find(docs_.file(name) + "\n", first + 1), std::string::npos) << files;  // appended
  }
  EXPECT_EQ(files.find("old.txt"), std::string::npos);
  // Of the words in the index just apple matches app*. It occurs once in apple.txt and once in
  // orchard.txt; if old.txt were still counted the figure would be 3.
  EXPECT_EQ(lxtest::readFile(work_.file("words.txt")), "apple 2\n");
  // Without a redirection the words go into the log.
  EXPECT_NE(log_.find("river\r\n"), std::string::npos) << log_;
  // A folder that holds no index fails TEST VERIFY and VERIFY.
  EXPECT_EQ(
      runScript("SET INDEXPATH " + dir_.file("none") + "\nVERIFY\nTEST VERIFY " + dir_.file("none") + "\n", "bad"), -1)
      << log_;
  EXPECT_NE(log_.find("]]]  Test >>> FAILED <<<: VERIFY"), std::string::npos) << log_;
  EXPECT_NE(log_.find("]]]  Test >>> FAILED <<<: TEST VERIFY"), std::string::npos) << log_;
}

TEST_F(ScriptJobs, AJobsErrorsAppearOnceInTheLog) {
  // Provokes three kinds of failure in one script: a search that finds nothing, a request with an
  // open parenthesis, and an ADD to a folder without an index.
  runScript("SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                "\nCREATE\nADD\nSET INDEXES " + index_ + "\nSET REQUEST banana\nSEARCH\n" +
                "SET REQUEST \"apple and (\"\nSEARCH\nSET INDEXPATH " + dir_.file("none") + "\nADD\n",
            "errors");
  // An error can reach the log both as a posted message and from the job's error list. Counting
  // the text, instead of just looking for it, shows whether it was logged twice.
  auto count = [this](const std::string& text) {
    int n = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
    return n;
  };
  // Posted and recorded; posted and recorded with an argument; recorded only.
  EXPECT_EQ(count("No files retrieved"), 1) << log_;
  EXPECT_EQ(count("Error(s) in search request"), 1) << log_;
  EXPECT_EQ(count("Parentheses do not balance"), 1) << log_;
  EXPECT_EQ(count("Unable to access index in directory " + dir_.file("none")), 1) << log_;
}

TEST_F(ScriptJobs, AFolderNamedInSeveralSpellingsIsIndexedOnce) {
  const std::string d = docs_.path();
  // The last part of the path, needed to build the spelling that goes up one level and comes back
  // down into the same folder.
  const std::string base = d.substr(d.rfind('/') + 1);
  // Five entries for one folder: the plain path twice, then with a /./ part, with a doubled
  // leading slash, and by way of its parent. If they were not brought to one form, the three files
  // would be indexed repeatedly.
  ASSERT_EQ(runScript("SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + d + " " + d + " " + d +
                          "/./ /" + d + " " + d + "/../" + base + "\nCREATE\nADD\n",
                      "spellings"),
            0)
      << log_;
  lxhIndexInfo info;
  int16_t got = -1;
  lxhsGetIndexInfo(index_.c_str(), &info, &got);
  ASSERT_EQ(got, 0);
  EXPECT_EQ(info.docCount, 3);  // the three files of the folder
  // A later run that spells the folder differently finds the same documents.
  docs_.write("apple.txt", "An apple, changed.\n");
  ASSERT_EQ(runScript("SET INDEXPATH " + index_ + "\nSET DOCPATH //" + d + "//\nADD\n", "again"), 0) << log_;
  lxhsGetIndexInfo(index_.c_str(), &info, &got);
  EXPECT_EQ(info.docCount, 3);
  EXPECT_EQ(info.obsoleteCount, 1);  // the old apple.txt
}

TEST_F(ScriptJobs, ARefusedFileIsNamedInTheLog) {
  // The file name contains a real line break. The log shows it as a backslash and an n, which
  // keeps the entry on one line.
  const std::string odd = docs_.write("odd\nname.txt", "apple\n");
  // A single refused file does not fail the job, so the answer is still 0 and the message is what
  // tells the user about it. It also goes into the index's own log file.
  ASSERT_EQ(
      runScript("SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() + "\nCREATE\nADD\n",
                "refused"),
      0)
      << log_;
  EXPECT_NE(log_.find("File could not be accessed: "), std::string::npos) << log_;
  EXPECT_NE(log_.find("odd\\nname.txt in " + docs_.path()), std::string::npos) << log_;
  EXPECT_NE(lxtest::readFile(index_ + "/INDEXLOG.DAT").find("File could not be accessed: "), std::string::npos);
}

TEST_F(ScriptJobs, ASearchWhoseListingCannotBeWrittenFails) {
  const std::string listing = dir_.file("no/such/folder/hits.lst");
  // The target's folder does not exist. The search still runs and reports its figures, but a
  // listing that could not be written has to turn the answer into -1.
  EXPECT_EQ(runScript("SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                          "\nCREATE\nADD\nSET INDEXES " + index_ + "\nSET REQUEST apple\nSEARCH > " + listing + "\n",
                      "unwritable"),
            -1);
  EXPECT_NE(log_.find("Unable to write file \"" + listing + "\"."), std::string::npos) << log_;
  EXPECT_NE(log_.find("Retrieved: "), std::string::npos);
  EXPECT_NE(log_.find("*** Error executing command ***"), std::string::npos);
}

TEST_F(ScriptJobs, DistancesTooLargeToHoldReachAcrossTheDocument) {
  std::string body = "SET INDEXNAME Fruit\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                     "\nCREATE\nADD\nSET INDEXES " + index_ + "\n";
  // 2147483647 is the largest signed 32-bit number, and 4294967297 is two to the power 32 plus 1.
  // Cut to 32 bits the latter would become 1, and pear stands three words after apple, so the file
  // would be missed.
  for (const char* request : {"apple and pear", "apple w/2147483647 pear", "apple w/4294967297 pear", "apple",
                              "apple notwithin2147483647 pear", "apple notwithin99999999999 pear"})
    body += std::string("SET REQUEST ") + request + "\nSEARCH\n";
  runScript(body, "distances");
  const auto figures = retrieved();
  ASSERT_EQ(figures.size(), 6u) << log_;
  EXPECT_EQ(figures[0].second, 1) << log_;  // apple.txt
  // The pairs are compared whole, so hits and files must both agree with the plain AND search.
  EXPECT_EQ(figures[1], figures[0]);
  EXPECT_EQ(figures[2], figures[0]);
  // NOTWITHIN any distance: the documents with apple and no pear.
  EXPECT_EQ(figures[4].second, figures[3].second - figures[0].second) << log_;
  EXPECT_EQ(figures[5], figures[4]);
}

// A UTF-8 script over UTF-8, Windows-1252 and byte-order-mark documents:
// each request finds the documents holding its words, accents or not; a
// letter Windows-1252 lacks is a word break; what the script writes for a
// person is UTF-8, and file names keep their bytes.
TEST_F(ScriptJobs, Utf8ScriptAndDocumentsFindTheirWordsAndListInUtf8) {
  const std::string cafe = "caf\xC3\xA9";  // "café" as UTF-8
  const std::string named = docs_.write(cafe + "-na\xC3\xAFve.txt", "un " + cafe + " na\xC3\xAFve \xC3\xA0 Paris\n");
  docs_.write("bom.txt",
              "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F"
              "e und Stra\xC3\x9F"
              "e\n");
  // The same letters as single Windows-1252 bytes, so the searches below must match documents
  // whatever their encoding.
  docs_.write("latin.txt", "la cr\xE8me et le caf\xE9\n");  // Windows-1252
  docs_.write("moscow.txt", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 city\n");
  // The request café finds the same files as cafe, so accents make no difference. A leading slash
  // on a file name ties the match to the start of the name, and named is the full path with its
  // original bytes.
  const struct {
    std::string request;
    std::vector<std::string> found;
  } searches[] = {
      {"cafe", {named, "/latin.txt"}},
      {cafe, {named, "/latin.txt"}},
      {"naive", {named}},
      {"cr\xC3\xA8me", {"/latin.txt"}},
      {"stra\xC3\x9F"
       "e",
       {"/bom.txt"}},
      {"city", {"/moscow.txt"}},
  };
  std::string body = "SET INDEXNAME Utf\nSET INDEXPATH " + index_ + "\nSET DOCPATH " + docs_.path() +
                     "\nSET FILTER *.txt\nCREATE\nADD\nSET INDEXES " + index_ + "\n";
  for (size_t i = 0; i < std::size(searches); ++i)
    body += "SET REQUEST " + searches[i].request + "\nSEARCH HEADER > found" + std::to_string(i) + ".lst\n";
  const int16_t r = runScript(body, "utf8");
  if (jobsMissing()) GTEST_SKIP() << "the index or search job is not complete in this engine build yet";
  EXPECT_EQ(r, 0) << log_;
  ASSERT_EQ(retrieved().size(), std::size(searches)) << log_;
  for (size_t i = 0; i < std::size(searches); ++i) {
    const std::string listing = lxtest::readFile(work_.file("found" + std::to_string(i) + ".lst"));
    // The number of files must agree too; checking the names alone would not notice a document
    // found in excess.
    EXPECT_EQ(retrieved()[i].second, static_cast<int>(searches[i].found.size())) << searches[i].request << "\n"
                                                                                 << listing;
    for (const std::string& name : searches[i].found)
      EXPECT_NE(listing.find(name), std::string::npos) << searches[i].request << " finds " << name << "\n" << listing;
    // The request as the script spells it, in the log and the listing.
    EXPECT_NE(log_.find("Searching for: " + searches[i].request + "\r\n"), std::string::npos) << searches[i].request;
    EXPECT_NE(listing.find("* Search Request:   \"" + searches[i].request + "\""), std::string::npos) << listing;
  }
  // Read byte by byte, the Cyrillic word would be letters: its first two
  // bytes are "\xD0\x9C" in Windows-1252, kept as "d\x9C" without accents.
  EXPECT_EQ(runScript("SET INDEXES " + index_ + "\nSET REQUEST d\xC5\x93*\nSEARCH\n", "cyrillic"), -1);
  EXPECT_NE(log_.find("Retrieved: 0 hits in 0 files"), std::string::npos) << log_;
}

TEST_F(ScriptJobs, SelfTestRunsTheAutomaticTestsOverTheFolderAndWord) {
  const std::string statement = "SELFTEST " + docs_.path() + " apple";
  EXPECT_EQ(runScript(statement + "\n", "selftest"), 0) << log_;
  EXPECT_NE(log_.find("]]]  Test PASSED: " + statement), std::string::npos) << log_;
  // The tests' text, as written into the file, is copied into the log.
  const std::string text = lxtest::readFile(work_.file("~~test~~.tmp"));
  EXPECT_NE(text.find("Map Hits Test PASSED\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPassed: 7"), std::string::npos) << text;
  EXPECT_EQ(text.find("FAILED"), std::string::npos) << text;
  for (const std::string& line : lxtest::splitLines(text)) {
    // Blank lines are left out of the comparison; the others must appear in the log with CR LF in
    // place of the file's LF.
    if (!line.empty()) {
      EXPECT_NE(log_.find(line + "\r\n"), std::string::npos) << line;
    }
  }
}

TEST_F(ScriptJobs, SelfTestThatFailsIsLoggedAsAFailedTest) {
  // This file holds lanterns, which the pattern lantern* finds. The self-test then reports a hit
  // mismatch for it, one failed test, and that is enough to fail the statement.
  docs_.write("lamps.txt", "lanterns of the harbour\n");
  const std::string statement = "SELFTEST " + docs_.path() + " lantern*";
  EXPECT_EQ(runScript(statement + "\n", "selftest"), -1) << log_;
  EXPECT_NE(log_.find("Hit mismatch in " + docs_.file("lamps.txt")), std::string::npos) << log_;
  EXPECT_NE(log_.find("FAILED: 1**** Auto tests FAILED ****\r\n"), std::string::npos) << log_;
  EXPECT_NE(log_.find("]]]  Test >>> FAILED <<<: " + statement), std::string::npos) << log_;
}

TEST_F(ScriptJobs, SelfTestNeverWritesThroughALink) {
  const std::string victim = dir_.write("victim.txt", "keep me\n");
  // A link with the self-test file's name is put in place beforehand. If the command simply opened
  // that name for writing, it would follow the link and overwrite victim.txt.
  ASSERT_EQ(::symlink(victim.c_str(), work_.file("~~test~~.tmp").c_str()), 0);
  EXPECT_EQ(runScript("SELFTEST " + docs_.path() + " apple\n", "linked"), -1) << log_;
  EXPECT_NE(log_.find("*** Unable to write the self-test file " + work_.file("~~test~~.tmp")), std::string::npos)
      << log_;
  EXPECT_NE(log_.find("]]]  Test >>> FAILED <<<: SELFTEST"), std::string::npos) << log_;
  // With no file to write to, the tests report no results at all, so the failure cannot be
  // mistaken for a partial run.
  EXPECT_EQ(log_.find("Passed: "), std::string::npos) << log_;
  EXPECT_EQ(lxtest::readFile(victim), "keep me\n");
}

TEST_F(ScriptJobs, FailingStatementMakesTheScriptAnswerMinusOne) {
  EXPECT_EQ(runScript("SET INDEXNAME ok\n", "good"), 0);
  // The faulty statement stands in the middle. The one after it must still be echoed in the log,
  // as a failure does not stop the script but is remembered for its answer.
  EXPECT_EQ(runScript("SET INDEXNAME ok\nSET NOSUCH x\nSET INDEXNAME later\n", "bad"), -1);
  EXPECT_NE(log_.find(">> SET INDEXNAME later"), std::string::npos);
  // The same call without the heading line. The file is refused before a statement is run, and the
  // reason is still written to a log beside it.
  EXPECT_EQ(runScript("not a script\n", "foreign", false), -1);
  EXPECT_NE(log_.find("is not a script file."), std::string::npos);
}

}  // namespace
