/*
 * Runs index jobs on small indexes and checks what a compression leaves behind. The jobs go
 * through the C interface; afterwards readIndex opens the index by itself and turns the header,
 * live records and keys into plain values, which the tests compare with a state taken earlier and
 * with the answers to a few searches. Failing renames and forged reference chains check that a
 * failed job keeps the old index usable. The last test needs no index: it checks a stepped id
 * table against the direct one, and that one against new ids counted in the test.
 */
#include "INDEX/compressor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "API/user_options.h"
#include "INDEX/doc_info.h"
#include "INDEX/id_conversion_table.h"
#include "INDEX/text_db.h"
#include "IO/key_file.h"
#include "OBJECTS/bit_set.h"
#include "OBJECTS/os_util.h"
#include "tests/support/engine_index.h"
#include "tests/support/failing_os_file.h"
#include "tests/support/forged_chain.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs an index job of the given kind on folder; the job's result. errors,
// when given, gets the job's messages, one a line.
int16_t runJob(const std::string& folder, const std::string& docs, bool add, bool removeDeleted, bool compress,
               std::string* errors = nullptr) {
  lxhErrorHandler handler(20, 8192);
  lxhIndexJob job;
  job.errorHandler = &handler;
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", folder.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
  job.add = add ? 1 : 0;
  job.removeDeleted = removeDeleted ? 1 : 0;
  job.compress = compress ? 1 : 0;
  // Neither 0 nor -1, so a job that never stored its result could not pass for a success or an
  // expected failure.
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  for (int32_t i = 0; errors != nullptr && i < handler.count; ++i) {
    errors->append(handler.messages[i]);
    for (const char* arg : {handler.args1[i], handler.args2[i]})
      if (arg != nullptr) errors->append(" ").append(arg);
    errors->append("\n");
  }
  return r;
}

struct Header {
  uint32_t DocCount, ObsoleteCount, Fragmentation, KeyFileVersion, Compressed, WordCount;
};

// Plain values copied out of an index, so that states from before and after a job can be compared
// once the index is closed.
struct IndexState {
  Header header{};
  std::map<uint32_t, std::string> live;      // id -> file name of every live record
  std::map<std::string, uint32_t> nameKeys;  // document-name key value by short name
  std::set<std::string> words;
};

// Problems are noted with EXPECT, so a bad index still yields a state and the caller's own checks
// run too. A record counts as live when it can be read, has no CancelVer and has a file name.
IndexState readIndex(const std::string& folder) {
  IndexState s;
  TextDB db;
  EXPECT_EQ(db.openAt(folder.c_str(), TextDB::kRead, ixfInfo), 0);
  EXPECT_EQ(db.open(TextDB::kRead, ixfKeyFile | ixfDocFile | ixfRefs), 0);
  const IndexInfo& h = db.info();
  s.header = Header{h.DocCount, h.ObsoleteCount, h.Fragmentation, h.KeyFileVersion, h.Compressed, h.WordCount};
  DocInfo doc;
  for (uint32_t id = 1; id <= db.info().DocCount; ++id)
    if (db.getDocInfo(id, doc, true) == 0 && doc.CancelVer == 0 && !doc.FileName.isBlank())
      s.live[id] = doc.FileName.text();
  KeyFile& keys = db.keyFile();
  XString text(520);
  DocInfo key;
  // The two calls signal differently: findFirst gives -1 when there is no key of the kind,
  // findNext gives 0 while there is another one.
  for (bool more = keys.findFirst(kkDocName) != -1; more; more = keys.findNext(kkDocName) == 0) {
    keys.getKeyText(text);
    key.setKey(text.text());
    // setKey puts both key forms into the same layout, so the name starts at kKeyNameStart whether
    // the path id took four or eight digits. The path id is left out here; equal names in two
    // folders would share one entry.
    s.nameKeys[reinterpret_cast<const char*>(key.keyBytes()) + DocInfo::kKeyNameStart] = keys.getValue();
  }
  for (bool more = keys.findFirst(kkWord) != -1; more; more = keys.findNext(kkWord) == 0) {
    keys.getKeyText(text);
    s.words.insert(text.text());
  }
  db.close(ixfAllFiles);
  return s;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Single words, or, and not, a wildcard, a distance search and a word that no document holds.
// only* matches just the word that goes away with the obsolete documents.
const std::vector<std::string> kRequests = {"apple", "common",           "pear or plum", "common and not apple",
                                            "only*", "grape w/3 common", "absent"};

class CompressorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    // The tests count on ids 1 to 5 following the order of this list. The word onlyobsolete stands
    // in b.txt and d.txt, ids 2 and 4, and in no other document.
    ASSERT_EQ(engine.make("Compress", {{"a.txt", "apple common plum"},
                                       {"b.txt", "onlyobsolete common pear"},
                                       {"c.txt", "grape common apple"},
                                       {"d.txt", "onlyobsolete common plum"},
                                       {"e.txt", "pear common grape"}}),
              0);
    before = readIndex(engine.folder());
  }
  // Deletes the files of the second and fourth documents and updates the
  // index, leaving them obsolete.
  void obsoleteTwoAndFour() {
    // A failed ASSERT leaves this helper but not the test that called it; the test then goes on
    // with whatever state there is.
    ASSERT_EQ(before.live.size(), 5u);
    unlink(before.live.at(2).c_str());
    unlink(before.live.at(4).c_str());
    // The files are gone from disk, so the removeDeleted job marks their records obsolete. Without
    // the compress flag the ids stay as they are: 1, 3 and 5 remain live.
    ASSERT_EQ(runJob(engine.folder(), "", false, true, false), 0);
    const IndexState updated = readIndex(engine.folder());
    ASSERT_EQ(updated.header.ObsoleteCount, 2u);
    ASSERT_EQ(updated.live.size(), 3u);
    // Taken after the two documents became obsolete, because a compression must give the same
    // answers as the index it started from, not as the five-document one.
    answersBefore = lxtest::foundNames(engine.folder(), kRequests);
  }
  lxtest::EngineIndex engine;
  IndexState before;
  std::map<std::string, std::set<std::string>> answersBefore;
};

TEST_F(CompressorTest, LiveDocumentsAreNumberedFromOneAndObsoleteWordsGo) {
  obsoleteTwoAndFour();
  ASSERT_TRUE(before.words.count("onlyobsolete"));
  ASSERT_EQ(runJob(engine.folder(), "", false, false, true), 0);
  const IndexState after = readIndex(engine.folder());
  // Old 1, 3 and 5 in their order.
  const std::map<uint32_t, std::string> expected = {
      {1, before.live.at(1)}, {2, before.live.at(3)}, {3, before.live.at(5)}};
  // Comparing whole maps checks the new ids, the order and that no further record is live.
  EXPECT_EQ(after.live, expected);
  EXPECT_EQ(after.header.DocCount, 3u);
  EXPECT_EQ(after.header.ObsoleteCount, 0u);
  EXPECT_EQ(after.header.Fragmentation, 1u);
  EXPECT_EQ(after.header.KeyFileVersion, 0u);
  EXPECT_NE(after.header.Compressed, 0u);
  EXPECT_EQ(after.nameKeys.size(), 3u);
  // Key names are lower-cased unless an exact name is asked for; the file names here are lower
  // case already, so they can be looked up unchanged.
  for (const auto& [id, name] : expected) EXPECT_EQ(after.nameKeys.at(baseName(name)), id) << name;
  EXPECT_FALSE(after.words.count("onlyobsolete"));
  // The count in the header must match the word keys really present, with the dropped word no
  // longer counted.
  EXPECT_EQ(after.header.WordCount, static_cast<uint32_t>(after.words.size()));
  EXPECT_EQ(lxtest::foundNames(engine.folder(), kRequests), answersBefore);
  // Nothing of the work is left in the index folder.
  EXPECT_FALSE(isDirectory((engine.folder() + "/TMP").c_str()));
}

TEST_F(CompressorTest, ASmallTableBudgetConvertsAsTheDirectTable) {
  obsoleteTwoAndFour();
  std::snprintf(userOptions().userName, sizeof userOptions().userName, "tester cibs=8");
  const int16_t r = runJob(engine.folder(), "", false, false, true);
  // The user options are shared by the whole process. They are reset before the result is
  // asserted, so a failure here does not carry the small budget into later tests.
  userOptions().userName[0] = 0;
  ASSERT_EQ(r, 0);
  const IndexState after = readIndex(engine.folder());
  ASSERT_EQ(after.live.size(), 3u);
  EXPECT_EQ(after.live.at(2), before.live.at(3));
  EXPECT_EQ(lxtest::foundNames(engine.folder(), kRequests), answersBefore);
  // The diagnostics file shows the stepped table.
  const std::string diagnostics = lxtest::readFile(engine.privateFile("COMPRESS.TMP"));
  EXPECT_NE(diagnostics.find("Cancelled: {2 4}"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("Increment:  4"), std::string::npos) << diagnostics;
  // Id 5 becomes 3, since two of the ids below it, 2 and 4, are dropped.
  EXPECT_NE(diagnostics.find("\n5\t3\n"), std::string::npos) << diagnostics;
}

bool endsWith(const char* s, const char* tail) {
  // The length test comes first; with a tail longer than the string, s + n - m would point in
  // front of the string.
  const size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

TEST_F(CompressorTest, AFailedReplaceLeavesTheOldIndexSearchable) {
  obsoleteTwoAndFour();
  std::string errors;
  int16_t r = 0;
  {
    // Lives for this one job: the compression at the end of the test needs the same rename to work
    // again.
    lxtest::FailingOsFileCalls calls;
    // The key file is the fourth file swapped in: three are in place when
    // it fails.
    calls.renameFails = [](const char* from, const char*) { return endsWith(from, "INDEX_K.IX.NEW"); };
    r = runJob(engine.folder(), "", false, false, true, &errors);
  }
  EXPECT_EQ(r, -1);
  const IndexState after = readIndex(engine.folder());
  EXPECT_EQ(after.header.ObsoleteCount, 2u);
  EXPECT_EQ(after.live.size(), 3u);
  // The fifth document still has id 5. In a replaced index it would have been 3, so this tells the
  // old document file from the new one.
  EXPECT_EQ(after.live.at(5), before.live.at(5));
  EXPECT_EQ(lxtest::foundNames(engine.folder(), kRequests), answersBefore);
  EXPECT_NE(errors.find("could not replace the index"), std::string::npos) << errors;
  EXPECT_NE(errors.find("The index is unchanged."), std::string::npos) << errors;
  // The next compression succeeds.
  EXPECT_EQ(runJob(engine.folder(), "", false, false, true), 0);
  EXPECT_EQ(readIndex(engine.folder()).live.size(), 3u);
}

TEST_F(CompressorTest, AReplaceThatCannotBeUndoneIsRepairedByTheNextWriter) {
  obsoleteTwoAndFour();
  std::string errors;
  int16_t r = 0;
  {
    lxtest::FailingOsFileCalls calls;
    // The key file can neither be replaced nor put back.
    calls.renameFails = [](const char* from, const char*) {
      // Failing on the .NEW name breaks the swap, failing on the .OLD name breaks the undoing of
      // it, so the index stays half replaced.
      return endsWith(from, "INDEX_K.IX.NEW") || endsWith(from, "INDEX_K.IX.OLD");
    };
    r = runJob(engine.folder(), "", false, false, true, &errors);
  }
  EXPECT_EQ(r, -1);
  EXPECT_NE(errors.find("repaired when it is next opened for writing"), std::string::npos) << errors;
  // Half replaced: readers are refused.
  TextDB db;
  EXPECT_NE(db.openAt(engine.folder().c_str(), TextDB::kRead, ixfInfo), 0);
  db.close(ixfAllFiles);
  // An update puts the old files back first.
  ASSERT_EQ(runJob(engine.folder(), "", false, true, false), 0);
  // Two obsolete documents prove that the old files are back; a compressed index would show 0.
  EXPECT_EQ(readIndex(engine.folder()).header.ObsoleteCount, 2u);
  EXPECT_EQ(lxtest::foundNames(engine.folder(), kRequests), answersBefore);
}

TEST(CompressorDamageTest, ADamagedChainStopsTheJobAndLeavesTheIndex) {
  // One kind of damage per row. In the first, the newer list holds id 2 while the older one behind
  // it begins with 3, so the ids rise where they have to fall.
  struct Case {
    const char* name;
    lxtest::Lists older, newer;
    bool selfLoop;
  } cases[] = {
      {"ids that do not descend", {{3, {1}}, {2, {1}}}, {{2, {5}}}, false},
      {"a list that goes on to itself", {}, {{2, {1}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new index for each row, so the damage of one does not reach the next.
    lxtest::EngineIndex engine;
    ASSERT_EQ(engine.start(), 0);
    ASSERT_EQ(engine.make("Damaged", {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}}), 0);
    lxtest::forgeChain(engine.folder(), c.older, c.newer, c.selfLoop);
    // Read after the forging, so that the forged word belongs to the state the failed job must
    // leave alone.
    const IndexState before = readIndex(engine.folder());
    std::string errors;
    EXPECT_EQ(runJob(engine.folder(), "", false, false, true, &errors), -1);
    // The word that could not be copied, or the damage the job met, is reported.
    EXPECT_TRUE(errors.find("forged") != std::string::npos || errors.find("Index is corrupted.") != std::string::npos)
        << errors;
    const IndexState after = readIndex(engine.folder());
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.words, before.words);
    // A word outside the forged chain must still be found.
    EXPECT_EQ(lxtest::foundNames(engine.folder(), {"beta"}).at("beta"), std::set<std::string>{"b.txt"});
  }
}

TEST(CompressorEmptyTest, AnEmptyIndexIsNotCompressed) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  ASSERT_EQ(engine.make("Empty", {}), 0);
  EXPECT_EQ(runJob(engine.folder(), "", false, false, true), -1);
}

TEST(IdConversionTableTest, ASteppedTableConvertsAsTheDirectOne) {
  // Very small counts, counts on both sides of 32, and larger ones that need many steps under a
  // small budget.
  for (int32_t count : {1, 2, 31, 32, 33, 100, 1000}) {
    BitSet dropped;
    // Room for ids 0 to count + 1. The extra last id is marked as dropped and must convert to 0.
    dropped.resize(count + 2);
    dropped.set(count + 1);
    uint32_t seed = 7;
    for (int32_t id = 1; id <= count; ++id) {
      // A fixed seed gives the same pattern on every run, with roughly a third of the ids dropped.
      // Unsigned arithmetic wraps without undefined behaviour.
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 3 == 0) dropped.set(id);
    }
    // A budget of 0 gives the table with one entry per id, which the step of 1 confirms.
    IdConversionTable direct(dropped, 0);
    ASSERT_TRUE(direct.valid());
    ASSERT_EQ(direct.step(), 1);
    EXPECT_EQ(direct.verify(), 0);
    // Expected: the kept ids below each id, counted here.
    uint32_t kept = 1;  // id 0
    for (int32_t id = 1; id <= count + 1; ++id) {
      // The new id is the number of kept ids below, id 0 included. With 2 dropped, 1 becomes 1, 2
      // becomes 0 and 3 becomes 2.
      const uint32_t want = dropped.test(id) ? 0 : kept;
      ASSERT_EQ(direct.convert(static_cast<uint32_t>(id)), want) << count << " " << id;
      if (!dropped.test(id)) ++kept;
    }
    for (int32_t bytes : {8, 12, 40, 400}) {
      IdConversionTable stepped(dropped, bytes);
      ASSERT_TRUE(stepped.valid());
      // Goes one id past the set; there the two tables need only agree with each other.
      for (int32_t id = 0; id <= count + 2; ++id)
        ASSERT_EQ(stepped.convert(static_cast<uint32_t>(id)), direct.convert(static_cast<uint32_t>(id)))
            << count << " " << bytes << " " << id;
    }
  }
}

}  // namespace
