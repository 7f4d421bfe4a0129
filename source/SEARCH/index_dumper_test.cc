/*
 * Checks the index dumper from outside: a fixture builds a small index whose word counts and
 * positions can be worked out by hand, commands go in as text, and the printed output is searched
 * for exact fragments. Tests that need odd states, such as a noise word, a field form or a
 * rewritten document, first change the index on disk, then let a dumper open it. Expected numbers
 * follow from the document layout made in SetUp, so a change there shifts the checks throughout.
 */
#include "SEARCH/index_dumper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/text_db.h"
#include "IO/field_word.h"
#include "IO/key_file.h"
#include "support/engine_index.h"
#include "support/forged_chain.h"
#include "support/temp_dir.h"

namespace {

// Matches may overlap, since each search resumes one character after the last hit: "aa" is counted
// twice in "aaa". Checks on an exact count thus also catch stray extra output.
size_t count(const std::string& text, const std::string& fragment) {
  size_t n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

// GoogleTest makes a new fixture for each test, so a test may alter its index or documents without
// touching the others.
class IndexDumperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    // Document i holds i fillers, then "compare", then "compute" twice.
    std::map<std::string, std::string> docs;
    // Document i has "compare" at position i + 1 and "compute" at i + 2 and i + 3. Over 13
    // documents that makes 13 and 26 occurrences.
    for (int i = 1; i <= 13; ++i) {
      std::string text;
      for (int k = 0; k < i; ++k) text += "filler ";
      char name[16];
      // The two-digit padding keeps the number at characters 1 and 2 of the name, where a later
      // test reads it back.
      std::snprintf(name, sizeof name, "d%02d.txt", i);
      docs[name] = text + "compare compute compute and the end";
    }
    ASSERT_EQ(engine.make("Dump", docs), 0);
  }
  // The inspector's output for the commands, one a line, on the index.
  std::string inspect(const std::string& commands, bool openFirst = true) {
    IndexDumper dumper;
    if (openFirst) {
      // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
      // a string cannot do.
      EXPECT_EQ(dumper.open(engine.folder().c_str()), 0);
    }
    std::istringstream in(commands);
    std::ostringstream out;
    // No .Q is needed, as the end of the commands ends the run.
    dumper.run(in, out);
    return out.str();
  }
  lxtest::EngineIndex engine;
};

TEST_F(IndexDumperTest, ListingsBeforeAnIndexIsOpenSaySo) {
  const std::string out = inspect("word\n.F *\n.I\n.D\n.S\n.P\n", false);
  EXPECT_EQ(count(out, "*** Index is not open ***\n"), 6u) << out;
}

TEST_F(IndexDumperTest, AWordPatternWithAnIdShowsOnlyThatDocumentsPositions) {
  // The file of document 12 and where its words stand.
  TextDB db;
  ASSERT_EQ(db.openAt(engine.folder().c_str(), TextDB::kRead, ixfInfo), 0);
  ASSERT_EQ(db.open(TextDB::kRead, ixfDocFile), 0);
  DocInfo doc;
  // The name is read from the index, so the expected positions do not rest on which file was given
  // id 12.
  ASSERT_EQ(db.getDocInfo(12, doc, true), 0);
  db.close(ixfAllFiles);
  // The filler count is taken from the name: "d07.txt" gives "07", thus 7, with "compare" at 8 and
  // "compute" at 9 and 10.
  const int fillers = std::stoi(std::string(doc.ShortName.text()).substr(1, 2));
  // .R comes first because the default flags leave kDetail out; without it no positions are
  // printed.
  const std::string out = inspect(".R\ncomp*,12\n");
  EXPECT_NE(out.find("Reference listing turned ON\n"), std::string::npos);
  // Both words with their counts, over all 13 documents.
  EXPECT_NE(out.find("compare 13 occurrances in 13 files @"), std::string::npos) << out;
  EXPECT_NE(out.find("compute 26 occurrances in 13 files @"), std::string::npos) << out;
  const std::string name = doc.FileName.text();
  EXPECT_NE(out.find("12 = " + name + ": \n      CiteTable count=1 {" + std::to_string(fillers + 1) + " }\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("12 = " + name + ": \n      CiteTable count=2 {" + std::to_string(fillers + 2) + " " +
                     std::to_string(fillers + 3) + " }\n"),
            std::string::npos)
      << out;
  // File names are absolute, so each document line holds " = /". One line for each of the two
  // words; without the id there would be 26.
  EXPECT_EQ(count(out, " = /"), 2u) << out;
}

TEST_F(IndexDumperTest, AWordGatheredFromItsFieldFormsIsListedWithoutDetail) {
  // "compare" in a field, sharing the body's list.
  lxtest::addFieldWord(engine.folder(), "compare", 3, "compare");
  IndexDumper dumper;
  ASSERT_EQ(dumper.open(engine.folder().c_str()), 0);
  // Both bits matter: detail is asked for, yet merging the forms must suppress it.
  dumper.flags = (IndexDumper::kDefaultFlags & ~IndexDumper::kFieldVariants) | IndexDumper::kDetail;
  std::ostringstream merged;
  dumper.listWords("compare", merged);
  // 13 from the body and 13 from the field form; no single list belongs to the sum, hence -1.
  // Comparing the whole output proves that no detail follows.
  EXPECT_EQ(merged.str(), "compare 26 occurrances in 26 files @-1\n");
  // Listed apart, each form has its list.
  dumper.flags |= IndexDumper::kFieldVariants;
  std::ostringstream apart;
  dumper.listWords("compare", apart);
  EXPECT_EQ(count(apart.str(), " = /"), 2u * 13u) << apart.str();  // both forms
}

TEST_F(IndexDumperTest, NoiseWordsAndWordsNotFound) {
  {
    // A noise word has its key without a list.
    TextDB db;
    ASSERT_EQ(db.openAt(engine.folder().c_str(), TextDB::kRead | TextDB::kWrite, ixfInfo), 0);
    ASSERT_EQ(db.open(TextDB::kRead | TextDB::kWrite, ixfKeyFile), 0);
    // The value 0 in place of a list position is what marks the noise word.
    ASSERT_EQ(db.keyFile().add(kkWord, "whereupon", 0), 0);
    db.close(ixfAllFiles);
  }
  const std::string out = inspect("where*\nnothing*\n");
  EXPECT_NE(out.find("whereupon [noise word]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("nothing* not found\n"), std::string::npos) << out;
}

TEST_F(IndexDumperTest, OpenByLibraryNumberOrFolder) {
  lxtest::TempDir empty;
  IndexLibrary& library = lx::indexLibrary();
  // The order of adding gives the numbers that .L prints and .O takes, so the library must hold
  // nothing before these two.
  ASSERT_EQ(library.add("First", empty.path().c_str()), 0);
  ASSERT_EQ(library.add("Second", engine.folder().c_str()), 0);
  const std::string out = inspect(".L\n.O 2\n.I\n.O " + empty.path() + "\n.I\n", false);
  // The library is shared beyond this fixture, so its entries go before the checks run.
  library.remove("First");
  library.remove("Second");
  EXPECT_NE(out.find("1. First"), std::string::npos) << out;
  char line[600];
  std::snprintf(line, sizeof line, "2. %-30s %s\n", "Second", engine.folder().c_str());
  EXPECT_NE(out.find(line), std::string::npos) << out;
  // .O 2 opened the index: its information follows.
  EXPECT_NE(out.find(" Directory:  " + engine.folder()), std::string::npos) << out;
  EXPECT_NE(out.find("Total documents:        13"), std::string::npos) << out;
  // .O of a folder without an index: the failure, and no index stays open.
  EXPECT_NE(out.find("Unable to open index \"" + empty.path() + "\"\nWhy = "), std::string::npos) << out;
  EXPECT_NE(out.find("*** Index is not open ***"), std::string::npos) << out;
}

TEST_F(IndexDumperTest, ObsoleteDocumentsAreListedOnlyWhenAsked) {
  std::FILE* f = std::fopen(engine.document("d03.txt").c_str(), "w");
  std::fputs("rewritten", f);
  std::fclose(f);
  lxhIndexJob job;
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", engine.folder().c_str());
  const std::string docs = engine.document("d03.txt").substr(0, engine.document("d03.txt").rfind('/'));
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
  job.add = 1;
  // A nonzero start value, so that the 0 checked below must come from the job.
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  ASSERT_EQ(r, 0);
  // Obsolete documents are on by default, so .X- turns them off first. The two switch messages
  // then divide the output into the halves compared below.
  const std::string out = inspect(".X-\n.F d03*\n.X\n.R\n.F d03*\n");
  const size_t off = out.find("Cancelled doc listing turned OFF\n");
  const size_t on = out.find("Cancelled doc listing turned ON\n");
  // Fatal, because substr() throws when its start is npos.
  ASSERT_NE(off, std::string::npos);
  ASSERT_NE(on, std::string::npos);
  // Without obsolete documents: the new copy only, by name.
  EXPECT_EQ(count(out.substr(off, on - off), engine.document("d03.txt") + "\n"), 1u) << out;
  // With them, in detail: both records, the old one marked.
  const std::string detail = out.substr(on);
  EXPECT_EQ(count(detail, "File: " + engine.document("d03.txt") + "\n"), 2u) << detail;
  EXPECT_EQ(count(detail, " (obsolete)\n"), 1u) << detail;
  EXPECT_EQ(count(detail, "    Cancel Ver:   "), 1u) << detail;
}

TEST_F(IndexDumperTest, KeysSizesHelpAndMergeFiles) {
  const std::string out = inspect(".P *d1*\n.D\n.M merge.tmp\n.?\n");
  // Document-name keys of the two-digit names from d10: 10 .. 13.
  EXPECT_EQ(count(out, "d1"), 4u) << out;
  for (int id = 10; id <= 13; ++id) EXPECT_EQ(count(out, std::to_string(id) + " = "), 1u) << out;
  EXPECT_NE(out.find("Index size:  "), std::string::npos);
  EXPECT_NE(out.find("Ratio:       "), std::string::npos);
  EXPECT_NE(out.find("Merge file dumps are not available"), std::string::npos);
  // The leading newline ties the text to the start of a help line.
  EXPECT_NE(out.find("\n.O #     Open index\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nWord     {, id} Dump cites for word {for targetId only}\n"), std::string::npos);
}

}  // namespace
