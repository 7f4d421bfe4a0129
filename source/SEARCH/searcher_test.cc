/*
 * Runs search jobs over a small index written by hand and checks what they find, count and report.
 * The fixture puts each word's documents and positions straight into the index files, so expected
 * results can be worked out from the postings in SetUp(). A test fills a job with prepareJob(),
 * runs it through Searcher::doSearchJob() and compares what the callback gathered with the job's
 * own counts and the error list. Jobs of one test share the fixture's index and error list, which
 * is why errors.clear() comes before runs whose errors are counted.
 */
#include "SEARCH/searcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "API/job_settings.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_search_notification_item.h"
#include "API/user_options.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "INDEX/text_db.h"
#include "IO/cite_table.h"
#include "IO/index_info.h"
#include "IO/key_file.h"
#include "IO/reference_list.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/file_constraint.h"
#include "SEARCH/search_results_file.h"
#include "SEARCH/search_term.h"
#include "support/temp_dir.h"

namespace {

// Installed as the index sleep function while a fixture is in use, so a call of it returns at
// once.
void noPause(int32_t) {}

using Postings = std::vector<std::pair<int32_t, std::vector<int32_t>>>;  // descending ids

// An index of three documents whose words are written by hand.
class SearcherTest : public ::testing::Test {
 protected:
  // Builds the index in an order that matters: the maker creates the folder, the documents'
  // records go in, then the postings that refer to their ids, and the index is closed before a job
  // opens it by its path.
  void SetUp() override {
    lx::setIndexSleep(&noPause);
    lx::setPrivateDirectory(work.path().c_str());
    lx::indexLibrary().clear();
    dir = work.file("ix");
    IndexMaker maker(nullptr);
    maker.addToLibrary = 0;
    ASSERT_EQ(maker.make(dir.c_str(), "Docs", false), 0);
    work.write("ix/INDEX_N.IX", "the\r\nof\r\n");
    TextDB db;
    ASSERT_EQ(db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), 0);
    // Each document is entered twice, as a record under its id and as a name. PathId has to be
    // filled in first, because both calls are given the finished DocInfo. DocCount follows the id,
    // so it ends at 3.
    for (uint32_t id = 1; id <= 3; ++id) {
      DocInfo d;
      std::string name = "/data/doc" + std::to_string(id) + ".txt";
      d.FileName = name.c_str();
      d.DisplayName = name.c_str();
      PathName(name.c_str()).getFileName(d.ShortName);
      d.WordCount = 50;
      d.PathId = static_cast<uint32_t>(db.getPathId(name.c_str()));
      d.DocId = id;
      // The mark goes on the record alone. Document 2 keeps its postings under alpha and gamma, so
      // a search still meets it there and has to skip it by its record.
      if (id == 2 && cancelSecond) d.CancelVer = 1;
      ASSERT_EQ(db.putDocInfo(id, d, false), 0);
      ASSERT_EQ(db.addDocName(d), 0);
      db.info().DocCount = id;
    }
    if (cancelSecond) db.info().ObsoleteCount = 1;
    // The hit counts expected further down come from these three lists. In document 3 alpha and
    // beta are neighbours at 2 and 3, while in document 1 they stand five apart at 4 and 9.
    addWord(db, "alpha", {{3, {2, 7}}, {2, {1}}, {1, {4}}});
    addWord(db, "beta", {{3, {3}}, {1, {9}}});
    addWord(db, "gamma", {{2, {5}}});
    // The attribute words of every document, as the indexer stores them.
    std::map<std::string, std::vector<int32_t>> attributes;
    // Counting down leaves each word's ids descending, as Postings wants them: a word of all three
    // documents collects 3, 2, 1. The unsigned id ends the loop on reaching 0.
    for (uint32_t id = 3; id >= 1; --id) {
      DocInfo d;
      ASSERT_EQ(db.getDocInfo(id, d, false), 0);
      StringList words(4096);
      makeFileConstraintWords(d, words);
      for (int32_t i = 0; i < words.count(); ++i) attributes[words.at(i)].push_back(static_cast<int32_t>(id));
    }
    for (auto& [word, ids] : attributes) {
      Postings p;
      // Attribute words have documents but no positions, so such a word is stored with a citation
      // count of 0 and a document count above 0.
      for (int32_t id : ids) p.push_back({id, {}});
      addWord(db, word.c_str(), p);
    }
    // The field must be added first, since the number it gets becomes part of the key that
    // makeFieldWord() builds for pear.
    const int32_t title = db.info().fields.add("Title");
    XString fieldWord(64);
    makeFieldWord(fieldWord, "pear", title);
    addWord(db, fieldWord.text(), {{1, {2}}});
    db.close(ixfAllFiles);
    // A list of folders ends with an empty entry, hence two NULs after the single folder. They are
    // appended as characters because a literal would end at its first NUL.
    indexes = dir + std::string(1, '\0') + std::string(1, '\0');
  }
  // Takes back the two settings made in SetUp(), so that neither the temporary folder nor noPause
  // stays in force after the test.
  void TearDown() override {
    lx::setPrivateDirectory(nullptr);
    lx::setIndexSleep(nullptr);
  }
  // Appends one word's posting list to the reference file and then enters the word in the key file
  // with the list's start and totals. The start is the file's length before writing, so it must be
  // read first. For alpha the totals are 4 citations in 3 documents.
  void addWord(TextDB& db, const char* word, const Postings& docs) {
    IOFile& refs = db.refs();
    const int32_t at = refs.getLength();
    RefWriter w;
    w.attach(&refs);
    w.seek(at);
    CiteTable positions;
    int32_t cites = 0;
    for (const auto& d : docs) {
      ASSERT_EQ(w.putId(d.first), 0);
      fillCiteTableFromArray(d.second.data(), static_cast<int32_t>(d.second.size()), positions);
      w.writeList(positions);
      cites += static_cast<int32_t>(d.second.size());
    }
    // The list is ended and flushed before the key is added, so the key never points at a list
    // that is still being written.
    w.endList(0);
    refs.flush();
    WordInfo info;
    info.position = static_cast<uint32_t>(at);
    info.citeCount = static_cast<uint32_t>(cites);
    info.docIdCount = static_cast<uint32_t>(docs.size());
    uint8_t bytes[12];
    info.encode(bytes);
    ASSERT_EQ(db.keyFile().addWithInfo(kkWord, word, bytes, nullptr), 0);
  }

  // What one job's callback saw. Use a new one for each job whose results are compared, since
  // record() appends and never clears.
  struct Seen {
    std::vector<int32_t> codes;
    std::vector<std::string> found;
    std::map<std::string, std::vector<int32_t>> hits;
    std::vector<int32_t> hitCounts;  // word 1 of each 2004
    int32_t abortAnswer = 0;
    int32_t pollsBeforeStop = -1;  // answer abortAnswer from this 1001 on
    int32_t polls = 0;
  };
  // The callback of most tests. It is static and finds its Seen through the data pointer, so
  // pReportData must point to a Seen whenever this function is the callback.
  static int32_t record(void* data, ReportMessage* m) {
    auto* seen = static_cast<Seen*>(data);
    seen->codes.push_back(m->code);
    if (m->code == lxhReportAbortQuery) {
      ++seen->polls;
      // With pollsBeforeStop at 3, polls 1 to 3 get 0 and the fourth and later ones get
      // abortAnswer. At 0 the first poll is already answered with it, and a negative value never
      // stops the job.
      return (seen->pollsBeforeStop >= 0 && seen->polls > seen->pollsBeforeStop) ? seen->abortAnswer : 0;
    }
    if (m->code == lxhReportFound) {
      std::string name = reinterpret_cast<const char*>(m->word3);
      seen->found.push_back(name);
      seen->hitCounts.push_back(static_cast<int32_t>(m->word1));
      auto* item = reinterpret_cast<lxhSearchNotificationItem*>(m->word2);
      if (item) {
        const int32_t* h = item ? static_cast<const int32_t*>(item->hits) : nullptr;
        // The positions end with a 0, which therefore can't be a position itself: alpha in
        // document 3 arrives as 2, 7, 0. They are copied here, during the callback.
        for (int32_t i = 0; h && h[i]; ++i) seen->hits[name].push_back(h[i]);
      }
    }
    return 0;
  }
  // Fills in what the tests have in common. The job is left holding addresses of seen, errors and
  // the text of indexes, so these must outlive the run. It doesn't touch searchHandle, searchFlags
  // or resultsHandle, which a test sets after this call.
  void prepareJob(lxhSearchJob& job, const char* request, Seen& seen) {
    copyString(job.request, request, sizeof job.request);
    job.indexesToSearch = indexes.c_str();
    job.action.searchIndexes = 1;
    job.pReportCallBack = &SearcherTest::record;
    job.pReportData = &seen;
    job.errorHandler = &errors;
    job.sortType = 1;
    copyString(job.output.resultsName, work.file("r.srs").c_str(), sizeof job.output.resultsName);
  }
  // Drops the polls so that a message sequence can be compared without regard to how often the job
  // asked whether to stop.
  static std::vector<int32_t> withoutPolls(const std::vector<int32_t>& codes) {
    std::vector<int32_t> out;
    for (int32_t c : codes)
      if (c != lxhReportAbortQuery) out.push_back(c);
    return out;
  }

  lxtest::TempDir work;
  std::string dir, indexes;
  bool cancelSecond = false;
  lxhErrorHandler errors{20, 4000};
};

// Documents are expected with the highest id first, the order of the postings. For instance, alpha
// is in 3, 2 and 1 and beta in 3 and 1, so "alpha and not beta" leaves document 2, and "beta and
// gamma" leaves none.
TEST_F(SearcherTest, AndOrAndTheMessageSequence) {
  struct Case {
    const char* request;
    std::vector<std::string> found;
  } cases[] = {
      {"alpha and beta", {"/data/doc3.txt", "/data/doc1.txt"}},
      {"alpha or gamma", {"/data/doc3.txt", "/data/doc2.txt", "/data/doc1.txt"}},
      {"beta and gamma", {}},
      {"alpha and not beta", {"/data/doc2.txt"}},
      {"unknownword or gamma", {"/data/doc2.txt"}},
      {"title contains pear", {"/data/doc1.txt"}},
      {"beta and the", {"/data/doc3.txt", "/data/doc1.txt"}},  // the noise word matches every document
      {"the or of", {}},
      {"author contains pear", {}},  // a field the index lacks: nothing, and no error of its own
  };
  for (const Case& c : cases) {
    Seen seen;
    lxhSearchJob job;
    prepareJob(job, c.request, seen);
    errors.clear();
    int16_t r = Searcher::doSearchJob(job);
    EXPECT_EQ(seen.found, c.found) << c.request;
    // Finding nothing gives -1 although the job ran to its end; the messages below are then the
    // same but for the found ones.
    EXPECT_EQ(r, c.found.empty() ? -1 : 0) << c.request;
    EXPECT_EQ(int32_t{job.fileCount}, static_cast<int32_t>(c.found.size()));
    std::vector<int32_t> expect = {lxhReportSearchBegin, lxhReportSearching};
    for (size_t i = 0; i < c.found.size(); ++i) expect.push_back(lxhReportFound);
    expect.push_back(lxhReportSearchEnd);
    expect.push_back(lxhReportJobEnd);
    EXPECT_EQ(withoutPolls(seen.codes), expect) << c.request;
    // Every message but 1003 is followed by a poll.
    for (size_t i = 0; i + 1 < seen.codes.size(); ++i) {
      if (seen.codes[i] != lxhReportAbortQuery && seen.codes[i] != lxhReportJobEnd) {
        EXPECT_EQ(seen.codes[i + 1], lxhReportAbortQuery) << i;
      }
    }
    // An empty result is recorded as one error, 122. The list was cleared before the run, so the
    // count belongs to this request.
    if (c.found.empty()) {
      ASSERT_EQ(int32_t{errors.count}, 1);
      EXPECT_EQ(errors.getCode(0), 122);
    }
  }
}

// Document 3 shows the positions of both words merged in order: alpha's 2 and 7 with beta's 3 give
// 2, 3, 7. Document 1 adds 4 and 9, which makes 5 hits for the job.
TEST_F(SearcherTest, HitsAndTheResultsFile) {
  Seen seen;
  lxhSearchJob job;
  prepareJob(job, "alpha and beta", seen);
  ASSERT_EQ(Searcher::doSearchJob(job), 0);
  EXPECT_EQ(seen.hits["/data/doc3.txt"], (std::vector<int32_t>{2, 3, 7}));
  EXPECT_EQ(int32_t{job.hitCount}, 5);
  SearchResultsFile f;
  ASSERT_EQ(f.open(job.output.resultsName, 1), 0);
  EXPECT_EQ(f.getRecordCount(), 2);
  EXPECT_EQ(f.header.fileCount, 2);
  ASSERT_EQ(f.readFirstItem(), 0);
  EXPECT_EQ(f.item.Score, 3u);  // a plain request scores by hits
  f.close();
}

// A kept searcher reuses its tree, hit lists and hit table from job to job:
// every job finds what a new searcher finds, hits included.
TEST_F(SearcherTest, AKeptSearcherFindsWhatANewOneFinds) {
  // Neighbouring requests differ in kind (and, phrase, or, distance, single word, not), so a tree
  // or hit list left over from one would show in the next.
  const char* requests[] = {"alpha and beta", "alpha beta",         "alpha or gamma",     "alpha w/3 beta",
                            "gamma",          "alpha and not beta", "alpha beta or gamma"};
  Searcher kept;
  // The second round makes the first request follow the last one, on a searcher that has been
  // through all of them.
  for (int round = 0; round < 2; ++round) {
    for (const char* request : requests) {
      Seen fresh, reused;
      lxhSearchJob a, b;
      prepareJob(a, request, fresh);
      prepareJob(b, request, reused);
      b.searchHandle = &kept;
      errors.clear();
      Searcher::doSearchJob(a);
      errors.clear();
      Searcher::doSearchJob(b);
      // Without this check two empty results would agree and the comparisons below would prove
      // nothing.
      EXPECT_FALSE(fresh.found.empty()) << request;
      EXPECT_EQ(fresh.found, reused.found) << request << ", round " << round;
      EXPECT_EQ(fresh.hits, reused.hits) << request << ", round " << round;
      EXPECT_EQ(fresh.hitCounts, reused.hitCounts) << request << ", round " << round;
      // Then without records: the kept searcher's record of the last
      // document found is never shown again.
      Seen delayedFresh, delayedReused;
      prepareJob(a, request, delayedFresh);
      prepareJob(b, request, delayedReused);
      // Both jobs are run a second time, and prepareJob() leaves the flags and the handle alone,
      // so they are set again here.
      a.searchFlags = b.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
      a.searchHandle = nullptr;
      b.searchHandle = &kept;
      Searcher::doSearchJob(a);
      Searcher::doSearchJob(b);
      // The names are all empty in this mode, so this comparison comes down to the number of
      // documents found.
      EXPECT_EQ(delayedFresh.found, delayedReused.found) << request << ", round " << round;
      for (const std::string& name : delayedReused.found) EXPECT_EQ(name, "") << request;
    }
  }
}

// With nobody to see the hits (a delayed callback, no destination) only
// each document's hit count is found: the same counts as a search that
// keeps the hits, and words whose positions meet counted once.
TEST_F(SearcherTest, ACountOnlySearchFindsTheSameHitCounts) {
  // The counts follow from the postings. "alpha w/5 beta" takes positions 2, 3 and 7 in document 3
  // (distances 1 and 4) and 4 and 9 in document 1 (distance 5), giving 3 and 2. With w/1 only 2
  // and 3 remain, in document 3. A noise word adds no hits, so "beta and the" counts beta alone.
  struct Case {
    const char* request;
    std::vector<int32_t> hitCounts;  // documents 3, 2, 1 as found
  } cases[] = {
      {"alpha", {2, 1, 1}},
      {"alpha or beta", {3, 1, 2}},
      {"alpha and beta", {3, 2}},
      {"alpha or alpha", {2, 1, 1}},  // one word twice: its positions once
      {"alph* or gamma", {2, 2, 1}},
      {"beta and gamma", {}},
      {"beta and the", {1, 1}},
      // Requests of positions: evaluated alike, the hits not copied.
      {"alpha beta", {2}},
      {"alpha w/5 beta", {3, 2}},
      {"alpha and not beta", {1}},
      {"(alpha w/1 beta) or gamma", {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Seen kept, counted;
    lxhSearchJob withHits;
    prepareJob(withHits, c.request, kept);
    Searcher::doSearchJob(withHits);
    EXPECT_EQ(kept.hitCounts, c.hitCounts);
    lxhSearchJob countOnly;
    prepareJob(countOnly, c.request, counted);
    // Delayed records keep the hits from the callback, and results in memory without a result set
    // leave them no other destination. Both settings are needed for a search that only counts.
    countOnly.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
    countOnly.output.listingFlags = lxhSearchJob::kResultsInMemory;
    Searcher::doSearchJob(countOnly);
    EXPECT_EQ(counted.hitCounts, c.hitCounts);
    EXPECT_EQ(int32_t{countOnly.hitCount}, int32_t{withHits.hitCount});
    EXPECT_EQ(withoutPolls(counted.codes), withoutPolls(kept.codes));
  }
}

// "alpha and beta" has just two documents, so there the stop falls on its last one and shows in
// abortState rather than in the number found.
TEST_F(SearcherTest, ACountOnlySearchStopsAtThePollThatSaysSo) {
  // Polls follow 2001, 2003 and each 2004: a stop from the fourth on ends
  // the search after the second document, counted or kept alike.
  for (const char* request : {"alpha", "alpha or beta", "alpha and beta"}) {
    SCOPED_TRACE(request);
    Seen kept, counted;
    kept.pollsBeforeStop = counted.pollsBeforeStop = 3;
    kept.abortAnswer = counted.abortAnswer = -1;
    lxhSearchJob withHits;
    prepareJob(withHits, request, kept);
    Searcher::doSearchJob(withHits);
    lxhSearchJob countOnly;
    prepareJob(countOnly, request, counted);
    countOnly.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
    countOnly.output.listingFlags = lxhSearchJob::kResultsInMemory;
    Searcher::doSearchJob(countOnly);
    EXPECT_EQ(counted.hitCounts.size(), 2u);
    EXPECT_EQ(counted.hitCounts, kept.hitCounts);
    // The polls are compared as well, so both kinds of search have to ask equally often and at the
    // same places.
    EXPECT_EQ(counted.codes, kept.codes);
    EXPECT_EQ(int32_t{countOnly.abortState}, -1);
  }
}

// The first poll follows the begin message, before an index is named, so no searching message may
// appear. The two end messages still come, so a caller can rely on them after a stop.
TEST_F(SearcherTest, AStopAtTheFirstPollSearchesNoIndex) {
  Seen seen;
  seen.pollsBeforeStop = 0;
  seen.abortAnswer = -1;
  lxhSearchJob job;
  prepareJob(job, "alpha", seen);
  EXPECT_EQ(Searcher::doSearchJob(job), -1);
  EXPECT_EQ(withoutPolls(seen.codes),
            (std::vector<int32_t>{lxhReportSearchBegin, lxhReportSearchEnd, lxhReportJobEnd}));
  EXPECT_EQ(int32_t{job.abortState}, -1);
  EXPECT_EQ(int32_t{errors.count}, 0);  // no "No files retrieved" after a stop
}

// The request is recognised after leading blanks and in either case, but only from its start:
// "xkwzversion" gets no answer. The others without an answer check that a shortened or unknown
// word finds nothing.
TEST_F(SearcherTest, DiagnosticRequestsAnswerWithOneDocument) {
  struct Case {
    const char* request;
    const char* answer;  // the found document's name begins so; null: none
  } cases[] = {
      {"  KwZVersion", "Lexhound engine build 5255, "},
      {"kwznotice", "Lexhound engine. All rights reserved by its authors."},
      {"kwzother", nullptr},
      {"kw", nullptr},
      {"k", nullptr},
      {"xkwzversion", nullptr},
  };
  for (const Case& c : cases) {
    Seen seen;
    lxhSearchJob job;
    prepareJob(job, c.request, seen);
    errors.clear();
    Searcher::doSearchJob(job);
    if (c.answer) {
      ASSERT_EQ(seen.found.size(), 1u) << c.request;
      // A search backwards from position 0 can match only at the start, so this tests the
      // beginning of the name and leaves the rest open.
      EXPECT_EQ(seen.found[0].rfind(c.answer, 0), 0u) << c.request << ": " << seen.found[0];
    } else {
      EXPECT_TRUE(seen.found.empty()) << c.request;
    }
  }
}

// With neither words nor file conditions the job ends before its first message: not even the begin
// and end messages are sent.
TEST_F(SearcherTest, BlankRequestIsRefusedSilently) {
  Seen seen;
  lxhSearchJob job;
  prepareJob(job, "", seen);
  EXPECT_EQ(Searcher::doSearchJob(job), -1);
  EXPECT_TRUE(seen.codes.empty());
}

TEST_F(SearcherTest, TheIndexReadsTheRequestWithItsOwnAlphabet) {
  // The index's alphabet breaks words at "x": "alphaxbeta" is the phrase
  // "alpha beta" there, one word of the default alphabet.
  work.write("ix/INDEX_A.IX", "Lexhound Alphabet File\n\n[Spaces]\n x\n\n[End]\n");
  struct Case {
    const char* request;
    std::vector<std::string> found;
  } cases[] = {
      {"alphaxbeta", {"/data/doc3.txt"}},
      {"alpha and beta", {"/data/doc3.txt", "/data/doc1.txt"}},
      {"alphaxbeta or gamma", {"/data/doc3.txt", "/data/doc2.txt"}},
  };
  Searcher searcher;  // kept: the index stays open from job to job
  // In the second round the index is already open, and the request must still be split by its
  // alphabet. As a phrase, "alphaxbeta" fits document 3 alone, where the words stand at 2 and 3.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      Seen seen;
      lxhSearchJob job;
      prepareJob(job, c.request, seen);
      job.searchHandle = &searcher;
      errors.clear();
      Searcher::doSearchJob(job);
      EXPECT_EQ(seen.found, c.found) << c.request << ", round " << round;
    }
  }
}

TEST_F(SearcherTest, EachIndexOfTheListGetsTheTreeAsParsed) {
  // An index that cannot be opened leaves the job's tree unused for the
  // next one; an index searched leaves it changed, and the next one parses
  // the request again.
  work.write("ix/INDEX_A.IX", "Lexhound Alphabet File\n\n[Spaces]\n x\n\n[End]\n");
  const std::string missing = work.file("none");
  const std::string lists[] = {missing + '\0' + dir + '\0' + '\0', dir + '\0' + dir + '\0' + '\0',
                               dir + '\0' + missing + '\0' + dir + '\0' + '\0'};
  // How often the good folder occurs in each list, and so how many times the single search's
  // documents are expected, one whole run after another.
  const size_t times[] = {1, 2, 2};
  for (const char* request : {"alphaxbeta or gamma", "alpha and beta"}) {
    // The same request over the folder once gives the yardstick for the three lists, so no names
    // need to be written out here.
    Seen one;
    lxhSearchJob single;
    prepareJob(single, request, one);
    errors.clear();
    Searcher::doSearchJob(single);
    ASSERT_FALSE(one.found.empty()) << request;
    for (size_t i = 0; i < 3; ++i) {
      Seen seen;
      lxhSearchJob job;
      prepareJob(job, request, seen);
      job.indexesToSearch = lists[i].c_str();
      errors.clear();
      Searcher::doSearchJob(job);
      std::vector<std::string> expected;
      for (size_t k = 0; k < times[i]; ++k) expected.insert(expected.end(), one.found.begin(), one.found.end());
      EXPECT_EQ(seen.found, expected) << request << ", list " << i;
    }
  }
}

TEST_F(SearcherTest, DelayedDocInfoSendsNoItemAndNeverAnotherRecord) {
  Seen seen;
  lxhSearchJob job;
  prepareJob(job, "alpha", seen);
  job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
  ASSERT_EQ(Searcher::doSearchJob(job), 0);
  EXPECT_EQ(seen.found.size(), 3u);
  EXPECT_TRUE(seen.hits.empty());  // word 2 was 0
  // Without records the documents have no names, not the previous one's.
  for (const std::string& name : seen.found) EXPECT_EQ(name, "");
}

// Runs the fixture with document 2 marked obsolete. The flag must be set before the base SetUp(),
// which reads it while writing the records and the obsolete count.
class SearcherObsoleteTest : public SearcherTest {
 protected:
  void SetUp() override {
    cancelSecond = true;
    SearcherTest::SetUp();
  }
};

TEST_F(SearcherObsoleteTest, ObsoleteDocumentsAreSkipped) {
  Seen seen;
  lxhSearchJob job;
  prepareJob(job, "alpha", seen);
  ASSERT_EQ(Searcher::doSearchJob(job), 0);
  EXPECT_EQ(seen.found, (std::vector<std::string>{"/data/doc3.txt", "/data/doc1.txt"}));
}

}  // namespace

namespace {

// A handle arrives as a plain pointer, so it has to be checked before use: foreign is readable
// memory that holds no searcher, and must be refused like null.
TEST(SearcherHandles, OnlyLiveSearchersAreAccepted) {
  auto* s = new Searcher;
  EXPECT_EQ(Searcher::fromHandle(s), s);
  int foreign[64] = {};
  EXPECT_EQ(Searcher::fromHandle(foreign), nullptr);
  EXPECT_EQ(Searcher::fromHandle(nullptr), nullptr);
  delete s;
  EXPECT_EQ(Searcher::fromHandle(s), nullptr);  // refused without reading the freed memory
}

}  // namespace

namespace {

// Gives the tests of limits and result sets a suite name of their own over the same index.
class SearcherLimitsTest : public SearcherTest {};

// State of slowFirstPoll(): the polls counted so far and the messages in the order they came.
struct SlowCaller {
  int32_t polls = 0;
  std::vector<int32_t> codes;
};

// Sleeps 1100 ms in the first poll only, because the counter is compared before it is raised. It
// answers 0 throughout, so a stop can't come from the caller.
int32_t slowFirstPoll(void* data, ReportMessage* m) {
  auto* c = static_cast<SlowCaller*>(data);
  c->codes.push_back(m->code);
  if (m->code == lxhReportAbortQuery && c->polls++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  return 0;
}

TEST_F(SearcherLimitsTest, TheTimeLimitStopsTheSearchAndIsRecordedOnce) {
  Seen unused;
  SlowCaller caller;
  lxhSearchJob job;
  prepareJob(job, "alpha", unused);
  job.pReportCallBack = slowFirstPoll;
  job.pReportData = &caller;
  // The limit of one second is shorter than the first poll's 1.1 seconds, so it has passed before
  // an index is searched and the searching message is missing below.
  job.timeoutSeconds = 1;
  EXPECT_EQ(Searcher::doSearchJob(job), -1);
  EXPECT_EQ(withoutPolls(caller.codes),
            (std::vector<int32_t>{lxhReportSearchBegin, lxhReportSearchEnd, lxhReportJobEnd}));
  // Exactly one error: the timeout is neither repeated nor joined by the error for an empty
  // result.
  ASSERT_EQ(int32_t{errors.count}, 1);
  EXPECT_EQ(errors.getCode(0), 13);
  EXPECT_STREQ(errors.getMessage(0), "$E 0013 Operation timed out");
}

TEST_F(SearcherLimitsTest, TheSearchLimitStopsAfterItsDocuments) {
  Seen seen;
  lxhSearchJob job;
  prepareJob(job, "alpha", seen);
  userOptions().searchOptions.searchLimit = 2;
  Searcher searcher(lx::searchSettings());  // the limit when the searcher is made
  // Set back before the job runs: the searcher must go by the limit it was made with, and later
  // tests must not meet this one.
  userOptions().searchOptions.searchLimit = 0;
  job.searchHandle = &searcher;
  // Reaching the limit counts as success, unlike a stop by the caller or by the time limit, which
  // give -1.
  EXPECT_EQ(Searcher::doSearchJob(job), 0);
  EXPECT_EQ(seen.found.size(), 2u);  // three documents hold alpha
  bool asked = false;
  // Looks through the whole list, since the place of error 161 among other entries is not fixed
  // here.
  for (int32_t i = 0; i < errors.count; ++i)
    if (errors.getCode(i) == 161) asked = true;
  EXPECT_TRUE(asked);
}

}  // namespace

#include "SEARCH/search_results.h"

namespace {

// A capacity of 0 keeps every document in the order found, while 1 keeps only the best.
TEST_F(SearcherLimitsTest, AResultSetKeepsTheBestDocuments) {
  for (int32_t capacity : {0, 1}) {
    Seen seen;
    lxhSearchJob job;
    prepareJob(job, "alpha", seen);
    CSearchResults set(capacity, 0);
    job.resultsHandle = &set;
    job.output.listingFlags = lxhSearchJob::kResultsInMemory;
    ASSERT_EQ(Searcher::doSearchJob(job), 0);
    // The set's totals cover what was found, not what was kept: 3 documents with 2 + 1 + 1 = 4
    // hits, even when a single document stays in it.
    EXPECT_EQ(set.fileCount, 3);
    EXPECT_EQ(set.hitCount, 4);
    EXPECT_STREQ(set.request.text(), "alpha");
    CSearchResultsItem it;
    ASSERT_EQ(set.getDocInfo(0, it), 0);
    if (capacity == 1) {
      EXPECT_EQ(set.documentCount(), 1);
      EXPECT_STREQ(it.record().fileName, "/data/doc3.txt");  // two hits: the best score
    } else {
      EXPECT_EQ(set.documentCount(), 3);
      EXPECT_STREQ(it.record().fileName, "/data/doc3.txt");  // the order found
    }
  }
}

}  // namespace

namespace {

TEST_F(SearcherLimitsTest, ABestNSetStopsAtThePollThatSaysSoAsAPlainOneDoes) {
  // The best documents counted first and handed on after: the messages,
  // their polls and so the stop come as in a search without the filter.
  for (const char* request : {"alpha", "alpha or beta", "alpha and beta", "\"alpha beta\""}) {
    SCOPED_TRACE(request);
    Seen plain, best;
    plain.pollsBeforeStop = best.pollsBeforeStop = 3;
    plain.abortAnswer = best.abortAnswer = -1;
    lxhSearchJob all;
    prepareJob(all, request, plain);
    all.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
    all.output.listingFlags = lxhSearchJob::kResultsInMemory;
    CSearchResults everything(0, 0);
    all.resultsHandle = &everything;
    Searcher::doSearchJob(all);
    lxhSearchJob page;
    prepareJob(page, request, best);
    page.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
    page.output.listingFlags = lxhSearchJob::kResultsInMemory;
    page.maxFilesToRetrieve = 1;
    page.sortType = 16;  // by hits
    CSearchResults one(1, 0);
    page.resultsHandle = &one;
    Searcher::doSearchJob(page);
    EXPECT_EQ(best.hitCounts, plain.hitCounts);
    EXPECT_EQ(withoutPolls(best.codes), withoutPolls(plain.codes));
    // The phrase finds only document 3, so its fourth poll is the one after the search end
    // message. That is why fewer than two counts are allowed while abortState is still -1.
    EXPECT_LE(best.hitCounts.size(), 2u);
    EXPECT_EQ(int32_t{page.abortState}, -1);
    // Two documents may have been reported by the time of the stop, but the set has room for one.
    EXPECT_EQ(one.documentCount(), best.hitCounts.empty() ? 0 : 1);
  }
}

TEST_F(SearcherLimitsTest, ADelayedResultSetReadsAPageOfRecordsAtTheFirstAsked) {
  Seen seen;
  lxhSearchJob job;
  prepareJob(job, "alpha", seen);
  job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
  CSearchResults set(0, 0);
  job.resultsHandle = &set;
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  ASSERT_EQ(Searcher::doSearchJob(job), 0);
  ASSERT_EQ(set.documentCount(), 3);
  // The search alone has read no records; they are fetched by getDocInfo().
  for (int32_t n = 0; n < 3; ++n) EXPECT_FALSE(set.item(n).hasDocInfo()) << n;
  // The second document asked for: it and those after it are read, not the first.
  CSearchResultsItem it;
  ASSERT_EQ(set.getDocInfo(1, it), 0);
  EXPECT_STREQ(it.record().fileName, "/data/doc2.txt");
  EXPECT_FALSE(set.item(0).hasDocInfo());
  EXPECT_TRUE(set.item(2).hasDocInfo());
  const char* names[] = {"/data/doc3.txt", "/data/doc2.txt", "/data/doc1.txt"};
  // Going back to document 0 now reads the record that was passed over before. Place n holds id 3
  // - n, so place 0 is document 3.
  for (int32_t n = 0; n < 3; ++n) {
    ASSERT_EQ(set.getDocInfo(n, it), 0) << n;
    EXPECT_STREQ(it.record().fileName, names[n]);
    EXPECT_EQ(int32_t{it.record().docId}, 3 - n);
  }
  // Places run from 0 to 2, so 3 is past the end and must give an error.
  EXPECT_NE(set.getDocInfo(3, it), 0);
}

// An empty request is accepted when there are file conditions. Conditions alone list the documents
// by rising id, while a search for words starts with the highest. With both, a document must meet
// both: beta is in 3 and 1, and the name leaves 1.
TEST_F(SearcherLimitsTest, FileConditionsAloneAndWithWords) {
  struct Case {
    const char* request;
    const char* conditions;
    std::vector<std::string> found;
  } cases[] = {
      {"", "xfilter (name \"doc2.txt\")", {"/data/doc2.txt"}},
      {"", "xfilter (name \"*.txt\")", {"/data/doc1.txt", "/data/doc2.txt", "/data/doc3.txt"}},
      {"beta", "xfilter (name \"doc1.txt\")", {"/data/doc1.txt"}},
  };
  for (const Case& c : cases) {
    Seen seen;
    lxhSearchJob job;
    prepareJob(job, c.request, seen);
    copyString(job.fileConditions, c.conditions, sizeof job.fileConditions);
    Searcher::doSearchJob(job);
    EXPECT_EQ(seen.found, c.found) << c.request << " " << c.conditions;
  }
}

}  // namespace

namespace {

// One message as it arrived. The texts and the item's hit count are taken over during the
// callback, so the checks afterwards need not follow the raw pointers.
struct Words {
  int32_t code;
  intptr_t w1, w2, w3, w4;
  std::string text3, text4;  // words 3 and 4 read as texts when they are set
  int32_t itemHits = -1;     // of the 2004 item, read during the callback
};

int32_t keepWords(void* data, ReportMessage* m) {
  Words w{m->code, m->word1, m->word2, m->word3, m->word4, "", ""};
  // Words 3 and 4 are read as texts for these two codes only. In the begin message word 4 is the
  // address of the job, which is no text.
  if (m->code == lxhReportSearching || m->code == lxhReportFound) {
    if (m->word3) w.text3 = reinterpret_cast<const char*>(m->word3);
    if (m->word4) w.text4 = reinterpret_cast<const char*>(m->word4);
  }
  if (m->code == lxhReportFound && m->word2)
    w.itemHits = reinterpret_cast<const lxhSearchNotificationItem*>(m->word2)->hitCount;
  static_cast<std::vector<Words>*>(data)->push_back(w);
  return 0;
}

TEST_F(SearcherTest, EachMessageCarriesItsWords) {
  Seen unused;
  std::vector<Words> messages;
  lxhSearchJob job;
  prepareJob(job, "gamma or beta", unused);
  // Callback and data are replaced together, because keepWords() takes the pointer for a vector of
  // Words and not for a Seen.
  job.pReportCallBack = keepWords;
  job.pReportData = &messages;
  ASSERT_EQ(Searcher::doSearchJob(job), 0);
  std::vector<int32_t> codes;
  for (const Words& w : messages) {
    if (w.code != lxhReportAbortQuery) codes.push_back(w.code);
    switch (w.code) {
      case lxhReportSearchBegin:
        EXPECT_EQ(w.w4, reinterpret_cast<intptr_t>(&job));
        // Or-ing the words together gives 0 only if each of them is 0, so one check covers all
        // three.
        EXPECT_EQ(w.w1 | w.w2 | w.w3, 0);
        break;
      case lxhReportSearching:
        EXPECT_EQ(w.w1 | w.w2 | w.w4, 0);
        EXPECT_EQ(w.text3, "Docs");  // the index's own name
        break;
      case lxhReportFound: {
        EXPECT_NE(w.w2, 0);
        // Word 1 must agree with the count in the item that word 2 points to.
        EXPECT_EQ(w.w1, w.itemHits);
        EXPECT_EQ(w.text4, w.text3);  // these documents have their file name as display name
        break;
      }
      default:  // 1001, 2002, 1003
        EXPECT_EQ(w.w1 | w.w2 | w.w3 | w.w4, 0) << w.code;
    }
  }
  EXPECT_EQ(codes, (std::vector<int32_t>{lxhReportSearchBegin, lxhReportSearching, lxhReportFound, lxhReportFound,
                                         lxhReportFound, lxhReportSearchEnd, lxhReportJobEnd}));
  std::vector<std::string> found;
  std::vector<intptr_t> hits;
  for (const Words& w : messages)
    if (w.code == lxhReportFound) {
      found.push_back(w.text3);
      hits.push_back(w.w1);
    }
  EXPECT_EQ(found, (std::vector<std::string>{"/data/doc3.txt", "/data/doc2.txt", "/data/doc1.txt"}));
  // Each document holds one of the two words once: beta in 3 and 1, gamma in 2.
  EXPECT_EQ(hits, (std::vector<intptr_t>{1, 1, 1}));
}

}  // namespace
