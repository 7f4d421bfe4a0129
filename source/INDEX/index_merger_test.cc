/*
 * Runs whole merges through lxhsMergeIndexes on small indexes built in temporary folders. The
 * fixture makes two sources of three documents each and an empty target; the tests then reshape
 * these with file dates, field words or added documents. Results are read back from the target in
 * three ways: its live documents by id, the id chain of a word, and the names that searches find.
 * The remaining cases cover a cleared target, a cancelled merge with its later repair, and a
 * source that cannot be opened.
 */
#include "INDEX/index_merger.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_verify_task.h"
#include "INDEX/text_db.h"
#include "IO/field_word.h"
#include "IO/key_file.h"
#include "IO/reference_list.h"
#include "OBJECTS/os_util.h"
#include "tests/support/captured_messages.h"
#include "tests/support/engine_index.h"
#include "tests/support/forged_chain.h"
#include "tests/support/temp_dir.h"

namespace {

// Makes (create) or updates the index in folder over the documents of docs.
int16_t indexFolder(const std::string& folder, const std::string& docs, bool create) {
  lxhIndexJob job;
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", folder.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
  job.create = create ? 1 : 0;
  // With empty docs nothing is added: create then makes an empty index, and without it the job is
  // an update that only takes the lock.
  job.add = docs.empty() ? 0 : 1;
  job.addToLibrary = 0;
  // Starts non-zero, so a job that never writes its result cannot pass for a success.
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  return r;
}

void setModified(const std::string& path, time_t when) {
  struct timeval times[2] = {{when, 0}, {when, 0}};
  // A failed ASSERT returns from this helper only; the calling test goes on, though it is marked
  // as failed.
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// The NUL-separated list of paths a merge job takes.
std::string pathList(const std::vector<std::string>& paths) {
  // For "t" and "s1" the bytes are t, NUL, s1, NUL, NUL; the empty string at the end stops the
  // merger's loop over the paths.
  std::string out;
  for (const std::string& p : paths) out += p + std::string(1, '\0');
  return out + std::string(1, '\0');
}

int32_t merge(const std::vector<std::string>& paths, int32_t target, bool clear, lxhReportCallback callback = nullptr,
              void* data = nullptr) {
  // The job only points into this string, so it has to live until the call returns.
  const std::string list = pathList(paths);
  MergeJob job;
  job.indexesToMerge = list.data();
  job.iTargetIndex = target;
  job.fClearTarget = clear ? 1 : 0;
  job.fAllowConcurrentAccess = 1;
  job.pReportCallBack = callback;
  job.pReportData = data;
  return lxhsMergeIndexes(&job);
}

// Maps id to short name for documents that can be read and are not cancelled. EXPECT is used
// because ASSERT cannot be used in a function that returns a value.
std::map<uint32_t, std::string> liveDocuments(const std::string& folder) {
  std::map<uint32_t, std::string> out;
  TextDB db;
  EXPECT_EQ(db.openAt(folder.c_str(), TextDB::kRead, ixfInfo), 0);
  EXPECT_EQ(db.open(TextDB::kRead, ixfDocFile), 0);
  DocInfo doc;
  for (uint32_t id = 1; id <= db.info().DocCount; ++id)
    if (db.getDocInfo(id, doc, true) == 0 && doc.CancelVer == 0) out[id] = doc.ShortName.text();
  db.close(ixfAllFiles);
  return out;
}

// The ids of a word's chain, newest first.
std::vector<int32_t> chainIds(const std::string& folder, const char* word) {
  // Stays empty when the word has no key, so a missing word shows up as a size of 0 in the
  // comparisons.
  std::vector<int32_t> ids;
  TextDB db;
  EXPECT_EQ(db.openAt(folder.c_str(), TextDB::kRead, ixfInfo), 0);
  EXPECT_EQ(db.open(TextDB::kRead, ixfKeyFile | ixfRefs), 0);
  if (db.keyFile().find(kkWord, word) == 0) {
    RefReader reader;
    reader.attach(&db.refs());
    reader.seek(static_cast<int32_t>(WordInfo::decode(db.keyFile().getInfo()).position));
    std::vector<int32_t> positions;
    // An id of 0 ends the chain. The positions are not used, but readList has to run to bring the
    // reader to the next document's id.
    for (int32_t id = reader.getId(); id != 0; id = reader.getId()) {
      ids.push_back(id);
      reader.readList(positions);
    }
  }
  db.close(ixfAllFiles);
  return ids;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class IndexMergerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine has to run before the index jobs below.
    ASSERT_EQ(engine.start(), 0);
    // The words are spread on purpose: "shared" is in all six documents, "apple" in one of each
    // source, "cherry" in a single one. No file name occurs twice, so nothing is replaced unless a
    // test arranges it.
    one.write("a1.txt", "apple shared one");
    one.write("a2.txt", "berry shared one only");
    one.write("a3.txt", "cherry shared one");
    two.write("b1.txt", "apple shared two");
    two.write("b2.txt", "date shared two");
    two.write("b3.txt", "elder shared two only");
    ASSERT_EQ(indexFolder(source1(), one.path(), true), 0);
    ASSERT_EQ(indexFolder(source2(), two.path(), true), 0);
    ASSERT_EQ(indexFolder(target(), "", true), 0);
  }
  std::string source1() const { return indexes.file("s1"); }
  std::string source2() const { return indexes.file("s2"); }
  std::string target() const { return indexes.file("t"); }

  lxtest::EngineIndex engine;
  lxtest::TempDir one, two, indexes;
};

TEST_F(IndexMergerTest, TwoSourcesIntoAnEmptyTarget) {
  ASSERT_EQ(merge({target(), source1(), source2()}, 0, false), 0);
  std::map<uint32_t, std::string> expected;
  for (const auto& [id, name] : liveDocuments(source1())) expected[id] = name;
  // The target starts empty and source 1 brings three documents, so source 2's id base is 3 and
  // its id 1 becomes 4.
  for (const auto& [id, name] : liveDocuments(source2())) expected[id + 3] = name;
  EXPECT_EQ(liveDocuments(target()), expected);
  // One list for a word of both sources: source 2's ids come first.
  EXPECT_EQ(chainIds(target(), "shared"), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
  // The ids are looked up by name, so the test does not depend on the order in which the files
  // were indexed. Inserting at the front turns the map's rising ids into the falling order of a
  // chain.
  std::vector<int32_t> apple;
  for (const auto& [id, name] : expected)
    if (name == "a1.txt" || name == "b1.txt") apple.insert(apple.begin(), static_cast<int32_t>(id));
  EXPECT_EQ(chainIds(target(), "apple"), apple);
  // It answers as an index made of all six documents.
  lxtest::TempDir all;
  for (const auto& d : {one.file("a1.txt"), one.file("a2.txt"), one.file("a3.txt")})
    all.write(baseName(d), lxtest::readFile(d));
  for (const auto& d : {two.file("b1.txt"), two.file("b2.txt"), two.file("b3.txt")})
    all.write(baseName(d), lxtest::readFile(d));
  ASSERT_EQ(indexFolder(indexes.file("all"), all.path(), true), 0);
  const std::vector<std::string> requests = {
      "apple", "shared", "one and not only", "apple or elder", "two w/2 only", "berry and cherry", "s*", "absent"};
  // Comparing names rather than ids lets the two indexes number their documents differently.
  EXPECT_EQ(lxtest::foundNames(target(), requests), lxtest::foundNames(indexes.file("all"), requests));
  lxtest::CapturedMessages messages;
  IndexVerifyTask verify;
  EXPECT_EQ(verify.verify(nullptr, target().c_str()), 0);
  EXPECT_TRUE(messages.contains("Index is OK!")) << ::testing::PrintToString(messages.texts());
}

TEST_F(IndexMergerTest, ANewerSourceCopyReplacesTheTargetsAndAnOlderOneAddsNothing) {
  // The target holds a2.txt and a3.txt as they were at 1000; the source
  // was made with a2.txt at 2000 and a3.txt at 500.
  setModified(one.file("a2.txt"), 1000);
  setModified(one.file("a3.txt"), 1000);
  // The dates are set before each indexing because the index stores them as they are at that
  // moment. This update gives the target ids 1 to 3.
  ASSERT_EQ(indexFolder(target(), one.path(), false), 0);
  setModified(one.file("a2.txt"), 2000);
  setModified(one.file("a3.txt"), 500);
  // Made anew so that the source holds the changed dates instead of those from SetUp.
  ASSERT_EQ(indexFolder(source1(), one.path(), true), 0);
  const std::map<uint32_t, std::string> before = liveDocuments(target());
  ASSERT_EQ(before.size(), 3u);
  // The target is second in the list here, which also tests an iTargetIndex other than 0.
  ASSERT_EQ(merge({source1(), target()}, 1, false), 0);
  const std::map<uint32_t, std::string> after = liveDocuments(target());
  // a2.txt moved to the new id 4; a1.txt, as old as the target's, and a3.txt stay.
  std::map<uint32_t, std::string> expected;
  uint32_t a2 = 0;
  for (const auto& [id, name] : before) {
    if (name == "a2.txt")
      a2 = id;
    else
      expected[id] = name;
  }
  // Only a2.txt is newer (2000 against 1000), so one document is added after the target's three
  // and gets id 4; its old id drops out as cancelled.
  expected[4] = "a2.txt";
  EXPECT_EQ(after, expected);
  // Ids start at 1, so 0 would mean that the target never held a2.txt and nothing was replaced.
  EXPECT_NE(a2, 0u);
  EXPECT_EQ(lxtest::foundNames(target(), {"berry"}).at("berry"), std::set<std::string>{"a2.txt"});
}

TEST_F(IndexMergerTest, FieldWordsTakeTheTargetsFieldNumbers) {
  // Source: "Subject" is field 3, and "zebra" is in it where "apple" is
  // in the body (a1.txt).
  lxtest::addFieldWord(source1(), "zebra", 3, "apple", {"Author", "Title", "Subject"});
  {
    // Target: "Subject" is field 10.
    TextDB db;
    ASSERT_EQ(db.openAt(target().c_str(), TextDB::kRead | TextDB::kWrite, ixfInfo), 0);
    // Nine filler fields push "Subject" to number 10, so a merge that kept the source's number 3
    // would file zebra under f3.
    for (int i = 1; i <= 9; ++i) db.info().fields.add(("f" + std::to_string(i)).c_str());
    db.info().fields.add("Subject");
    db.close(ixfAllFiles);
  }
  ASSERT_EQ(merge({target(), source1()}, 0, false), 0);
  // The Title search makes sure that zebra did not turn up under another field.
  const auto found = lxtest::foundNames(target(), {"Subject contains zebra", "Title contains zebra"});
  EXPECT_EQ(found.at("Subject contains zebra"), std::set<std::string>{"a1.txt"});
  EXPECT_TRUE(found.at("Title contains zebra").empty());
  XString renumbered;
  makeFieldWord(renumbered, "zebra", 10);
  // Looks up the key with number 10 directly, so the renumbering is checked in the key file as
  // well as through a search.
  EXPECT_EQ(chainIds(target(), renumbered.text()).size(), 1u);
}

TEST_F(IndexMergerTest, ClearTargetMakesItAnew) {
  ASSERT_EQ(indexFolder(target(), two.path(), false), 0);
  ASSERT_EQ(liveDocuments(target()).size(), 3u);
  ASSERT_EQ(merge({source1(), target()}, 1, true), 0);
  // The ids match too: a target made anew has no documents, so the id base is 0 and source 1 keeps
  // its numbers.
  EXPECT_EQ(liveDocuments(target()), liveDocuments(source1()));
  EXPECT_TRUE(lxtest::foundNames(target(), {"elder"}).at("elder").empty());
}

// The merger first asks after it has handled a document, so the target has already been written to
// when this stops the merge.
int32_t cancelAtOnce(void*, ReportMessage* message) { return message->code == 0 ? 1 : 0; }

TEST_F(IndexMergerTest, ACancelKeepsTheRecordAndTheNextLockRepairsTheTarget) {
  ASSERT_EQ(indexFolder(target(), two.path(), false), 0);
  // Taken before the merge, as the state the repair has to bring back.
  const auto before = lxtest::foundNames(target(), {"apple", "shared", "date"});
  EXPECT_EQ(merge({target(), source1()}, 0, false, &cancelAtOnce), -1);
  // A merge that does not complete leaves its update record in the target, and the repair depends
  // on it.
  EXPECT_GT(fileSize((target() + "/INDEX_X.IX").c_str()), 0);  // the update record
  // An update takes the lock and repairs the target first.
  ASSERT_EQ(indexFolder(target(), "", false), 0);
  // Three again: the document added before the cancel is gone and the target's own are still live.
  EXPECT_EQ(liveDocuments(target()).size(), 3u);
  EXPECT_EQ(lxtest::foundNames(target(), {"apple", "shared", "date"}), before);
}

TEST_F(IndexMergerTest, AnIndexThatCannotBeOpenedFailsTheMerge) {
  lxhErrorHandler errors(10, 4096);
  const std::string list = pathList({target(), indexes.file("none")});
  MergeJob job;
  job.indexesToMerge = list.data();
  // Collects the open error, so the test can see that the failure was reported as well as
  // returned.
  job.errorHandler = &errors;
  EXPECT_EQ(lxhsMergeIndexes(&job), -1);
  EXPECT_EQ(job.result, -1);
  EXPECT_GE(errors.count, 1);
  // Opening fails before any document is copied, so the target stays empty.
  EXPECT_TRUE(liveDocuments(target()).empty());
}

}  // namespace
