// CSearchResults: the documents a search found, held in memory for a
// caller to count, sort and read through the lxhSR_ exports. Items stay in
// the order they were stored; the order array gives the display order, and
// position i of every interface means item order[i].
//
// Handles handed to callers are checked against the set of live result
// sets before they are used, so a freed or foreign handle is refused
// without its memory being read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "API/lxh_results_api.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/dstring_list.h"
#include "SEARCH/search_results_item.h"

class SearcherIndex;
struct lxhSearchJob;
struct lxhSearchNotificationItem;

class CSearchResults {
 public:
  static constexpr uint32_t kTag = 26706;
  static constexpr int32_t kKeepHitMap = lxhResultsKeepHitMap;  // flags: keep word-map entries

  // Logs its making; registers the set as a live handle.
  CSearchResults(int32_t capacity, int32_t flags);
  ~CSearchResults();  // tag 0, then unregistered
  CSearchResults(const CSearchResults&) = delete;
  CSearchResults& operator=(const CSearchResults&) = delete;

  // The live set behind a caller's handle, or null after logging why.
  static CSearchResults* fromHandle(const void* handle);
  // A new set with copies of everything; null when memory is short.
  CSearchResults* copy() const;

  // Clears the set, takes the job's index list, points the job's results
  // at this set (in memory) and runs it through lxhsDoSearchJob; its result.
  int32_t search(lxhSearchJob& job);
  // Counts, request, index list and sort state reset; item storage is kept.
  void clear();
  void append(const CSearchResultsItem& item);
  // The item behind the last one, for the caller to fill in place (its
  // previous contents are not cleared); the count grows by one.
  CSearchResultsItem& appendNew();
  // Item n becomes the record; the items grow to n + 1 when needed.
  void setItem(int32_t n, const lxhSearchNotificationItem& record);
  void setOrder(const int32_t* itemNumbers, int32_t n);
  // Rebuilds the order as 0..count-1 when its length differs from the items'.
  void resetOrder();

  // The item at a position (form A: a copy into item; form B: into the
  // caller's record). 0, or -1 for a position without an item.
  int getDocInfo(int32_t position, CSearchResultsItem& item);
  int getDocInfo(int32_t position, lxhSearchNotificationItem& record);
  // 0 when the item at position has its document information, else -1.
  // A missing one is read with those of the next kReadAhead - 1 positions
  // (a page that a caller shows), the index opened once for them.
  static constexpr int32_t kReadAhead = 16;
  int ensureDocInfo(int32_t position);
  void readDocInfo(int32_t first, int32_t last);
  // The kept searcher that filled the set: its records are read through
  // that searcher's index when it is free and open in their index's folder
  // (else through an index taken up for the read). Cleared with the set.
  void readRecordsThrough(const std::shared_ptr<SearcherIndex>& index) { searcherIndex_ = index; }
  void readAllDocInfo();
  // Score percent per index, once per set.
  void calcScores();
  // Sorts the order by the key in flags (see SortFlags); field names the
  // user field for stSortByUserField.
  void sort(int32_t flags, const char* field);
  // 0 every raw score equals its hit count, 1 some differ (kept).
  int32_t hitsAreScores();
  // Writes the item's detail pairs as a double-NUL text into buffer, whole
  // pairs only (see lxhSR_GetDocInfoStrings). 0 or -1.
  int getDocInfoStrings(int32_t position, char* buffer, int32_t size);
  void logDocInfo(int32_t position, const lxhSearchNotificationItem* record);
  // Writes the PDF highlight file of the item at position (a blank name:
  // the default one). 0, or -1 when the file cannot be made.
  int makePdfHighlightFile(int32_t position, const char* outputName);

  int32_t documentCount() const;
  int32_t itemCount() const { return itemCount_; }
  const CSearchResultsItem& item(int32_t n) const { return stored(n); }
  const std::vector<int32_t>& order() const { return order_; }

  uint32_t tag;            // kTag while alive, 0 once freed
  int32_t capacity;        // documents a search keeps; below 1: no limit
  DString request;         // the search's request text
  DStringList indexList;   // index paths searched; an item's index number points here
  int32_t hitCount;        // hits of the search, as the job reported them
  int32_t fileCount;       // documents found (may exceed those kept)
  int32_t flags;           // kKeepHitMap
  int32_t sortState;       // -2 not known, 0 scores are hit counts, 1 some differ
  int32_t scoresComputed;  // calcScores has run

 private:
  CSearchResultsItem& slot(int32_t n);  // grows the items to n + 1

  // Storage, the first itemCount_ items used: room for kChunk items is
  // taken at a time (one allocation for many found documents), items are
  // built in it as they are needed, and an item never moves. Their texts
  // and arrays come from store_, freed with the set.
  static constexpr int32_t kChunk = static_cast<int32_t>(ItemStore::kPoolBlock / sizeof(CSearchResultsItem));
  CSearchResultsItem& stored(int32_t n) const { return chunks_[n / kChunk][n % kChunk]; }
  std::vector<CSearchResultsItem*> chunks_;  // raw room for kChunk items each, pool blocks
  int32_t made_ = 0;                         // items built, from the first
  ItemStore store_{true};                    // the items' texts, hits and word maps
  int32_t itemCount_ = 0;                    // items stored
  std::vector<int32_t> order_;               // display order of item numbers
  std::weak_ptr<SearcherIndex> searcherIndex_;  // see readRecordsThrough
};
