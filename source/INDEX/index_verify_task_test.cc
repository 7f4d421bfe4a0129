/*
 * Builds small indexes, runs the verifier on them and compares its return value and the messages
 * it posts. Sound indexes must give 0 with the OK message, and damaged ones -1 with the text of
 * the fault. The damage is written straight into the index files between building and verifying,
 * so those files must be closed by then. A further test stops the task through a view and expects
 * 0 without a verdict.
 */
#include "INDEX/index_verify_task.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "INDEX/doc_info.h"
#include "IO/key_file.h"
#include "IO/reference_list.h"
#include "IO/vlr_file.h"
#include "tests/support/captured_messages.h"
#include "tests/support/engine_index.h"
#include "tests/support/forged_chain.h"

namespace {

// An empty docs leaves the add step out, which gives a job that only compresses. r starts at a
// value other than 0, so a job that never sets it is not taken for a success.
int16_t runJob(const std::string& folder, const std::string& docs, bool compress) {
  lxhIndexJob job;
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", folder.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
  job.add = docs.empty() ? 0 : 1;
  job.compress = compress ? 1 : 0;
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  return r;
}

// The verifier's answer; messages gets every text it posted.
int32_t verifyIndex(const std::string& folder, std::string& messages) {
  // The capture must exist before the task runs and outlive it. The task closes the index when it
  // goes out of scope here, so callers can change the files right after.
  lxtest::CapturedMessages captured;
  IndexVerifyTask task;
  const int32_t result = task.verify(nullptr, folder.c_str());
  messages.clear();
  for (const std::string& t : captured.texts()) messages.append(t).append("\n");
  return result;
}

bool has(const std::string& messages, const char* fragment) { return messages.find(fragment) != std::string::npos; }

// Writes record n of the document file as doc holds it, DocId included.
class ForgedDoc : public DocInfo {
 public:
  // The fields are bound to the file before they are stored, and the record is cleared in between,
  // so that nothing of the former record n stays behind.
  void writeAs(vlrFile& file, int32_t n) {
    bindFields(file);
    file.clearRecord();
    storeFields(file);
    file.putRecord(n);
  }
};

class IndexVerifyTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    ASSERT_EQ(engine.make("Verify", {{"a.txt", "alpha common beta"},
                                     {"b.txt", "beta common gamma gamma"},
                                     {"c.txt", "gamma common alpha delta"}}),
              0);
  }
  lxtest::EngineIndex engine;
  std::string messages;
};

TEST_F(IndexVerifyTaskTest, FreshUpdatedAndCompressedIndexesAreOk) {
  EXPECT_EQ(verifyIndex(engine.folder(), messages), 0);
  EXPECT_TRUE(has(messages, "Index is OK!")) << messages;
  // An update: a changed and a new document.
  std::FILE* f = std::fopen(engine.document("b.txt").c_str(), "w");
  // The new text is longer than the old one, so the size differs and the file is indexed again
  // even if both were written within the same second.
  std::fputs("beta rewritten epsilon and more words", f);
  std::fclose(f);
  f = std::fopen(engine.document("d.txt").c_str(), "w");
  std::fputs("delta common", f);
  std::fclose(f);
  // Cuts the document's path at its last slash to get the folder to add.
  const std::string docs = engine.document("a.txt").substr(0, engine.document("a.txt").rfind('/'));
  ASSERT_EQ(runJob(engine.folder(), docs, false), 0);
  EXPECT_EQ(verifyIndex(engine.folder(), messages), 0);
  EXPECT_TRUE(has(messages, "Index is OK!"));
  ASSERT_EQ(runJob(engine.folder(), "", true), 0);
  EXPECT_EQ(verifyIndex(engine.folder(), messages), 0);
  EXPECT_TRUE(has(messages, "Index is OK!"));
}

TEST_F(IndexVerifyTaskTest, ARecordWithAnotherDocIdIsReportedWithItsDump) {
  {
    // The database is closed before the same document file is opened for writing.
    TextDB db;
    ASSERT_EQ(db.openAt(engine.folder().c_str(), TextDB::kRead, ixfInfo), 0);
    ASSERT_EQ(db.open(TextDB::kRead, ixfDocFile), 0);
    ForgedDoc doc;
    ASSERT_EQ(db.getDocInfo(2, doc, false), 0);
    db.close(ixfAllFiles);
    vlrFile d;
    ASSERT_EQ(d.openFile((engine.folder() + "/INDEX_D.IX").c_str(), 7, true), 0);
    // The name key still leads to record 2, which now claims to be 3; the verifier must report the
    // id fault before it compares folder and name.
    doc.DocId = 3;
    doc.writeAs(d, 2);
    d.close();
  }
  EXPECT_EQ(verifyIndex(engine.folder(), messages), -1);
  EXPECT_TRUE(has(messages, "$E 0162 Index is corrupted.")) << messages;
  EXPECT_TRUE(has(messages, "Corrupt: id != docInfo.id"));
  EXPECT_TRUE(has(messages, "DocInfo Record\nID:                3\n"));
  EXPECT_TRUE(has(messages, "docInfo.docId = 3\n"));
  EXPECT_FALSE(has(messages, "Index is OK!"));
}

// A view whose user asks to stop at once.
class StoppingView : public StatusView {
 public:
  void refresh() override { ++refreshes; }
  int stopRequested() override { return 1; }
  void resume() override { ++resumes; }
  int refreshes = 0, resumes = 0;
};

TEST_F(IndexVerifyTaskTest, AStopConfirmedEndsTheCheckWithoutAVerdict) {
  // 1 confirms the stop and 0 declines it, after which the check resumes and runs to its verdict.
  // verify returns 0 both times, so only the messages and the view tell the two apart.
  for (int32_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    lxtest::CapturedMessages captured(answer);
    StoppingView view;
    IndexVerifyTask task;
    task.view = &view;
    EXPECT_EQ(task.verify(nullptr, engine.folder().c_str()), 0);
    EXPECT_TRUE(captured.contains("Halt verify?"));
    EXPECT_EQ(captured.contains("Index is OK!"), answer == 0);
    EXPECT_EQ(view.resumes > 0, answer == 0);
    EXPECT_GT(view.refreshes, 0);
    task.view = nullptr;
    // Cleared so that a stop confirmed in one pass does not reach the next one or a later test.
    setGlobalAbortFlag(0);
  }
}

TEST(IndexVerifyTaskChainTest, DamagedChainsAreReported) {
  // Each pair is a document id and its positions, given in stored order, the last position first.
  // The chain runs through newer and then on to older, so a fault can lie within one list or where
  // the two meet.
  struct Case {
    const char* name;
    lxtest::Lists older, newer;
    bool selfLoop;
    const char* fault;
  } cases[] = {
      // 2, then the older list's 3 and 2 again.
      {"repeated id", {{3, {1}}, {2, {1}}}, {{2, {5}}}, false, " Id out of order: 3 >= 2"},
      {"id past the documents", {}, {{9, {1}}}, false, " id > docCount: id = 9"},
      {"positions out of order", {}, {{2, {4, 4}}}, false, " Cite out of order: 4 >= 4"},
      // The same after sound documents of the list.
      {"repeated id after sound documents", {{3, {1}}}, {{3, {5}}, {2, {5}}}, false, " Id out of order: 3 >= 2"},
      {"positions out of order after sound documents", {}, {{3, {9, 2}}, {2, {6, 7}}, {1, {1}}}, false,
       " Cite out of order: 7 >= 6"},
      {"list that goes on to itself", {}, {{2, {1}}}, true, "the chain goes on to a list that is not before it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case forges a chain into an index of its own, so one case's damage cannot show in the
    // next. Its three documents make 9 an id past the end.
    lxtest::EngineIndex engine;
    ASSERT_EQ(engine.start(), 0);
    ASSERT_EQ(engine.make("Verify", {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}}), 0);
    lxtest::forgeChain(engine.folder(), c.older, c.newer, c.selfLoop);
    std::string messages;
    EXPECT_EQ(verifyIndex(engine.folder(), messages), -1);
    EXPECT_TRUE(has(messages, "Word \"forged\" Ref Pointer: ")) << messages;
    EXPECT_TRUE(has(messages, c.fault));
    EXPECT_TRUE(has(messages, "$E 0162 Index is corrupted."));
  }
}

}  // namespace
