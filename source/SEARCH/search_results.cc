/*
 * Keeps the documents found by a search: the items lie in pool chunks under fixed item numbers,
 * and a separate list of those numbers gives the order callers see. A position given by a caller
 * goes through that list to an item number, so sorting moves numbers and not items. An item may
 * lack its document record; it is then read from its index when a position near it is asked for,
 * or for the whole set before most sorts. Score percentages are computed once over the whole set
 * and kept until it is cleared. Handles from outside are checked against a register of living sets
 * before they are used.
 */
#include "SEARCH/search_results.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "API/lxh_search_notification_item.h"
#include "IMPORT/viewer_table.h"
#include "INDEX/doc_info.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/heap.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/parked_indexes.h"
#include "SEARCH/pdf_highlight_file.h"
#include "SEARCH/searcher_index.h"

namespace {

// The index a page's records of one index folder are read through: the
// kept searcher's, when it is free and open there, else one taken up from
// the parked ones. Its record file reads by blocks again when it is let go.
class PageIndex {
 public:
  ~PageIndex() { letGo(); }
  // Opens the index of folder for the records (each read alone when
  // alone). Null when it cannot be opened.
  TextDB* open(const char* folder, const std::weak_ptr<SearcherIndex>& searcherIndex, bool alone) {
    // The index held so far goes back before another is taken, so at most one is held at a time.
    letGo();
    // The kept searcher may be gone (lock() gives null) or busy (tryTake() fails); both lead to a
    // parked index below.
    if (std::shared_ptr<SearcherIndex> kept = searcherIndex.lock(); kept && kept->tryTake()) {
      if (kept->readsRecordsOf(folder)) {
        kept_ = std::move(kept);
        return use(kept_->index(), alone);
      }
      // Taken, but open on another folder: without giving it back here it would stay taken, since
      // kept_ was not set.
      kept->give();
    }
    own_ = ParkedIndexes::take(folder);
    if (own_->openAt(folder, TextDB::kRead, ixfDocOnly) != 0) {
      // An index that failed to open is destroyed and not parked, so letGo() finds nothing to give
      // back.
      own_.reset();
      return nullptr;
    }
    return use(*own_, alone);
  }

 private:
  static TextDB* use(TextDB& index, bool alone) {
    index.docFile().setReadsAlone(alone);
    return &index;
  }
  // The reading mode is restored before the index is given back, because the next user may take it
  // at once. Both members are empty afterwards, so a second call does nothing.
  void letGo() {
    if (kept_) {
      kept_->index().docFile().setReadsAlone(false);
      kept_->give();
      kept_.reset();
    }
    if (own_) {
      own_->docFile().setReadsAlone(false);
      ParkedIndexes::give(std::move(own_));
    }
  }
  std::shared_ptr<SearcherIndex> kept_;  // taken for the page
  std::unique_ptr<TextDB> own_;
};

// A copy of a caller's record without the pointers that cannot be read as
// the record says (each text, the two string sets, the hits and the word
// map), so that an item can be made from it.
lxhSearchNotificationItem readablePart(const lxhSearchNotificationItem& record) {
  lxhSearchNotificationItem copy;
  copy.copy(record);
  auto readable = [](const char* text) { return text && isBadString(text) ? nullptr : text; };
  copy.fileName = readable(copy.fileName);
  copy.displayName = readable(copy.displayName);
  copy.title = readable(copy.title);
  copy.location = readable(copy.location);
  copy.shortName = readable(copy.shortName);
  copy.indexPath = readable(copy.indexPath);
  if (isBadStringSet(copy.userFields)) copy.userFields = nullptr;
  if (isBadStringSet(copy.hitDetails)) copy.hitDetails = nullptr;
  // A hit takes four bytes. The limit keeps the product within 32 bits: 536870911 hits make
  // 2147483644 bytes, while one hit more would overflow before the pointer is tested.
  if (copy.hits && (copy.hitCount < 0 || copy.hitCount > INT32_MAX / 4 || isBadReadPtr(copy.hits, 4 * copy.hitCount)))
    copy.hits = nullptr;
  if (copy.wordMap && (copy.wordMapCount < 0 || isBadReadPtr(copy.wordMap, 32 * copy.wordMapCount)))
    copy.wordMap = nullptr;
  return copy;
}

// Every result set alive, and those freed since (until the address is
// reused), so that a stale handle gets its own message.
std::mutex gHandleLock;
// Used with gHandleLock held. The set is made at the first call, so it is ready even for a result
// set constructed during static initialization.
std::set<const void*>& liveSets() {
  static std::set<const void*> sets;
  return sets;
}
std::set<const void*>& freedSets() {
  static std::set<const void*> sets;
  return sets;
}

// Sizes just the first reservation of the order, which can grow past it: a limit below 1 gives
// 256, a limit of 10 gives 32 and one of 500 gives 500.
int32_t blockSizeFor(int32_t capacity) {
  int32_t n = capacity < 1 ? 256 : (capacity > 32 ? capacity : 32);
  return n < 2 ? 2 : n;
}

// Null counts as empty. Bytes are compared as unsigned after lower-casing, so those above 127 come
// after ASCII, and a text comes before its own extensions. The result is a difference and not just
// -1, 0 or 1; callers that need the latter pass it through sign().
int compareNoCase(const char* a, const char* b) {
  a = a ? a : "";
  b = b ? b : "";
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(lx::toLowerChar(*a));
    int cb = static_cast<unsigned char>(lx::toLowerChar(*b));
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
}

int compareBytes(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "");  // strcmp compares as unsigned char
}

// Leading blanks, a sign, then the leading digits; 0 when there are none.
int32_t leadingNumber(const char* text) { return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0; }

int sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Travels through heapSort's untyped context pointer to compareResultItems(). The flags hold the
// sort key and its modifiers together, and field is read just for stSortByUserField.
struct SortContext {
  CSearchResults* set;
  int32_t flags;
  const char* field;
};

const lxhSearchNotificationItem& rec(const SortContext& c, int32_t n) { return c.set->item(n).record(); }

// The values are 64 bits wide, so the difference of two 32-bit numbers cannot overflow. The
// direction applies to the numbers alone: 7 against 3 gives 1, turned into -1 unless ascending,
// while equal numbers fall back to the short name from A to Z in both directions.
int32_t compareItemNumbers(const SortContext& c, int64_t va, int64_t vb, int32_t a, int32_t b) {
  int d = sign(va - vb);
  if (!(c.flags & stSortAscending)) d = -d;
  if (d) return d;
  return compareNoCase(rec(c, a).shortName, rec(c, b).shortName);
}

// Numeric comparison wins over case-insensitive when both flags are set: "10" then comes after
// "9", where a byte comparison puts it before. The direction flips just this first comparison;
// equal texts are ordered by score, lower first, and then by short name.
int32_t compareItemTexts(const SortContext& c, const char* ta, const char* tb, int32_t a, int32_t b) {
  ta = ta ? ta : "";
  tb = tb ? tb : "";
  int d;
  if (c.flags & stSortNumeric)
    d = sign(static_cast<int64_t>(leadingNumber(ta)) - leadingNumber(tb));
  else if (c.flags & stSortCaseInsensitive)
    d = sign(compareNoCase(ta, tb));
  else
    d = sign(compareBytes(ta, tb));
  if (!(c.flags & stSortAscending)) d = -d;
  if (d) return d;
  d = sign(static_cast<int64_t>(rec(c, a).score) - rec(c, b).score);
  if (d) return d;
  return compareNoCase(rec(c, a).shortName, rec(c, b).shortName);
}

// A smaller unit counts only while the larger ones are equal. With timeOnly the date is left out,
// so documents from different days mix by time of day. Equal moments are ordered by file name,
// whatever the direction.
int32_t compareItemDates(const SortContext& c, int32_t a, int32_t b, bool timeOnly) {
  const FileDate& da = rec(c, a).modified;
  const FileDate& db = rec(c, b).modified;
  int d = 0;
  if (!timeOnly) {
    d = sign(static_cast<int32_t>(da.year) - db.year);
    if (!d) d = sign(static_cast<int8_t>(da.month) - static_cast<int8_t>(db.month));
    if (!d) d = sign(static_cast<int8_t>(da.day) - static_cast<int8_t>(db.day));
  }
  if (!d) d = sign(static_cast<int8_t>(da.hour) - static_cast<int8_t>(db.hour));
  if (!d) d = sign(static_cast<int8_t>(da.minute) - static_cast<int8_t>(db.minute));
  if (!d) d = sign(static_cast<int8_t>(da.second) - static_cast<int8_t>(db.second));
  if (!(c.flags & stSortAscending)) d = -d;
  if (d) return d;
  return compareBytes(rec(c, a).fileName, rec(c, b).fileName);
}

int32_t compareResultItems(void* context, int32_t a, int32_t b) {
  const SortContext& c = *static_cast<SortContext*>(context);
  const lxhSearchNotificationItem& ra = rec(c, a);
  const lxhSearchNotificationItem& rb = rec(c, b);
  // The mask drops bits 0 and 1 and those above bit 15, which leaves the key. A key without a case
  // of its own is compared by score.
  switch (c.flags & 0xFFFC) {
    case stSortByName: return compareItemTexts(c, ra.shortName, rb.shortName, a, b);
    case stSortByDate: return compareItemDates(c, a, b, false);
    case stSortByHits:
      // sortState has to be settled before the comparisons start, and sort() does so through
      // hitsAreScores(). At 0 the hit counts are compared, otherwise the percentages, which
      // calcScores() must have filled in.
      if (c.set->sortState == 0) return compareItemNumbers(c, ra.hitCount, rb.hitCount, a, b);
      return compareItemNumbers(c, ra.scorePercent, rb.scorePercent, a, b);
    case stSortBySize: return compareItemNumbers(c, ra.size, rb.size, a, b);
    case stSortByUserField:
      return compareItemTexts(c, c.set->item(a).userFieldValue(c.field), c.set->item(b).userFieldValue(c.field), a, b);
    case stSortByIndex: return compareItemNumbers(c, ra.indexNumber, rb.indexNumber, a, b);
    case stSortByType:
      return compareItemTexts(c, ViewerTable::instance().getTypeName(static_cast<uint32_t>(ra.typeId)),
                              ViewerTable::instance().getTypeName(static_cast<uint32_t>(rb.typeId)), a, b);
    case stSortByTitle: return compareItemTexts(c, ra.title, rb.title, a, b);
    case stSortByLocation: return compareItemTexts(c, ra.location, rb.location, a, b);
    case stSortByTime: return compareItemDates(c, a, b, true);
    default: return compareItemNumbers(c, ra.score, rb.score, a, b);
  }
}

}  // namespace

CSearchResults::CSearchResults(int32_t capacityLimit, int32_t setFlags)
    : tag(kTag),
      capacity(capacityLimit),
      request(1024),
      hitCount(0),
      fileCount(0),
      flags(setFlags),
      sortState(-2),
      scoresComputed(0) {
  lx::logJoined("CSearchResults::CSearchResults", (flags & kKeepHitMap) ? "(map=yes)" : "(map=no)");
  const size_t block = static_cast<size_t>(blockSizeFor(capacity));
  order_.reserve(block);
  // The heap may hand out the address of a set freed earlier; it must then leave the freed ones,
  // so that its handle is no longer called stale.
  std::lock_guard<std::mutex> hold(gHandleLock);
  liveSets().insert(this);
  freedSets().erase(this);
}

CSearchResults::~CSearchResults() {
  tag = 0;
  // The items were constructed in place inside pool blocks, so they are destroyed by hand before
  // the blocks go back. The loop runs to made_ and not itemCount_, because clear() leaves
  // constructed items behind.
  for (int32_t i = 0; i < made_; ++i) stored(i).~CSearchResultsItem();
  for (CSearchResultsItem* chunk : chunks_) ItemStore::givePoolBlock(chunk);
  std::lock_guard<std::mutex> hold(gHandleLock);
  liveSets().erase(this);
  freedSets().insert(this);
}

CSearchResults* CSearchResults::fromHandle(const void* handle) {
  const char* why = nullptr;
  bool freed = false;
  if (!handle) {
    why = " -- Invalid lxhSearchResultsHandle: handle is null";
  } else {
    std::lock_guard<std::mutex> hold(gHandleLock);
    // The address is looked up before anything behind it is read: a freed or foreign pointer must
    // not be dereferenced for its tag. The register holds addresses alone, so the lookup works for
    // any value.
    if (liveSets().count(handle) == 0) {
      why = " -- Invalid lxhSearchResultsHandle: handle does not point to a search results object";
      freed = freedSets().count(handle) != 0;
    } else if (static_cast<const CSearchResults*>(handle)->tag != kTag) {
      why = " -- Invalid lxhSearchResultsHandle: handle does not point to a search results object";
    }
  }
  if (!why) return const_cast<CSearchResults*>(static_cast<const CSearchResults*>(handle));
  debugLog(why);
  if (freed) debugLog(" -- (The handle may have been previously deleted.)");
  return nullptr;
}

CSearchResults* CSearchResults::copy() const {
  CSearchResults* set = new (std::nothrow) CSearchResults(capacity, flags);
  if (!set) return nullptr;
  for (int32_t i = 0; i < itemCount_; ++i) set->append(stored(i));
  // append() gave the copies the same item numbers as the originals, so the order can be taken
  // over unchanged.
  set->order_ = order_;
  set->hitCount = hitCount;
  set->fileCount = fileCount;
  set->request.assign(request.text());
  set->sortState = sortState;
  set->indexList = indexList;
  set->scoresComputed = scoresComputed;
  set->searcherIndex_ = searcherIndex_;
  return set;
}

int32_t CSearchResults::search(lxhSearchJob& job) {
  // Has to come first, because it also empties the index list and the request. The job then
  // receives this set as its results handle, and the -1 below stands if the job never reports a
  // result.
  clear();
  if (job.indexesToSearch) indexList.setFromMultiString(job.indexesToSearch);
  job.resultsHandle = this;
  job.output.listingFlags |= lxhSearchJob::kResultsInMemory;
  int16_t result = -1;
  lxhsDoSearchJob(&job, &result);
  return result;
}

// Constructed items and their chunks are kept; with itemCount_ at 0 they are out of use until
// slot() hands them out again. Setting sortState to -2 and scoresComputed to 0 makes both be
// worked out anew for the next contents.
void CSearchResults::clear() {
  tag = kTag;
  itemCount_ = 0;
  order_.clear();
  hitCount = 0;
  fileCount = 0;
  sortState = -2;
  scoresComputed = 0;
  indexList.clear();
  request.assign("");
  searcherIndex_.reset();
}

// Constructs every item up to n that does not exist yet, taking a new chunk at each multiple of
// kChunk: n = 5 on a new set makes items 0 to 5 and a count of 6. Growth adds chunks and moves no
// item, so references to items stay valid. An item made before a clear() comes back as it stands;
// append() and setItem() fill it.
CSearchResultsItem& CSearchResults::slot(int32_t n) {
  for (; made_ <= n; ++made_) {
    if (made_ % kChunk == 0) chunks_.push_back(static_cast<CSearchResultsItem*>(ItemStore::takePoolBlock()));
    new (&stored(made_)) CSearchResultsItem(&store_);
  }
  if (itemCount_ <= n) itemCount_ = n + 1;
  return stored(n);
}

void CSearchResults::append(const CSearchResultsItem& item) { slot(itemCount_).assign(item); }

CSearchResultsItem& CSearchResults::appendNew() { return slot(itemCount_); }

// Numbers may arrive out of order, since slot() fills any gap with default items that count as
// part of the set. A negative number is ignored.
void CSearchResults::setItem(int32_t n, const lxhSearchNotificationItem& record) {
  if (n < 0) return;
  slot(n).setFromRecord(record, (flags & kKeepHitMap) != 0);
}

void CSearchResults::setOrder(const int32_t* itemNumbers, int32_t n) {
  order_.assign(itemNumbers, itemNumbers + (n > 0 ? n : 0));
}

// The length alone decides. An order as long as the set is kept, so a sort survives later reads;
// after ten sorted items gain an eleventh, the order becomes 0 to 10 again.
void CSearchResults::resetOrder() {
  if (static_cast<int32_t>(order_.size()) == itemCount_) return;
  order_.resize(static_cast<size_t>(itemCount_));
  for (int32_t i = 0; i < itemCount_; ++i) order_[i] = i;
}

// An empty order means that none has been made yet, so the items themselves are counted.
int32_t CSearchResults::documentCount() const {
  return order_.empty() ? itemCount_ : static_cast<int32_t>(order_.size());
}

// Turns a position into an item number and makes sure that item has its record. When it is
// missing, the following positions are read along with it, up to kReadAhead in all and never past
// the end, so the next calls find theirs present. Returns -1 for a position out of range and for a
// record that could not be read.
int CSearchResults::ensureDocInfo(int32_t position) {
  resetOrder();
  if (position < 0 || position >= documentCount()) return -1;
  int32_t n = order_[position];
  if (n < 0 || n >= itemCount_) return -1;
  if (!stored(n).hasDocInfo()) readDocInfo(position, std::min(position + kReadAhead, documentCount()) - 1);
  return stored(n).hasDocInfo() ? 0 : -1;
}

void CSearchResults::readDocInfo(int32_t first, int32_t last) {
  if (debugLogIsActive()) {
    XString line(128);
    line.appendText("CSearchResults::readDocInfo ").appendLong(first).appendText(" ").appendLong(last);
    debugLog(line.text());
  }
  resetOrder();
  // The items without their records, by index and record number: each
  // index is taken up once and its records are read front to back.
  struct Lacking {
    int32_t index;  // of paths
    int32_t docId;
    int32_t item;
    int32_t pos;  // in the order, for the log
  };
  std::vector<Lacking> lacking;
  std::vector<const char*> paths;  // the indexes met, as the first item of each names it
  lacking.reserve(static_cast<size_t>(std::max(0, last - first + 1)));
  for (int32_t pos = first; pos <= last; ++pos) {
    // The range may reach past either end, and an order set from outside may hold numbers without
    // an item; both are skipped.
    if (pos < 0 || pos >= documentCount()) continue;
    int32_t n = order_[pos];
    if (n < 0 || n >= itemCount_) continue;
    const lxhSearchNotificationItem& record = stored(n).record();
    if (stored(n).hasDocInfo()) {
      lx::logJoinedNumber("  skipping info for item #", pos);
      lx::logJoined("     name = ", record.fileName);
      continue;
    }
    const char* path = record.indexPath ? record.indexPath : "";
    size_t index = 0;
    while (index < paths.size() && compareNoCase(paths[index], path) != 0) ++index;
    // These pointers lead into the items' own texts. They are compared in this loop alone, before
    // any item is filled from its record and its texts may change.
    if (index == paths.size()) paths.push_back(path);
    lacking.push_back({static_cast<int32_t>(index), record.docId, n, pos});
  }
  // Record 9 of index 0, record 2 of index 1 and record 4 of index 0 are read as 4, 9 and then 2.
  // Items with the same record follow by item number, which leaves no ties.
  std::sort(lacking.begin(), lacking.end(), [](const Lacking& a, const Lacking& b) {
    return a.index != b.index ? a.index < b.index : a.docId != b.docId ? a.docId < b.docId : a.item < b.item;
  });
  PageIndex page;                 // the index opened last, kept for the range
  TextDB* index = nullptr;        // page's, or null when it could not be opened
  std::unique_ptr<DocInfo> doc;   // its records are read into this one
  // A page's records lie far apart: each is read alone. Many are read
  // through the file's blocks, which hold runs of neighbours.
  const bool few = lacking.size() <= static_cast<size_t>(kReadAhead);
  int32_t opened = -1;  // of paths
  for (const Lacking& l : lacking) {
    CSearchResultsItem& it = stored(l.item);
    lx::logJoinedNumber("  reading info for item #", l.pos);
    if (l.index != opened) {
      // The first item of its index: none of them has been made yet.
      const char* path = it.record().indexPath ? it.record().indexPath : "";
      index = page.open(path, searcherIndex_, few);
      doc = std::make_unique<DocInfo>();
      // Noted even when the opening failed, so the other items of that index are passed over
      // without trying again for each.
      opened = l.index;
    }
    if (!index) continue;
    // Only a record the index holds changes the item: a failed read would
    // clear its document id.
    const int32_t docId = it.record().docId;
    if (docId > 0 && index->getDocInfo(static_cast<uint32_t>(docId), *doc, true) == 0)
      doc->make(it, index->directory());
  }
}

// Leaves the order sorted by index when records were lacking and an index number above 0 occurs,
// so a caller that needs another order has to set it afterwards, as sort() does.
void CSearchResults::readAllDocInfo() {
  resetOrder();
  bool lacking = false;
  bool otherIndex = false;
  for (int32_t i = 0; i < itemCount_; ++i) {
    if (!stored(i).hasDocInfo()) lacking = true;
    if (stored(i).record().indexNumber > 0) otherIndex = true;
  }
  if (lacking) {
    if (otherIndex) {
      SortContext c{this, stSortByIndex | stSortAscending, nullptr};
      heapSort(order_.data(), static_cast<int32_t>(order_.size()), compareResultItems, &c);
    }
    readDocInfo(0, documentCount() - 1);
  }
  calcScores();
}

void CSearchResults::calcScores() {
  if (scoresComputed) return;
  debugLog("CSearchResults::calcScores");
  // Highest and lowest score per index number (0 .. 32767), by number.
  struct Range {
    int32_t high, low;
    bool seen;
  };
  std::vector<Range> range;
  for (int32_t i = 0; i < itemCount_; ++i) {
    const lxhSearchNotificationItem& r = stored(i).record();
    if (r.indexNumber < 0) continue;
    const size_t index = static_cast<size_t>(r.indexNumber);
    const int32_t score = r.score;  // copied: the record is packed
    if (index >= range.size()) range.resize(index + 1, Range{0, 0, false});
    Range& x = range[index];
    // The first score sets both ends of the range. Starting from the zeros instead would give a
    // wrong low end when the scores are all positive.
    if (!x.seen) {
      x = Range{score, score, true};
    } else {
      if (score > x.high) x.high = score;
      if (score < x.low) x.low = score;
    }
  }
  for (int32_t i = 0; i < itemCount_; ++i) {
    lxhSearchNotificationItem& r = stored(i).record();
    if (r.indexNumber < 0) continue;
    const Range& x = range[static_cast<size_t>(r.indexNumber)];
    // Scores are measured within their own index: with a low of 10 and a high of 109, a score of
    // 59 becomes percent(50, 100). Adding 1 to both sides keeps the divisor above zero when all
    // scores are equal. The result is at least 1, because getDocInfo() takes anything lower as not
    // yet computed.
    int32_t pct = percent(r.score - x.low + 1, x.high - x.low + 1);
    r.scorePercent = pct < 1 ? 1 : pct;
  }
  scoresComputed = 1;
  debugLog("CSearchResults::calcScores... done");
}

// Gives 0 when each item's score equals its hit count, also for an empty set, and 1 as soon as one
// differs. The answer is kept until clear(); -2 means not yet determined.
int32_t CSearchResults::hitsAreScores() {
  if (sortState != -2) return sortState;
  sortState = 0;
  for (int32_t i = 0; i < itemCount_; ++i)
    if (stored(i).record().score != stored(i).record().hitCount) {
      sortState = 1;
      break;
    }
  return sortState;
}

void CSearchResults::sort(int32_t sortFlags, const char* field) {
  order_.resize(static_cast<size_t>(itemCount_));
  for (int32_t i = 0; i < itemCount_; ++i) order_[i] = i;
  if (itemCount_ == 0) return;
  int32_t key = sortFlags & 0xFFFC;
  // The keys for hits and index do not trigger the reading of document records; any other key
  // first fetches those still lacking, which can take long for a large set.
  if (key != stSortByHits && key != stSortByIndex) {
    readAllDocInfo();
    // readAllDocInfo() may have sorted the order by index, so it is put back to item numbers
    // before the real sort.
    for (int32_t i = 0; i < itemCount_; ++i) order_[i] = i;
  }
  calcScores();
  if (key == stSortByHits) hitsAreScores();
  SortContext c{this, sortFlags, field};
  heapSort(order_.data(), itemCount_, compareResultItems, &c);
}

int CSearchResults::getDocInfo(int32_t position, CSearchResultsItem& out) {
  lx::logJoined("CSearchResults::getDocInfo A", " (entry)");
  if (ensureDocInfo(position) != 0) {
    lx::logJoinedNumber("Unable to access item ", position);
    lx::logJoinedNumber(" count = ", documentCount());
    lx::logJoined("CSearchResults::getDocInfo A", " (exit)");
    return -1;
  }
  CSearchResultsItem& it = stored(order_[position]);
  out.assign(it);
  // A percentage below 1 has not been computed yet. calcScores() changes the stored item and not
  // the copy, so the item has to be copied out again.
  if (out.record().scorePercent < 1) {
    calcScores();
    out.assign(it);
  }
  lx::logJoined("CSearchResults::getDocInfo A", " (exit)");
  return 0;
}

int CSearchResults::getDocInfo(int32_t position, lxhSearchNotificationItem& out) {
  lx::logJoined("CSearchResults::getDocInfo B", " (entry)");
  if (ensureDocInfo(position) != 0) {
    lx::logJoinedNumber("Unable to access item ", position);
    lx::logJoinedNumber(" count = ", documentCount());
    lx::logJoined("CSearchResults::getDocInfo B", " (exit)");
    return -1;
  }
  CSearchResultsItem& it = stored(order_[position]);
  debugLog("CSearchResults::getDocInfo B 1");
  it.toRecord(out);
  debugLog("CSearchResults::getDocInfo B 2");
  // As in the other overload, the caller's record was filled before the percentages existed and is
  // filled a second time.
  if (it.record().scorePercent < 1) {
    debugLog("CSearchResults::getDocInfo B 3");
    calcScores();
    debugLog("CSearchResults::getDocInfo B 4");
    it.toRecord(out);
    debugLog("CSearchResults::getDocInfo B 5");
    debugLog("CSearchResults::getDocInfo B 6");
  }
  lx::logJoined("CSearchResults::getDocInfo B", " (exit)");
  return 0;
}

// Fills the buffer with names and values in turn, each ended by a NUL, with one more NUL after the
// last. A list that does not fit is cut after a whole pair and still returns 0; -1 means no
// buffer, a size below 1 or no document record.
int CSearchResults::getDocInfoStrings(int32_t position, char* buffer, int32_t size) {
  if (!buffer || size < 1) return -1;
  if (ensureDocInfo(position) != 0) return -1;
  calcScores();
  DStringList list;
  stored(order_[position]).getFieldStrings(list);
  const int32_t whole = list.bytesUsed();
  if (list.count() > 0 && whole < size) {
    std::memcpy(buffer, list.text(), static_cast<size_t>(whole));
    return 0;
  }
  // Whole pairs that leave room for the final NUL; never past size.
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  int32_t used = 0;
  for (int32_t i = 0; i + 1 < list.count(); i += 2) {
    int32_t nameLen = static_cast<int32_t>(std::strlen(list.at(i))) + 1;
    int32_t valueLen = static_cast<int32_t>(std::strlen(list.at(i + 1))) + 1;
    // With a size of 12 and pairs of 5 bytes, the second pair passes (5 + 5 + 1 = 11) and the
    // third stops the loop (10 + 5 + 1 = 16); the final NUL then goes to offset 10.
    if (used + nameLen + valueLen + 1 >= size) break;
    std::memcpy(buffer + used, list.at(i), static_cast<size_t>(nameLen));
    std::memcpy(buffer + used + nameLen, list.at(i + 1), static_cast<size_t>(valueLen));
    used += nameLen + valueLen;
  }
  buffer[used] = '\0';
  // With no pair copied the buffer holds two NULs, an empty list in the same form. The size is at
  // least 2 here, as smaller ones returned above.
  if (used == 0) buffer[1] = '\0';
  return 0;
}

void CSearchResults::logDocInfo(int32_t position, const lxhSearchNotificationItem* record) {
  lx::logJoined("CSearchResults::logDocInfo", " (entry)");
  debugLog("_heapchk() reports heap OK");
  lx::logJoinedNumber("DocInfo for item ", position);
  resetOrder();
  auto formatFields = [](const CSearchResultsItem& it) {
    const CSearchResultsItem::FieldList f = it.fields();
    for (int32_t i = 0; i + 1 < f.count(); i += 2) {
      std::string line = std::string(f.at(i)) + " = " + f.at(i + 1) + "\r\n";
      debugLog(line.c_str());
    }
  };
  CSearchResultsItem* it = nullptr;
  if (position >= 0 && position < documentCount() && order_[position] >= 0 && order_[position] < itemCount_)
    it = &stored(order_[position]);
  if (it) formatFields(*it);
  if (record) {
    char address[32];
    // The text lies in one shared buffer that the next call overwrites, so it must be logged
    // before another address is formatted.
    auto addressOf = [&](const void* p) {
      std::snprintf(address, sizeof address, "%p", p);
      return address;
    };
    lx::logJoined("Checking lxhSearchNotificationItem @", addressOf(record));
    if (isBadReadPtr(record, static_cast<int32_t>(sizeof *record))) {
      debugLog("Pointer is invalid");
    } else {
      lx::logJoinedNumber("StructSize: ", record->structSize);
      // The caller's text is tested before it is logged. The comparison with the item's own text
      // is by pointer and not by content, so an equal text at another address is also listed with
      // the original.
      auto check = [&](const char* name, const char* mine, const char* theirs) {
        if (theirs && isBadString(theirs)) {
          lx::logJoined(name, " = bad pointer");
          lx::logJoined("   pointer = ", addressOf(theirs));
        } else {
          lx::logJoined(name, theirs ? theirs : "");
        }
        if (it && mine != theirs) {
          lx::logJoined("  original = ", mine ? mine : "");
          lx::logJoined("    pointer = ", addressOf(mine));
        }
      };
      const lxhSearchNotificationItem* own = it ? &it->record() : nullptr;
      check("filename", own ? own->fileName : nullptr, record->fileName);
      check("displayName", own ? own->displayName : nullptr, record->displayName);
      check("title", own ? own->title : nullptr, record->title);
      debugLog("Item fields:");
      // The caller's fields are printed through an item of their own, made from the readable parts
      // alone, so a bad pointer in the record is not followed here.
      CSearchResultsItem fromCaller;
      fromCaller.setFromRecord(readablePart(*record), false);
      formatFields(fromCaller);
    }
  }
  lx::logJoined("CSearchResults::logDocInfo", " (exit)");
}

// A blank output name is replaced by PdfHighlightFile's default. The hits and the page map are
// handed over before write(), whose result is returned.
int CSearchResults::makePdfHighlightFile(int32_t position, const char* outputName) {
  DString name(1024);
  if (isBlank(outputName))
    PdfHighlightFile::defaultOutputName(name);
  else
    name.assign(outputName);
  CSearchResultsItem it;
  getDocInfo(position, it);  // an empty item for a position out of range
  PdfHighlightFile file;
  const lxhSearchNotificationItem& r = it.record();
  file.setFileName(r.fileName);
  for (int32_t hit : it.hits()) file.addHit(hit);
  for (const WordMapEntry& entry : it.wordMap())
    file.addPageMapEntry(static_cast<int32_t>(entry.wordNumber), static_cast<int32_t>(entry.inputOffset));
  return file.write(name.text());
}
