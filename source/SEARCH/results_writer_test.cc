/*
 * Drives ResultsWriter through whole jobs and checks what reaches the results file, the listing,
 * the result set and the caller's table. Most tests go through run, which plays the search's part:
 * it adds the documents, puts the counts into the job and calls finish. readBack then reopens the
 * results file, so those checks see what was really written rather than the writer's own state.
 */
#include "SEARCH/results_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "API/lxh_job_records.h"
#include "INDEX/doc_info.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/search_results.h"
#include "SEARCH/search_results_file.h"
#include "support/captured_messages.h"
#include "support/temp_dir.h"

namespace {

struct Found {
  std::string name;
  int32_t score;
  std::vector<int32_t> hits;  // ascending
};

// Hits go in ascending but the cite table holds them from the highest down, which is why a listing
// shows {9 3 } for the hits 3 and 9.
void fill(RetrDocInfo& doc, const Found& f, int32_t id) {
  doc.clear();
  doc.FileName.assign(("/docs/" + f.name).c_str());
  doc.ShortName.assign(f.name.c_str());
  doc.DocId = static_cast<uint32_t>(id);
  doc.Score = static_cast<uint32_t>(f.score);
  doc.HitCount = static_cast<uint32_t>(f.hits.size());
  fillCiteTableFromArray(f.hits.data(), static_cast<int32_t>(f.hits.size()), doc.hits);
  doc.FromIndexPath.assign("/ix");
}

// One RetrDocInfo is refilled for every document, so a destination has to keep its own copy of
// what it stores.
int run(lxhSearchJob& job, const std::vector<Found>& docs) {
  ResultsWriter writer(&job);
  RetrDocInfo doc;
  int32_t id = 1;
  for (const Found& f : docs) {
    fill(doc, f, id++);
    writer.add(doc);
  }
  // Set between the last add and finish, because finish copies both into the header or the result
  // set. fileCount is the number found, not the number a filter keeps.
  job.fileCount = static_cast<int32_t>(docs.size());
  job.hitCount = writer.hitTotal();
  return writer.finish();
}

struct Listed {
  std::string name;
  uint32_t score;
};

std::vector<Listed> readBack(const std::string& name) {
  std::vector<Listed> out;
  SearchResultsFile f;
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which this function
  // cannot do.
  EXPECT_EQ(f.open(name.c_str(), 1), 0);
  for (int32_t r = f.readFirstItem(); r == 0; r = f.readNextItem())
    out.push_back({f.item.ShortName.text(), f.item.Score});
  f.close();
  return out;
}

std::vector<std::string> names(const std::vector<Listed>& l) {
  std::vector<std::string> out;
  for (const Listed& x : l) out.push_back(x.name);
  return out;
}

using Names = std::vector<std::string>;

// Four documents score 9 (d1, d2, d5 and d7), one more than the limit of three used below, so the
// tests also fix how a tie at the limit is decided.
const std::vector<Found> kTen = {
    {"d0", 5, {1}}, {"d1", 9, {2}}, {"d2", 9, {3}}, {"d3", 1, {4}}, {"d4", 7, {5}},
    {"d5", 9, {6}}, {"d6", 2, {7}}, {"d7", 9, {8}}, {"d8", 6, {9}}, {"d9", 3, {10}},
};

TEST(ResultsWriter, ResultsFileInOrderWrittenWithHeaderAndListing) {
  lxtest::TempDir dir;
  lxhSearchJob job;
  std::string results = dir.file("out.srs"), listing = dir.file("out.lst");
  copyString(job.output.resultsName, results.c_str(), sizeof job.output.resultsName);
  copyString(job.output.listingName, listing.c_str(), sizeof job.output.listingName);
  copyString(job.request, "dog", sizeof job.request);
  job.output.listingFlags = 0x400 | 32;
  // Type 1 keeps the order of adding: b.txt with score 4 stays ahead of a.txt with score 8.
  job.sortType = 1;
  run(job, {{"b.txt", 4, {3, 9}}, {"a.txt", 8, {1}}});
  EXPECT_EQ(names(readBack(results)), (Names{"b.txt", "a.txt"}));
  SearchResultsFile f;
  ASSERT_EQ(f.open(results.c_str(), 1), 0);
  EXPECT_STREQ(f.header.request, "dog");
  EXPECT_EQ(f.header.highestScore, 8);
  EXPECT_EQ(f.header.lowestScore, 4);
  // Two hits in b.txt and one in a.txt.
  EXPECT_EQ(f.header.hitCount, 3);
  EXPECT_EQ(f.header.fileCount, 2);
  f.close();

  std::string text = lxtest::readFile(listing);
  // The line with the time differs on every run, so the text before it and the text after its line
  // end are compared separately.
  size_t performed = text.find("* Search Performed: ");
  ASSERT_NE(performed, std::string::npos);
  size_t lineEnd = text.find("\r\n", performed);
  EXPECT_EQ(text.substr(0, performed), "* Lexhound Search Listing\r\n* Search Request:   \"dog\"\r\n");
  EXPECT_EQ(text.substr(lineEnd + 2),
            "* Retrieved 2 documents containing 3 hits\r\n"
            "    2 /docs/b.txt\r\n     {9 3 }\r\n"
            "    1 /docs/a.txt\r\n     {1 }\r\n");
}

TEST(ResultsWriter, ListingFlag800Appends) {
  lxtest::TempDir dir;
  std::string listing = dir.write("l.txt", "old\r\n");
  for (int32_t flags : {0x800, 0}) {
    lxhSearchJob job;
    copyString(job.output.resultsName, dir.file("r.srs").c_str(), sizeof job.output.resultsName);
    copyString(job.output.listingName, listing.c_str(), sizeof job.output.listingName);
    job.output.listingFlags = flags;
    job.sortType = 1;
    run(job, {{"x", 1, {1}}});
  }
  // The first run appended, the second replaced the file.
  EXPECT_EQ(lxtest::readFile(listing), "/docs/x\r\n");
}

TEST(ResultsWriter, AListingThatCannotBeWrittenFailsTheFinish) {
  lxtest::TempDir dir;
  RetrievedFileTableOwner table(3);
  lxtest::CapturedMessages messages;
  // A folder that is not there, and a device that takes no bytes.
  for (const std::string& listing : {dir.file("no/such/folder/l.lst"), std::string("/dev/full")}) {
    // Both listing routes are tried: the results file's own and writeBufferListing. The missing
    // folder fails when the listing is opened, /dev/full only when bytes are written out.
    for (bool toTable : {false, true}) {
      lxhSearchJob job;
      copyString(job.output.listingName, listing.c_str(), sizeof job.output.listingName);
      if (toTable) {
        job.output.listingFlags = lxhSearchJob::kResultsInMemory;
        job.resultsBuffer = &table;
        job.maxFilesToRetrieve = 3;
      } else {
        copyString(job.output.resultsName, dir.file("r.srs").c_str(), sizeof job.output.resultsName);
        job.sortType = 1;
      }
      // Emptied for each case, so that a message from an earlier one cannot satisfy the check.
      messages.clear();
      EXPECT_EQ(run(job, {{"x", 1, {1}}}), -1) << listing << toTable;
      EXPECT_TRUE(messages.contains("Unable to write file \"" + listing + "\".")) << listing << toTable;
    }
  }
  // The counterpart: with a listing name that can be written, the same kind of job finishes with
  // 0.
  lxhSearchJob job;
  copyString(job.output.resultsName, dir.file("r.srs").c_str(), sizeof job.output.resultsName);
  copyString(job.output.listingName, dir.file("fine.lst").c_str(), sizeof job.output.listingName);
  job.sortType = 1;
  EXPECT_EQ(run(job, {{"x", 1, {1}}}), 0);
}

TEST(ResultsWriter, BestThreeOfTenInTheResultsFile) {
  lxtest::TempDir dir;
  // The disk filter puts its work file in the private directory, so that is pointed at the test's
  // own folder.
  lx::setPrivateDirectory(dir.path().c_str());
  lxhSearchJob job;
  std::string results = dir.file("best.srs");
  copyString(job.output.resultsName, results.c_str(), sizeof job.output.resultsName);
  job.maxFilesToRetrieve = 3;
  job.sortType = 1;
  run(job, kTen);
  // Put back before the checks, so that later tests do not inherit this folder.
  lx::setPrivateDirectory(nullptr);
  std::vector<Listed> kept = readBack(results);
  // Sorted because the test does not fix the order in which the filter hands over equal scores.
  Names got = names(kept);
  std::sort(got.begin(), got.end());
  // d7 also scores 9 but comes when three nines are already kept: a tie does not push out an
  // earlier document.
  EXPECT_EQ(got, (Names{"d1", "d2", "d5"}));
  for (const Listed& l : kept) EXPECT_EQ(l.score, 9u);
  // The filter's work file is gone.
  EXPECT_EQ(lxtest::readFile(dir.file("~LXRFL.TMP")), "");
}

TEST(ResultsWriter, SortByScoreBreaksTiesByShortName) {
  lxtest::TempDir dir;
  lxhSearchJob job;
  std::string results = dir.file("s.srs");
  copyString(job.output.resultsName, results.c_str(), sizeof job.output.resultsName);
  job.sortType = 16;  // score, descending
  run(job, {{"c", 5, {1}}, {"b", 9, {1}}, {"a", 5, {1}}, {"d", 9, {1}}});
  // The nines come first, b before d, then the fives, a before c.
  EXPECT_EQ(names(readBack(results)), (Names{"b", "d", "a", "c"}));
  // A fresh record, so that no counts or settings of the first run carry over.
  job = lxhSearchJob();
  copyString(job.output.resultsName, results.c_str(), sizeof job.output.resultsName);
  job.sortType = 16 | 2;  // ascending
  run(job, {{"c", 5, {1}}, {"b", 9, {1}}, {"a", 5, {1}}});
  // Only the scores turn round; equal scores still go by rising name, a before c.
  EXPECT_EQ(names(readBack(results)), (Names{"a", "c", "b"}));
  // Nothing left behind by the sort.
  EXPECT_EQ(lxtest::readFile(dir.file("~LXSRT.TMP")), "");
}

TEST(ResultsWriter, DiskFilterWithoutItsWorkFileKeepsNothing) {
  lxtest::TempDir dir;
  // The folder does not exist, so the filter cannot make its work file and is not ready.
  lx::setPrivateDirectory(dir.file("missing/folder").c_str());
  lxhSearchJob job;
  std::string results = dir.file("r.srs");
  copyString(job.output.resultsName, results.c_str(), sizeof job.output.resultsName);
  job.maxFilesToRetrieve = 2;
  job.sortType = 1;
  {
    // The inner scope ends the writer before the file is read back.
    ResultsWriter writer(&job);
    EXPECT_FALSE(writer.isActive());
    RetrDocInfo doc;
    fill(doc, {"x", 3, {1}}, 1);
    writer.add(doc);
    EXPECT_EQ(writer.storedCount(), 0);
    // Even an inactive writer completes and closes its file, so readBack below can open it and
    // finds no items.
    writer.finish();
  }
  lx::setPrivateDirectory(nullptr);
  EXPECT_TRUE(readBack(results).empty());
}

TEST(ResultsWriter, ResultSets) {
  // Capacity 0 runs without a filter and keeps everything; capacity 2 goes through the set's
  // best-N filter, which drops a with score 2.
  for (int32_t capacity : {0, 2}) {
    auto* set = new CSearchResults(capacity, 0);
    lxhSearchJob job;
    job.output.listingFlags = lxhSearchJob::kResultsInMemory;
    // The job only refers to the set: it outlives the writer inside run, and the test deletes it.
    job.resultsHandle = set;
    copyString(job.request, "w", sizeof job.request);
    run(job, {{"a", 2, {1}}, {"b", 8, {2, 4}}, {"c", 5, {3}}});
    std::vector<std::string> got;
    for (int32_t pos = 0; pos < set->documentCount(); ++pos) {
      CSearchResultsItem it;
      ASSERT_EQ(set->getDocInfo(pos, it), 0);
      got.push_back(it.record().shortName);
    }
    if (capacity == 0) {
      EXPECT_EQ(got, (Names{"a", "b", "c"}));
      EXPECT_EQ(set->order(), (std::vector<int32_t>{0, 1, 2}));
    } else {
      EXPECT_EQ(got, (Names{"b", "c"}));
      EXPECT_EQ(set->itemCount(), 2);
      EXPECT_EQ(set->order().size(), 2u);
    }
    EXPECT_STREQ(set->request.text(), "w");
    // Counts describe the whole search, even when the set keeps two of the three documents; the
    // hits are 1 + 2 + 1.
    EXPECT_EQ(set->fileCount, 3);
    EXPECT_EQ(set->hitCount, 4);
    delete set;
  }
}

TEST(ResultsWriter, CallersTableKeepsTheBest) {
  lxtest::TempDir dir;
  RetrievedFileTableOwner table(3);
  lxhSearchJob job;
  job.output.listingFlags = lxhSearchJob::kResultsInMemory | 2;
  job.resultsBuffer = &table;
  job.maxFilesToRetrieve = 3;
  std::string listing = dir.file("t.lst");
  copyString(job.output.listingName, listing.c_str(), sizeof job.output.listingName);
  run(job, kTen);
  ASSERT_EQ(table.count, 3);
  std::vector<std::string> got;
  for (int32_t i = 0; i < table.count; ++i) {
    // The braces make a copy, so EXPECT_EQ does not bind a reference to the record's field.
    EXPECT_EQ(int32_t{table.item(i)->score}, 9);
    got.push_back(table.item(i)->fileName);
  }
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Names{"/docs/d1", "/docs/d2", "/docs/d5"}));
  std::string text = lxtest::readFile(listing);
  // One entry is looked for instead of comparing the whole text, as the order of the three equal
  // scores is left open.
  EXPECT_NE(text.find("    1 /docs/d5\r\n     {6 }\r\n"), std::string::npos);
}

}  // namespace
