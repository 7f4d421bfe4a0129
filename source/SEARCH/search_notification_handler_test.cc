/*
 * Runs real searches over a small index and checks what a report callback can read from each found
 * document. onMessage does the reading while the handler is alive and stores the results as Found
 * entries in a Seen; the tests look at them after the search has returned. Expected hits are
 * computed from the document texts by positionsOf, not taken from the engine. The kept item copies
 * serve to show that a handle is refused once its handler is gone.
 */
#include "SEARCH/search_notification_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/string_list.h"
#include "support/engine_index.h"

namespace {

// Splits a double-NUL text by stepping over each string and its NUL: "a\0bc\0\0" gives {"a",
// "bc"}. Null gives an empty list, so callers must test for null separately.
std::vector<std::string> textsOf(const char* multi) {
  std::vector<std::string> out;
  for (const char* p = multi; p && *p; p += std::strlen(p) + 1) out.push_back(p);
  return out;
}

// What a 2004 callback read of one found document.
struct Found {
  std::string name;
  int32_t messageHits = 0;
  int32_t itemHits = 0;
  std::vector<int32_t> array;      // the item's hit array up to its 0
  std::vector<int32_t> nextHits;   // getNextHit until 0
  std::vector<int32_t> againHits;  // getNextHit again until 0: starts over
  std::vector<int32_t> copyHits;   // getNextHit through a copy of the item
  bool hasWords = false, hasDetails = false;
  bool recordDetailsMatch = false;  // the record's own field holds the same texts
  std::vector<std::string> words, details;
  // Its pointers are stale by the time the tests run their checks; only the number slots may be
  // read then.
  lxhSearchNotificationItem kept;  // a copy kept past the callback
};

struct Seen {
  std::vector<Found> found;
};

int32_t onMessage(void* data, ReportMessage* m) {
  if (m->code != lxhReportFound) return 0;
  auto* seen = static_cast<Seen*>(data);
  Found f;
  // Null when the search delays document information; the name and the hit count come with the
  // message itself.
  auto* item = reinterpret_cast<lxhSearchNotificationItem*>(m->word2);
  f.name = reinterpret_cast<const char*>(m->word3);
  f.messageHits = static_cast<int32_t>(m->word1);
  if (item) {
    f.itemHits = item->hitCount;
    for (const int32_t* h = item->hits; h && *h; ++h) f.array.push_back(*h);
    // The limit of 1000 ends the loop if 0 never comes. A refused item returns -1 each time, which
    // is not 0 and would otherwise loop forever.
    for (uint32_t h = SearchNotificationHandler::getNextHit(item); h != 0 && f.nextHits.size() < 1000;
         h = SearchNotificationHandler::getNextHit(item))
      f.nextHits.push_back(static_cast<int32_t>(h));
    // The loop above consumed the closing 0, so this one begins at the first hit again.
    for (uint32_t h = SearchNotificationHandler::getNextHit(item); h != 0 && f.againHits.size() < 1000;
         h = SearchNotificationHandler::getNextHit(item))
      f.againHits.push_back(static_cast<int32_t>(h));
    lxhSearchNotificationItem copy;
    copy.copy(*item);
    // The copy holds the same handle and so shares the item's cursor, which the previous loop left
    // ready to rewind.
    for (uint32_t h = SearchNotificationHandler::getNextHit(&copy); h != 0 && f.copyHits.size() < 1000;
         h = SearchNotificationHandler::getNextHit(&copy))
      f.copyHits.push_back(static_cast<int32_t>(h));
    const char* words = SearchNotificationHandler::hitWords(item);
    const char* details = SearchNotificationHandler::hitDetails(item);
    f.hasWords = words != nullptr;
    f.hasDetails = details != nullptr;
    // Compares the pointers, not the texts, so two nulls also match.
    f.recordDetailsMatch = item->hitDetails == details;
    f.words = textsOf(words);
    f.details = textsOf(details);
    f.kept.copy(*item);
  }
  seen->found.push_back(f);
  return 0;
}

// Word numbers of word in text, counting from 1 as the indexer does.
std::vector<int32_t> positionsOf(const std::string& text, const std::string& word) {
  std::vector<int32_t> out;
  StringList words(text.c_str(), " ");
  // In "apple pear apple plum apple" the word apple is at indexes 0, 2 and 4, which gives
  // positions 1, 3 and 5.
  for (int i = 0; i < words.count(); ++i)
    if (word == words.at(i)) out.push_back(i + 1);
  return out;
}

// An index made by the engine's own index job over a folder of text files.
class FoundDocumentItem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    // river.txt holds none of the words searched for, so a search that returned every document
    // would break the expected count of 2.
    ASSERT_EQ(
        engine.make("Fruit",
                    {{"orchard.txt", kOrchard}, {"market.txt", kMarket}, {"river.txt", "stones and water only\n"}}),
        0);
  }
  int16_t search(const char* request, int16_t flags, Seen& seen) {
    lxhSearchJob job;
    std::snprintf(job.request, sizeof job.request, "%s", request);
    job.indexesToSearch = engine.indexList();
    job.action.searchIndexes = 1;
    job.searchFlags = flags;
    job.pReportCallBack = &onMessage;
    job.pReportData = &seen;
    // Starts at a value other than 0, so a job that leaves the result unset is not taken for a
    // success.
    int16_t r = 5;
    lxhsDoSearchJob(&job, &r);
    return r;
  }
  // Matches the end of the path. The leading slash in "/market.txt" keeps a name such as
  // supermarket.txt from matching. The result points into seen.found and is valid only while that
  // vector is unchanged.
  const Found* byName(const Seen& seen, const char* leaf) {
    for (const Found& f : seen.found)
      if (f.name.size() >= std::strlen(leaf) &&
          f.name.compare(f.name.size() - std::strlen(leaf), std::string::npos, leaf) == 0)
        return &f;
    return nullptr;
  }

  static constexpr const char* kOrchard = "apple pear apple plum apple";
  static constexpr const char* kMarket = "pear kiwi pear fig";
  lxtest::EngineIndex engine;
};

TEST_F(FoundDocumentItem, CallbackReadsEveryHitOfEachDocumentThroughGetNextHit) {
  Seen seen;
  ASSERT_EQ(search("apple or pear", 0, seen), 0);
  ASSERT_EQ(seen.found.size(), 2u);
  const Found* orchard = byName(seen, "/orchard.txt");
  const Found* market = byName(seen, "/market.txt");
  ASSERT_NE(orchard, nullptr);
  ASSERT_NE(market, nullptr);

  // Hits of both words are merged and sorted: apple {1, 3, 5} and pear {2} give {1, 2, 3, 5}.
  // market.txt has no apple, so its list is just pear {1, 3}.
  std::vector<int32_t> expectOrchard = positionsOf(kOrchard, "apple");
  for (int32_t p : positionsOf(kOrchard, "pear")) expectOrchard.push_back(p);
  std::sort(expectOrchard.begin(), expectOrchard.end());
  const std::vector<int32_t> expectMarket = positionsOf(kMarket, "pear");
  EXPECT_EQ(orchard->nextHits, expectOrchard);
  EXPECT_EQ(market->nextHits, expectMarket);
  for (const Found* f : {orchard, market}) {
    EXPECT_EQ(f->array, f->nextHits) << f->name;
    EXPECT_EQ(f->againHits, f->nextHits) << f->name << ": past the last hit it starts again";
    EXPECT_EQ(f->copyHits, f->nextHits) << f->name << ": a copy of the item reads the same hits";
    EXPECT_EQ(f->itemHits, static_cast<int32_t>(f->nextHits.size()));
    EXPECT_EQ(f->messageHits, f->itemHits);
    // Without the flags the item carries neither words nor details.
    EXPECT_FALSE(f->hasWords);
    EXPECT_FALSE(f->hasDetails);
    EXPECT_TRUE(f->recordDetailsMatch) << f->name << ": no details in the record either";
    // The braces make a copy of the field, because the macro binds a reference and the record is
    // packed.
    EXPECT_EQ(int32_t{f->kept.reserved2}, 0);
    EXPECT_EQ(int32_t{f->kept.reserved3}, 0);
    EXPECT_NE(int32_t{f->kept.reserved4}, 0);
  }
  // The handler is gone once its callback has returned.
  EXPECT_EQ(SearchNotificationHandler::getNextHit(&orchard->kept), static_cast<uint32_t>(-1));
  EXPECT_EQ(SearchNotificationHandler::fromItem(&orchard->kept), nullptr);
  EXPECT_EQ(SearchNotificationHandler::getNextHit(nullptr), static_cast<uint32_t>(-1));
}

TEST_F(FoundDocumentItem, HitWordsAndHitDetailsComeOnlyWhenAsked) {
  Seen seen;
  const int16_t flags = lxhSearchJob::lxhSearchHitWords | lxhSearchJob::lxhSearchHitDetails;
  ASSERT_EQ(search("apple or pear", flags, seen), 0);
  const Found* orchard = byName(seen, "/orchard.txt");
  const Found* market = byName(seen, "/market.txt");
  ASSERT_NE(orchard, nullptr);
  ASSERT_NE(market, nullptr);
  // The counts are 3 for apple and 1 for pear in orchard.txt, and 2 for pear in market.txt.
  const std::string apples = std::to_string(positionsOf(kOrchard, "apple").size());
  const std::string orchardPears = std::to_string(positionsOf(kOrchard, "pear").size());
  const std::string marketPears = std::to_string(positionsOf(kMarket, "pear").size());
  ASSERT_TRUE(orchard->hasWords);
  ASSERT_TRUE(orchard->hasDetails);
  EXPECT_TRUE(orchard->recordDetailsMatch);
  EXPECT_TRUE(market->recordDetailsMatch);
  // Request words with the document's hits, in request order.
  EXPECT_EQ(orchard->words, (std::vector<std::string>{"apple, " + apples, "pear, " + orchardPears}));
  // A request word without hits in the document is left out, so there is no "apple, 0".
  EXPECT_EQ(market->words, (std::vector<std::string>{"pear, " + marketPears}));
  // Index words of the document with their hits, in the order the lists
  // are merged; the key's case is the index's.
  auto lowered = [](std::vector<std::string> v) {
    for (std::string& s : v)
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(lowered(orchard->details), (std::vector<std::string>{"apple, " + apples, "pear, " + orchardPears}));
  EXPECT_EQ(lowered(market->details), (std::vector<std::string>{"pear, " + marketPears}));
  EXPECT_NE(int32_t{orchard->kept.reserved2}, 0);
  EXPECT_NE(int32_t{orchard->kept.reserved3}, 0);

  // Only the words asked for.
  Seen words;
  ASSERT_EQ(search("apple or pear", lxhSearchJob::lxhSearchHitWords, words), 0);
  ASSERT_EQ(words.found.size(), 2u);
  for (const Found& f : words.found) {
    EXPECT_TRUE(f.hasWords);
    EXPECT_FALSE(f.hasDetails);
  }
}

TEST_F(FoundDocumentItem, DelayedDocumentInformationSendsNoItem) {
  Seen seen;
  ASSERT_EQ(search("pear", lxhSearchJob::lxhSearchDelayDocInfo, seen), 0);
  ASSERT_EQ(seen.found.size(), 2u);
  for (const Found& f : seen.found) {
    // With no item the callback skips the block that fills nextHits, while messageHits still comes
    // from the message.
    EXPECT_TRUE(f.nextHits.empty());
    EXPECT_GT(f.messageHits, 0);
  }
}

TEST_F(FoundDocumentItem, TheDebugLogShowsTheItemAndRefusedItems) {
  lxtest::TempDir logs;
  const std::string log = logs.file("engine.log");
  // Logging has to be on before the search, because the handler's constructor writes its date line
  // only while the log is active.
  lxhsDebugLogEx(log.c_str(), 0);
  Seen seen;
  const int16_t r = search("kiwi", 0, seen);
  lxhSearchNotificationItem stranger;
  // Handles count up from 1 for each handler, so a number this high has not been given out in this
  // short run.
  stranger.reserved4 = 12345678;
  const uint32_t refused = SearchNotificationHandler::getNextHit(&stranger);
  // Comes before the first ASSERT, which would leave the test on failure and skip this call.
  lxhsDebugLogEx("", 0);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(refused, static_cast<uint32_t>(-1));
  const std::string text = lxtest::readFile(log);
  EXPECT_NE(text.find("info.modified "), std::string::npos);
  EXPECT_NE(text.find(" tz="), std::string::npos);
  EXPECT_NE(text.find("Search notification item handle:"), std::string::npos);
  // The (1) marks a handle not found in the table; (2) would mean a handler was found but its tag
  // did not match.
  EXPECT_NE(text.find("Validation error: Bad SearchNotification pHandler pointer (1)"), std::string::npos);
}

}  // namespace
