// Searching files without an index: on the documents an index was made of,
// the scan finds the documents and hits the indexed search finds.
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "API/user_options.h"
#include "support/engine_index.h"
#include "support/temp_dir.h"

namespace {

// Per found file: its hit count and hit positions.
using Found = std::map<std::string, std::pair<int32_t, std::vector<int32_t>>>;

// Keying by file name drops the order of the results, so an indexed and a scanned search compare
// equal with == when they agree on files, counts and positions. The positions themselves stay in
// the order listed.
Found foundOf(const lxtest::FoundDocuments& result) {
  Found out;
  for (const RetrievedFile& f : result.documents) {
    // The record is packed: its numbers are copied out, never bound.
    const int32_t count = f.hitCount;
    const int32_t listed = f.hitsListed;
    // The number of positions listed is a field apart from the hit count. A negative one is taken
    // as 0, since the cast to size_t would turn it into a huge size.
    std::vector<int32_t> hits(static_cast<size_t>(listed > 0 ? listed : 0));
    // Three listed hits copy 12 bytes. With none the copy is skipped, as an empty vector's data()
    // may be null.
    if (!hits.empty()) std::memcpy(hits.data(), f.hits, hits.size() * sizeof(int32_t));
    out[f.fileName] = {count, hits};
  }
  return out;
}

// Runs a search job that names a folder and no index. The callback gets data back on each call, so
// what data points to must live until the search returns.
lxtest::FoundDocuments scan(const std::string& folder, const std::string& request, const std::string& conditions = "",
                            lxhReportCallback callback = nullptr, void* data = nullptr) {
  lxhSearchJob job;
  // The request goes through "%s" because it may hold a percent sign itself, as "ha%rbor" does,
  // and must not be read as a format.
  std::snprintf(job.request, sizeof job.request, "%s", request.c_str());
  std::snprintf(job.fileConditions, sizeof job.fileConditions, "%s", conditions.c_str());
  job.action.searchFiles = 1;
  std::snprintf(job.filesToSearch.dir, sizeof job.filesToSearch.dir, "%s", folder.c_str());
  job.pReportCallBack = callback;
  job.pReportData = data;
  return lxtest::runSearch(job);
}

// The names in the folder that start with prefix; rfind from position 0 can match only at the
// start. A folder that cannot be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    }
    closedir(d);
  }
  return out;
}

class UnindexedSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The row is limited to *.txt, which is what leaves e.log without fields. The table is written
    // before the engine starts.
    engine.writePrivate("FIELDS.DAT", "Lexhound Text Field Table\n'Subject', 'Subject:', '$$$', 0, '*.txt', 0\n");
    ASSERT_EQ(engine.start(), 0);
    userOptions().indexNumbers = true;
  }
  // The options outlive a single test, so indexNumbers is switched off again here, also after a
  // test that failed.
  void TearDown() override { userOptions().indexNumbers = false; }
  lxtest::EngineIndex engine;
};

TEST_F(UnindexedSearch, TheScanFindsWhatTheIndexFinds) {
  const std::map<std::string, std::string> docs = {
      {"a.txt", "The harbour light shone over a stormy night sea.\nIn 1995 the keeper saw a storm\n"},
      {"b.txt", "Subject: apple harvest\nA ferry left the harbour at dawn in 2003 with apples.\n"},
      {"c.txt", "Subject: lighthouse keeper\nNothing here about boats but 42 gulls and a harbor.\n"},
      {"d.txt", "storm storms stormy lighthouse far from storm\n"},
      // No field rows for it: its words are read as they come, mapped here.
      {"e.log", "Harbour lights, 1999 storms; a FERRY keeper by the lighthouse and a storm\n"},
  };
  ASSERT_EQ(engine.make("Scan", docs), 0);
  // No expected files are written out: the indexed search supplies them. For "harbour and not
  // ferry" that is a.txt alone, since b.txt and e.log hold ferry too and c.txt spells it harbor.
  // An empty request leaves the choice to the conditions.
  struct Case {
    const char* request;
    const char* conditions;
  } cases[] = {
      {"harbour", ""},
      {"\"stormy night\"", ""},
      {"lighthouse w/5 storm", ""},
      {"harbour and keeper", ""},
      {"ferry or gulls", ""},
      {"harbour and not ferry", ""},
      {"light*", ""},
      {"h?rbo*r", ""},
      {"ha%rbor", ""},
      {"1990~~2010", ""},
      {"", "xfilter (name \"b.txt\")"},
      {"storm", "xfilter (name \"d*\")"},
      {"storm w/2 xlastword", ""},
      {"subject contains apple", ""},
      {"subject contains keeper", ""},
      {"storm* and storm", ""},  // two terms with one key
  };
  for (const Case& c : cases) {
    const Found indexed = foundOf(lxtest::searchIndex(engine.folder(), c.request, c.conditions));
    // Two empty results would compare equal and prove nothing, so each case has to find at least
    // one file through the index.
    EXPECT_FALSE(indexed.empty()) << c.request << " " << c.conditions;
    const lxtest::FoundDocuments scanned = scan(engine.documentFolder(), c.request, c.conditions);
    EXPECT_EQ(foundOf(scanned), indexed) << c.request << " " << c.conditions;
    EXPECT_EQ(scanned.result, 0) << c.request;
  }
  // No document holds this word, so the scan reads them all and reports none.
  EXPECT_TRUE(foundOf(scan(engine.documentFolder(), "zebra")).empty());
  // After the seventeen scans above, no file with this prefix may be left in the private folder.
  EXPECT_TRUE(filesIn(engine.privateFile(""), "~LXFLIST").empty());
}

TEST_F(UnindexedSearch, ABinaryFileIsJudgedByItsFileConditionsAlone) {
  const int16_t saved = userOptions().binaryFiles;
  userOptions().binaryFiles = 3;
  std::string binary = "harbour";
  // The word stands both before and after the 64 zero bytes, so when the word search misses this
  // file it is not for lack of the word. The zeros come from the count constructor, because a
  // literal would end at the first one.
  binary += std::string(64, '\0') + "\x01\x02\x03 harbour \xff\xfe";
  ASSERT_EQ(engine.make("Scan", {{"tide.bin", binary}, {"note.txt", "harbour"}}), 0);
  const Found words = foundOf(scan(engine.documentFolder(), "harbour"));
  const Found byName = foundOf(scan(engine.documentFolder(), "", "xfilter (name \"*.bin\")"));
  // TearDown resets indexNumbers only, so this option is put back here, once both scans are done.
  userOptions().binaryFiles = saved;
  EXPECT_EQ(words.size(), 1u);
  EXPECT_EQ(words.count(engine.document("note.txt")), 1u);
  EXPECT_EQ(byName.size(), 1u);
  EXPECT_EQ(byName.count(engine.document("tide.bin")), 1u);
}

// What the callback keeps from one message to the next, and what the test checks afterwards.
struct Stopper {
  std::string longDocument;
  std::string current;  // the file of the last lxhReportSearching
  std::vector<std::string> opened;
  int pollsInLong = 0;
};

// Follows the scan by its messages: a searching message sets the current file, and abort polls
// count only while that file is the long one. The first such poll returns 0 and the scan goes on;
// the second returns -1, which asks it to stop.
int32_t stopInLongDocument(void* data, ReportMessage* m) {
  auto* s = static_cast<Stopper*>(data);
  if (m->code == lxhReportSearching && m->word3 != 0) {
    // word3 carries the address of the file name as an integer. The name is copied into a string,
    // so it can be compared at later messages.
    s->current = reinterpret_cast<const char*>(m->word3);
    s->opened.push_back(s->current);
  }
  if (m->code == lxhReportAbortQuery && s->current == s->longDocument) {
    // The first poll follows the message itself; a later one comes from
    // inside the document.
    if (++s->pollsInLong >= 2) return -1;
  }
  return 0;
}

TEST_F(UnindexedSearch, AStopInsideALongDocumentReportsItNotAndOpensNoFurtherFile) {
  std::string text;
  // The 3000 lines make 52890 bytes, meant to be long enough for a poll to come from inside the
  // document.
  for (int i = 0; i < 3000; ++i) text += "harbour line " + std::to_string(i) + "\n";
  ASSERT_EQ(engine.make("Scan", {{"long.txt", text}, {"b.txt", "harbour"}, {"c.txt", "harbour"}}), 0);
  Stopper stopper;
  stopper.longDocument = engine.document("long.txt");
  const Found found = foundOf(scan(engine.documentFolder(), "harbour", "", &stopInLongDocument, &stopper));
  // back() below needs at least one entry, so an empty list ends the test here.
  ASSERT_FALSE(stopper.opened.empty());
  EXPECT_EQ(stopper.opened.back(), stopper.longDocument);
  EXPECT_GE(stopper.pollsInLong, 2);
  EXPECT_EQ(found.count(stopper.longDocument), 0u);
  // The order in which files are opened is not assumed. Each file opened before the long one holds
  // the word and is found: b.txt, c.txt, long.txt gives 2 found of 3 opened, and long.txt first
  // gives 0 of 1.
  EXPECT_EQ(found.size(), stopper.opened.size() - 1);
  EXPECT_TRUE(filesIn(engine.privateFile(""), "~LXFLIST").empty());
}

TEST_F(UnindexedSearch, NoFileToScan) {
  lxtest::TempDir empty;
  const lxtest::FoundDocuments result = scan(empty.path(), "harbour");
  EXPECT_TRUE(result.documents.empty());
  // A scan with no file to read ends with -1, unlike the scans above that found something and
  // ended with 0.
  EXPECT_EQ(result.result, -1);
  EXPECT_TRUE(filesIn(engine.privateFile(""), "~LXFLIST").empty());
}

}  // namespace
