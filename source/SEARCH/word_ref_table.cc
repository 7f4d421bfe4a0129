#include "SEARCH/word_ref_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "IO/cite_table.h"
#include "IO/file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring_list.h"
#include "OBJECTS/message_channel.h"
#include "SEARCH/search_tree.h"

namespace {
constexpr int32_t kErrorMaxWords = 137;
constexpr int32_t kErrorMemory = 209;

uint32_t piecesCount(const std::vector<RefReader::ListView>& pieces) {
  uint32_t n = 0;
  for (const RefReader::ListView& p : pieces) n += p.count;
  return n;
}

// The positions two descending lists (views or pieces) have in common,
// the first no longer than the second.
template <typename Small, typename Large>
int32_t commonOf(const Small& small, const Large& large) {
  // Both descending; each position of one pairs with at most one of the
  // other, as a merge pairs them.
  const Small& a = small;
  const Large& b = large;
  int32_t common = 0;
  if (small.count == 0) return 0;
  if (static_cast<uint64_t>(small.count) * 16 < large.count) {
    uint32_t from = 0;
    for (uint32_t i = 0; i < small.count && from < large.count; ++i) {
      const int32_t v = small.at(i);
      uint32_t lo = from, hi = large.count;  // the first not above v lies in [lo, hi]
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (large.at(mid) > v)
          lo = mid + 1;
        else
          hi = mid;
      }
      from = lo;
      if (lo < large.count && large.at(lo) == v) {
        ++common;
        ++from;
      }
    }
    return common;
  }
  uint32_t i = 0, j = 0;
  int32_t x = a.at(0), y = b.at(0);
  while (true) {
    if (x > y) {
      if (++i == a.count) break;
      x = a.at(i);
    } else if (y > x) {
      if (++j == b.count) break;
      y = b.at(j);
    } else {
      ++common;
      if (++i == a.count || ++j == b.count) break;
      x = a.at(i);
      y = b.at(j);
    }
  }
  return common;
}

// commonOf with the shorter list first.
int32_t commonPositionsOf(const RefReader::ListView& x, const RefReader::ListView& y) {
  return x.count <= y.count ? commonOf(x, y) : commonOf(y, x);
}

// The same for two documents in pieces. Each side's pieces descend and
// none overlaps the next, so a common position lies in one piece of each
// whose ranges meet: only such pairs are compared.
int32_t commonPositionsOf(const std::vector<RefReader::ListView>& a, const std::vector<RefReader::ListView>& b) {
  int32_t common = 0;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const RefReader::ListView& x = a[i];
    const RefReader::ListView& y = b[j];
    if (x.count == 0 || y.count == 0) {
      i += x.count == 0;
      j += y.count == 0;
      continue;
    }
    const int32_t xLow = x.at(x.count - 1), yLow = y.at(y.count - 1);
    if (xLow > y.at(0)) {
      ++i;  // x lies wholly above y
      continue;
    }
    if (yLow > x.at(0)) {
      ++j;
      continue;
    }
    common += commonPositionsOf(x, y);
    // The piece that ends higher is done; the other may meet the next.
    i += xLow >= yLow;
    j += yLow >= xLow;
  }
  return common;
}

// Two descending runs merged into out, a position in both once, as one
// union of hit lists after another leaves them.
void mergeRuns(const int32_t* a, const int32_t* aEnd, const int32_t* b, const int32_t* bEnd, std::vector<int32_t>& out) {
  out.resize(static_cast<size_t>(aEnd - a) + static_cast<size_t>(bEnd - b));
  int32_t* o = out.data();
  while (a < aEnd && b < bEnd) {
    const int32_t x = *a, y = *b;
    *o++ = x > y ? x : y;
    a += x >= y;
    b += y >= x;
  }
  o = std::copy(a, aEnd, o);
  o = std::copy(b, bEnd, o);
  out.resize(static_cast<size_t>(o - out.data()));
}

}  // namespace

WordRefTable::WordRefTable(lxhSearchJob* job, File* references, SearchNode* const* terms, int32_t capacity,
                           const char* indexName)
    : job_(job),
      references_(references),
      terms_(terms),
      capacity_(capacity < kMinCapacity ? kMinCapacity : capacity),
      indexName_(indexName ? indexName : "") {
  ready_ = references_ != nullptr;
}

WordRefTable::~WordRefTable() {
  for (auto& e : entries_) e->buffer.close();
}

void WordRefTable::push(int32_t n) {
  if (entries_.size() <= kFewEntries) return;  // top looks at each entry
  heap_.push_back(heapKey(entries_[static_cast<size_t>(n)]->currentDoc, n));
  std::push_heap(heap_.begin(), heap_.end());
}

void WordRefTable::reportFull() {
  debugLogNumber("Too many words retrieved -- maxrefs =", capacity_);
  lx::userChannel().postNumbered(kErrorMaxWords, indexName_.c_str());
  std::string text = "Too many words retrieved in index " + indexName_;
  lxhErrorHandler::addMessage(job_ ? job_->errorHandler : nullptr, kErrorMaxWords, text.c_str(), nullptr, nullptr);
}

void WordRefTable::BlockCache::readPage(uint32_t id, uint8_t* item) {
  file_->seek(static_cast<int32_t>((id - 1) * static_cast<uint32_t>(kBlock)));
  const int32_t n = file_->readForUpdate(item, kBlock);
  const int32_t read = n < 0 ? 0 : n;
  if (read < kBlock) std::memset(item + read, 0, static_cast<size_t>(kBlock - read));
}

int WordRefTable::EntryFile::readBlock(int32_t position) {
  if (unread_) return 0;
  if (!cache || bufferSize_ > BlockCache::kBlock || position < 0) return IOFile::readBlock(position);
  // The block lies in one or two of the cache's (a size that does not
  // divide the cache's block straddles two).
  int32_t done = 0;
  while (done < bufferSize_) {
    const int32_t at = position + done;
    const uint8_t* block = cache->getItem(static_cast<uint32_t>(at / BlockCache::kBlock) + 1);
    if (!block) return IOFile::readBlock(position);
    const int32_t offset = at % BlockCache::kBlock;
    int32_t n = BlockCache::kBlock - offset;
    if (n > bufferSize_ - done) n = bufferSize_ - done;
    std::memcpy(buffer_ + done, block + offset, static_cast<size_t>(n));
    done += n;
  }
  return done;
}

int32_t WordRefTable::bufferSizeFor(int64_t listBytes) {
  // No larger for a long list: its continuations lie apart in the file, and
  // a read costs about its length.
  if (listBytes <= 0 || listBytes >= kLargeBuffer) return kLargeBuffer;
  const int64_t rounded = (listBytes + kSmallBuffer - 1) / kSmallBuffer * kSmallBuffer;
  return static_cast<int32_t>(rounded);
}

int32_t WordRefTable::addWord(int32_t termNumber, int32_t reference, const char* word, int64_t listBytes) {
  if (count() >= capacity_) {
    reportFull();
    return -1;
  }
  // A file that keeps its blocks from job to job is its own cache.
  if (!blocks_ && entries_.size() >= kFewEntries && references_ && references_->keptBlocks() == 0) {
    blocks_ = std::make_unique<BlockCache>(references_);
    if (blocks_->isComplete()) {
      for (auto& entry : entries_) entry->buffer.cache = blocks_.get();
    } else {
      blocks_.reset();
    }
  }
  auto e = std::make_unique<Entry>(bufferSizeFor(listBytes));
  e->buffer.cache = blocks_.get();
  e->termNumber = termNumber;
  e->reference = reference;
  e->bytes = listBytes;
  e->marksAsked = listBytes > 0 && listBytes < kMarkedBytes;
  e->word.assign(word ? word : "", 0, 31);
  if (!references_) return -1;
  if (e->buffer.attachUnread(references_) != 0) {
    lx::userChannel().postNumbered(kErrorMemory, "SI1");
    lxhErrorHandler::addMessage(job_ ? job_->errorHandler : nullptr, kErrorMemory, "Not enough memory.  [SI1]", nullptr,
                                nullptr);
    return -1;
  }
  e->reader.attach(&e->buffer);
  entries_.push_back(std::move(e));
  return 0;
}

void WordRefTable::initHeap() {
  if (!ready_) return;
  topSlots_.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    e.reader.seek(e.reference);
    e.currentDoc = e.reader.getId();
    if (e.currentDoc != 0) push(static_cast<int32_t>(i));
  }
}

int32_t WordRefTable::top() {
  atTop_.clear();
  if (!ready_) return 0;
  if (entries_.size() == 1) {
    Entry& e = *entries_[0];
    if (e.currentDoc == 0) return 0;
    atTop_.push_back(0);
    if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = e.currentDoc;
    return e.currentDoc;
  }
  if (entries_.size() == 2) {
    Entry& a = *entries_[0];
    Entry& b = *entries_[1];
    const int32_t d = a.currentDoc > b.currentDoc ? a.currentDoc : b.currentDoc;
    if (d == 0) return 0;
    if (a.currentDoc == d) {
      atTop_.push_back(0);
      if (terms_ && terms_[a.termNumber]) terms_[a.termNumber]->documentId = d;
    }
    if (b.currentDoc == d) {
      atTop_.push_back(1);
      if (terms_ && terms_[b.termNumber]) terms_[b.termNumber]->documentId = d;
    }
    return d;
  }
  if (entries_.size() <= kFewEntries) {
    // Few entries: each one's document looked at, in the order added.
    int32_t d = 0;
    for (const auto& e : entries_)
      if (e->currentDoc > d) d = e->currentDoc;
    if (d == 0) return 0;
    for (size_t n = 0; n < entries_.size(); ++n) {
      Entry& e = *entries_[n];
      if (e.currentDoc != d) continue;
      atTop_.push_back(static_cast<int32_t>(n));
      if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = d;
    }
    return d;
  }
  // The entries at the top document are the heap's nodes of that id: a
  // subtree at its root, found breadth first, so in rising node order.
  // They stay in place; settle moves them down.
  topCount_ = 0;
  if (heap_.empty() || (heap_[0] >> 32) == 0) return 0;
  const uint64_t* heap = heap_.data();
  const size_t size = heap_.size();
  const uint64_t d = heap[0] >> 32;
  uint32_t* slots = topSlots_.data();  // as many as the heap has nodes
  size_t found = 1;
  slots[0] = 0;
  for (size_t i = 0; i < found; ++i) {
    const size_t child = 2 * static_cast<size_t>(slots[i]) + 1;
    if (child < size && (heap[child] >> 32) == d) slots[found++] = static_cast<uint32_t>(child);
    if (child + 1 < size && (heap[child + 1] >> 32) == d) slots[found++] = static_cast<uint32_t>(child + 1);
  }
  topCount_ = found;
  atTop_.resize(found);
  int32_t* top = atTop_.data();
  for (size_t i = 0; i < found; ++i) {
    const int32_t n = entryOf(heap[slots[i]]);
    // In the order the entries were added.
    size_t at = i;
    for (; at > 0 && top[at - 1] > n; --at) top[at] = top[at - 1];
    top[at] = n;
    const int32_t term = entries_[static_cast<size_t>(n)]->termNumber;
    if (terms_ && terms_[term]) terms_[term]->documentId = static_cast<int32_t>(d);
  }
  return static_cast<int32_t>(d);
}

void WordRefTable::settleHeap() {
  // Each moved entry's new key (an ended entry's id is 0: it sinks for
  // good) sifted down from its node, the deepest node first, so that each
  // finds heaps below it.
  uint64_t* heap = heap_.data();
  const size_t size = heap_.size();
  for (size_t i = topCount_; i-- > 0;) {
    const size_t slot = topSlots_[i];
    const int32_t n = entryOf(heap[slot]);
    const uint64_t key = heapKey(entries_[static_cast<size_t>(n)]->currentDoc, n);
    size_t at = slot;
    for (;;) {
      size_t child = 2 * at + 1;
      if (child >= size) break;
      if (child + 1 < size && heap[child + 1] > heap[child]) ++child;
      if (heap[child] <= key) break;
      heap[at] = heap[child];
      at = child;
    }
    heap[at] = key;
  }
  topCount_ = 0;
}

void WordRefTable::rebuildHeap() {
  heap_.clear();
  for (size_t n = 0; n < entries_.size(); ++n) heap_.push_back(heapKey(entries_[n]->currentDoc, static_cast<int32_t>(n)));
  std::make_heap(heap_.begin(), heap_.end());
}

void WordRefTable::advance(bool skip, DStringList* hitDetails) {
  if (skip) {
    for (int32_t n : atTop_) {
      Entry& e = *entries_[static_cast<size_t>(n)];
      e.currentDoc = e.reader.skipList();
    }
  } else {
    readAtTop(hitDetails);
  }
  settle();
  atTop_.clear();
}

void WordRefTable::readAtTop(DStringList* hitDetails) {
  size_t gathering = 0;  // slots of further_ in use
  for (int32_t n : atTop_) {
    Entry& e = *entries_[static_cast<size_t>(n)];
    SearchNode* node = terms_ ? terms_[e.termNumber] : nullptr;
    Further* further = nullptr;
    for (size_t i = 0; node && i < gathering; ++i)
      if (further_[i].node == node) further = &further_[i];
    if (node && node->hitList && node->hitList->getCount() == 0 && !further) {
      e.reader.readList(*node->hitList);  // the term's first word here: read straight in
    } else if (node && node->hitList) {
      // A further word of the term (a wildcard's): its positions are
      // gathered with the term's others and merged in once, below.
      if (!further) {
        if (gathering == further_.size()) further_.emplace_back();
        further = &further_[gathering++];
        further->node = node;
        further->positions.clear();
        further->ends.clear();
      }
      e.reader.readList(further->positions);
      further->ends.push_back(further->positions.size());
    } else {
      positions_.clear();
      e.reader.readList(positions_);
    }
    e.hits = e.reader.positionCount();
    if (hitDetails) hitDetails->add((e.word + ", " + std::to_string(e.hits)).c_str());
    e.currentDoc = e.reader.getId();
  }
  // Each term's hit list and the lists of its further words merged, highest
  // position first, as one mergeUnion after another would leave them.
  for (size_t i = 0; i < gathering; ++i) {
    Further& f = further_[i];
    CiteTable& list = *f.node->hitList;
    std::vector<int32_t>& merged = unionRuns_[0];
    merged.clear();
    for (DListNode* node = list.firstNode(); node != nullptr && !list.isHeader(node); node = node->next)
      if (node->block != nullptr && node->block->count > 0)
        merged.insert(merged.end(), node->block->values, node->block->values + node->block->count);
    size_t from = 0;
    for (const size_t end : f.ends) {
      std::vector<int32_t>& out = unionRuns_[1];
      mergeRuns(merged.data(), merged.data() + merged.size(), f.positions.data() + from, f.positions.data() + end, out);
      merged.swap(out);
      from = end;
    }
    list.clear();
    list.appendValues(merged.data(), static_cast<int32_t>(merged.size()));
  }
}

void WordRefTable::saveTop(std::vector<Saved>& out) const {
  for (int32_t n : atTop_) out.push_back(Saved{n, entries_[static_cast<size_t>(n)]->reader.place()});
}

void WordRefTable::saveRun(int32_t i, std::vector<Saved>& out) const {
  const RefReader& reader = entries_[static_cast<size_t>(leader_)]->reader;
  out.push_back(Saved{leader_, i == 0 ? reader.place() : reader.placeAt(runMarks_[i - 1])});
}

void WordRefTable::readSaved(const Saved* saved, size_t n, int32_t d) {
  if (terms_)
    for (const auto& e : entries_)
      if (terms_[e->termNumber]) terms_[e->termNumber]->documentId = 0;
  atTop_.clear();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[static_cast<size_t>(saved[i].entry)];
    e.reader.resume(saved[i].place);
    if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = d;
    atTop_.push_back(saved[i].entry);
  }
  readAtTop(nullptr);
  atTop_.clear();
}

void WordRefTable::readSavedUnion(const Saved* saved, size_t n, int32_t first, int32_t second, CiteTable& out) {
  std::vector<int32_t>& word = termRuns_[2];
  std::vector<int32_t>& merged = unionRuns_[0];
  for (int32_t t = 0; t < 2; ++t) {
    // A term's first word as read, each further one merged in as readAtTop
    // merges them.
    std::vector<int32_t>& positions = termRuns_[t];
    positions.clear();
    bool read = false;
    for (size_t i = 0; i < n; ++i) {
      Entry& e = *entries_[static_cast<size_t>(saved[i].entry)];
      if (e.termNumber != (t == 0 ? first : second)) continue;
      e.reader.resume(saved[i].place);
      word.clear();
      e.reader.readList(read ? word : positions);
      e.hits = e.reader.positionCount();
      e.currentDoc = e.reader.getId();
      if (!read) {
        read = !positions.empty();
        continue;
      }
      mergeRuns(positions.data(), positions.data() + positions.size(), word.data(), word.data() + word.size(), merged);
      positions.swap(merged);
    }
  }
  // The second term's joined to the first's as CiteTable::unionWith joins
  // them: a copy when either is empty, else a merge that ends each side at
  // its end or at a 0.
  const std::vector<int32_t>& a = termRuns_[0];
  const std::vector<int32_t>& b = termRuns_[1];
  out.clear();
  if (a.empty() || b.empty()) {
    const std::vector<int32_t>& only = a.empty() ? b : a;
    if (!only.empty()) out.appendValues(only.data(), static_cast<int32_t>(only.size()));
    return;
  }
  const int32_t* const aEnd = std::find(a.data(), a.data() + a.size(), 0);
  const int32_t* const bEnd = std::find(b.data(), b.data() + b.size(), 0);
  mergeRuns(a.data(), aEnd, b.data(), bEnd, merged);
  if (!merged.empty()) out.appendValues(merged.data(), static_cast<int32_t>(merged.size()));
}

int32_t WordRefTable::viewLeaderRun(int32_t most) {
  if (!ready_ || entries_.empty() || most < 1) return 0;
  // The highest document and the next one any other entry stands at.
  int32_t leader = -1, high = 0, floor = 0;
  if (entries_.size() <= kFewEntries) {
    for (size_t n = 0; n < entries_.size(); ++n) {
      const int32_t d = entries_[n]->currentDoc;
      if (d > high) {
        floor = high;
        high = d;
        leader = static_cast<int32_t>(n);
      } else if (d > floor) {
        floor = d;
      }
    }
  } else if (!heap_.empty()) {
    // The second highest key is a child of the top.
    high = static_cast<int32_t>(heap_[0] >> 32);
    leader = entryOf(heap_[0]);
    for (size_t c = 1; c <= 2 && c < heap_.size(); ++c)
      if (static_cast<int32_t>(heap_[c] >> 32) > floor) floor = static_cast<int32_t>(heap_[c] >> 32);
  }
  if (high == 0 || high <= floor) return 0;
  floor_ = floor;
  Entry& e = *entries_[static_cast<size_t>(leader)];
  const int32_t n = e.reader.viewRun(runIds_, runCounts_, runMarks_, most < kRun ? most : kRun, floor);
  if (n == 0) return 0;
  leader_ = leader;
  runLength_ = n;
  if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = runIds_[0];
  return n;
}

void WordRefTable::passLeaderRun(int32_t k) {
  Entry& e = *entries_[static_cast<size_t>(leader_)];
  const size_t last = static_cast<size_t>(k - 1);
  e.currentDoc = e.reader.passTo(runMarks_[last], runCounts_[last]);
  e.hits = runCounts_[last];
  if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = runIds_[last];
  if (entries_.size() > kFewEntries) {
    // The top sinks to its place.
    topSlots_[0] = 0;
    topCount_ = 1;
    settleHeap();
  }
}

const RefMarks* WordRefTable::marksOf(Entry& e) {
  if (!e.marksAsked) {
    e.marksAsked = true;
    e.marks = RefMarkStore::marksOf(references_, e.reference);
  }
  return e.marks && !e.marks->places.empty() ? e.marks.get() : nullptr;
}

bool WordRefTable::skipAbove(Entry& e, int32_t target) {
  if (skipLimit_ <= 0) return false;
  const RefMarks* marks = marksOf(e);
  if (!marks || marks->places.front().id > skipLimit_) {
    e.markBound = INT32_MIN;
    return false;
  }
  // Only a mark between the entry's document and target helps: the marks
  // ahead of it move on as it does.
  const std::vector<RefReader::Place>& places = marks->places;
  size_t& ahead = e.markAhead;
  while (ahead < places.size() && places[ahead].id >= e.currentDoc) ++ahead;
  e.markBound = ahead == places.size() ? INT32_MIN : places[ahead].id;
  if (ahead == places.size() || places[ahead].id < target) return false;
  e.currentDoc = e.reader.skipBelow(target, *marks);
  return true;
}

bool WordRefTable::skipLeaderFar() {
  if (!skipAbove(*entries_[static_cast<size_t>(leader_)], floor_)) return false;
  if (entries_.size() > kFewEntries) {
    topSlots_[0] = 0;
    topCount_ = 1;
    settleHeap();
  }
  return true;
}

bool WordRefTable::pairsWordsOf(int32_t a, int32_t b) {
  pair_[0] = 0;
  pair_[1] = -1;
  if (holdsOneWordOf(a, b)) {
    pair_[1] = 1;
    return true;
  }
  if (a == b || entries_.size() < 3 || entries_.size() > kPairEntries) return false;
  // Each term's longest list (the first of equal ones), the others short.
  int32_t longest[2] = {-1, -1};
  for (size_t n = 0; n < entries_.size(); ++n) {
    const Entry& e = *entries_[n];
    if (e.termNumber != a && e.termNumber != b) return false;
    int32_t& l = longest[e.termNumber == a ? 0 : 1];
    if (l < 0 || e.bytes > entries_[static_cast<size_t>(l)]->bytes) l = static_cast<int32_t>(n);
  }
  if (longest[0] < 0 || longest[1] < 0) return false;
  for (size_t n = 0; n < entries_.size(); ++n) {
    if (static_cast<int32_t>(n) == longest[0] || static_cast<int32_t>(n) == longest[1]) continue;
    if (entries_[n]->bytes <= 0 || entries_[n]->bytes >= kMarkedBytes) return false;
  }
  pair_[0] = std::min(longest[0], longest[1]);
  pair_[1] = std::max(longest[0], longest[1]);
  return true;
}

bool WordRefTable::holdsOneWordOfEach(const std::vector<int32_t>& terms) const {
  if (entries_.size() != terms.size() || entries_.size() > kFewEntries) return false;
  for (size_t i = 0; i < terms.size(); ++i) {
    size_t held = 0;
    for (const auto& e : entries_) held += e->termNumber == terms[i];
    if (held != 1) return false;
    for (size_t j = 0; j < i; ++j)
      if (terms[j] == terms[i]) return false;
  }
  return true;
}

int32_t WordRefTable::countRunOfOne(int32_t* ids, int32_t* counts, int32_t most) {
  atTop_.clear();
  if (!ready_ || entries_.size() != 1) return 0;
  Entry& e = *entries_[0];
  if (e.currentDoc == 0) return 0;
  int32_t n = e.reader.countRun(ids, counts, most);
  if (n > 0) {
    e.currentDoc = e.reader.currentId();
  } else {
    // Not all in the block: one document, read on into the next.
    ids[0] = e.currentDoc;
    e.currentDoc = e.reader.skipList();
    counts[0] = e.reader.positionCount();
    n = 1;
  }
  e.hits = counts[n - 1];
  if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = ids[n - 1];
  return n;
}

int32_t WordRefTable::passOne(Entry& e) {
  e.currentDoc = e.reader.skipList();
  e.hits = e.reader.positionCount();
  return e.hits;
}

bool WordRefTable::viewTwo(Entry& e0, Entry& e1, int32_t& count) {
  // Two lists read where they lie (in pieces when a document goes on in
  // later runs): the common positions counted, each found in the longer
  // list by halving when the other is much shorter.
  if (inPlace_.size() < 2) inPlace_.resize(2);
  InPlace& p0 = inPlace_[0];
  InPlace& p1 = inPlace_[1];
  if (e0.reader.viewList(p0.view) && e1.reader.viewList(p1.view)) {
    p0.whole = p1.whole = true;
    p0.count = p0.view.count;
    p1.count = p1.view.count;
    count = static_cast<int32_t>(p0.count + p1.count) - commonPositions(p0.view, p1.view);
    return true;
  }
  if (!e0.reader.viewPieces(p0.pieces) || !e1.reader.viewPieces(p1.pieces)) return false;
  p0.whole = p1.whole = false;
  p0.count = piecesCount(p0.pieces);
  p1.count = piecesCount(p1.pieces);
  count = static_cast<int32_t>(p0.count + p1.count) - commonPositionsOf(p0.pieces, p1.pieces);
  return true;
}

void WordRefTable::passViewed(Entry& e, const InPlace& p) {
  e.currentDoc = p.whole ? e.reader.passList(p.view) : e.reader.passPieces(p.pieces);
  e.hits = static_cast<int32_t>(p.count);
}

bool WordRefTable::countTwoInPlace(Entry& e0, Entry& e1, int32_t& count) {
  if (!viewTwo(e0, e1, count)) return false;
  passViewed(e0, inPlace_[0]);
  passViewed(e1, inPlace_[1]);
  return true;
}

int32_t WordRefTable::topOfEither(int32_t& count) {
  atTop_.clear();
  if (!ready_ || entries_.size() != 2) return 0;
  Entry& a = *entries_[0];
  Entry& b = *entries_[1];
  const int32_t d = a.currentDoc > b.currentDoc ? a.currentDoc : b.currentDoc;
  if (d == 0) return 0;
  if (a.currentDoc == d && terms_ && terms_[a.termNumber]) terms_[a.termNumber]->documentId = d;
  if (b.currentDoc == d && terms_ && terms_[b.termNumber]) terms_[b.termNumber]->documentId = d;
  if (a.currentDoc != b.currentDoc) {
    count = passOne(a.currentDoc == d ? a : b);
  } else if (!countTwoInPlace(a, b, count)) {
    atTop_.push_back(0);
    atTop_.push_back(1);
    count = countRead();
  }
  return d;
}

int32_t WordRefTable::advanceCounting() {
  if (atTop_.size() > 2) return countManyInPlace();
  int32_t count = 0;
  if (atTop_.size() == 1) {
    count = passOne(*entries_[static_cast<size_t>(atTop_[0])]);
  } else if (atTop_.size() != 2 || !countTwoInPlace(*entries_[static_cast<size_t>(atTop_[0])],
                                                    *entries_[static_cast<size_t>(atTop_[1])], count)) {
    return countRead();
  }
  settle();
  atTop_.clear();
  return count;
}

bool WordRefTable::countInPlace(int32_t& count) {
  const size_t n = atTop_.size();
  if (n == 0) return false;
  if (inPlace_.size() < n) inPlace_.resize(n);
  size_t total = 0;
  bool whole = true;  // every list in one piece
  for (size_t i = 0; i < n; ++i) {
    RefReader& reader = entries_[static_cast<size_t>(atTop_[i])]->reader;
    InPlace& p = inPlace_[i];
    p.whole = reader.viewList(p.view);
    if (p.whole) {
      p.count = p.view.count;
    } else if (reader.viewPieces(p.pieces)) {
      p.count = piecesCount(p.pieces);
      whole = false;
    } else {
      return false;
    }
    total += p.count;
  }
  if (whole && n <= 2) {
    count = static_cast<int32_t>(total);
    if (n == 2) count -= commonPositions(inPlace_[0].view, inPlace_[1].view);
    return true;
  }
  // Decoded one run after another, as countRead reads them.
  counted_.resize(total);
  runEnds_.resize(n);
  int32_t* out = counted_.data();
  for (size_t i = 0; i < n; ++i) {
    const InPlace& p = inPlace_[i];
    if (p.whole) {
      out = p.view.decode(out);
    } else {
      for (const RefReader::ListView& piece : p.pieces) out = piece.decode(out);
    }
    runEnds_[i] = static_cast<size_t>(out - counted_.data());
  }
  count = countDistinct();
  return true;
}

bool WordRefTable::countViewed(int32_t& count) {
  const size_t n = atTop_.size();
  if (n == 2) return viewTwo(*entries_[static_cast<size_t>(atTop_[0])], *entries_[static_cast<size_t>(atTop_[1])], count);
  if (n != 1) return false;
  if (inPlace_.empty()) inPlace_.resize(1);
  InPlace& p = inPlace_[0];
  p.whole = entries_[static_cast<size_t>(atTop_[0])]->reader.viewList(p.view);
  p.count = p.view.count;
  count = static_cast<int32_t>(p.count);
  return p.whole;
}

void WordRefTable::passCounted() {
  for (size_t i = 0; i < atTop_.size(); ++i) passViewed(*entries_[static_cast<size_t>(atTop_[i])], inPlace_[i]);
  settle();
  atTop_.clear();
}

int32_t WordRefTable::countRead() {
  counted_.clear();
  runEnds_.clear();
  for (int32_t n : atTop_) {
    Entry& e = *entries_[static_cast<size_t>(n)];
    e.reader.readList(counted_);
    e.hits = e.reader.positionCount();
    runEnds_.push_back(counted_.size());
    e.currentDoc = e.reader.getId();
  }
  settle();
  atTop_.clear();
  return countDistinct();
}

bool WordRefTable::countPhrase(const std::vector<int32_t>& chain, int32_t& count, bool move) {
  const size_t n = chain.size();
  if (n < 2 || atTop_.size() != n) return false;
  if (phrasePieces_.size() < n) {
    phrasePieces_.resize(n);
    phraseValues_.resize(n);
  }
  phraseLists_.resize(n);
  phraseEntries_.assign(n, nullptr);
  for (int32_t e : atTop_) {
    Entry& entry = *entries_[static_cast<size_t>(e)];
    size_t k = 0;
    while (k < n && chain[k] != entry.termNumber) ++k;
    if (k == n || phraseEntries_[k]) return false;  // not a word of the phrase, or a second one
    phraseEntries_[k] = &entry;
  }
  for (size_t k = 0; k < n; ++k) {
    std::vector<RefReader::ListView>& pieces = phrasePieces_[k];
    if (!phraseEntries_[k]->reader.viewPieces(pieces)) return false;
    PhraseList& list = phraseLists_[k];
    if (pieces.size() == 1) {
      list = PhraseList{&pieces[0], nullptr, pieces[0].count};
    } else {
      std::vector<int32_t>& values = phraseValues_[k];
      values.resize(piecesCount(pieces));
      int32_t* out = values.data();
      for (const RefReader::ListView& p : pieces) out = p.decode(out);
      list = PhraseList{nullptr, values.data(), static_cast<uint32_t>(values.size())};
    }
  }
  // The last word's occurrences in ascending order; each other word's
  // position searched in its list (descending) within the values not below
  // the position wanted before, which only rises: by steps doubling down
  // from there, then by halving.
  phraseBound_.resize(n);
  for (size_t k = 0; k < n; ++k) phraseBound_[k] = phraseLists_[k].count;
  const PhraseList& last = phraseLists_[0];
  const int32_t len = static_cast<int32_t>(n);
  int32_t emitted = 0, previousEnd = 0;
  for (uint32_t i = last.count; i-- > 0;) {
    const int32_t h = last.at(i);
    bool all = true;
    for (size_t k = 1; k < n && all; ++k) {
      const PhraseList& v = phraseLists_[k];
      const int32_t want = h - static_cast<int32_t>(k);
      // Values [0, lo) are not below want; [hi, bound) are.
      uint32_t hi = phraseBound_[k], lo = hi;
      for (uint32_t step = 1; lo > 0; step *= 2) {
        const uint32_t at = lo > step ? lo - step : 0;
        if (v.at(at) >= want) {
          lo = at + 1;
          break;
        }
        hi = at;
        lo = at;
      }
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (v.at(mid) >= want)
          lo = mid + 1;
        else
          hi = mid;
      }
      phraseBound_[k] = lo;
      all = lo > 0 && v.at(lo - 1) == want;
    }
    if (!all) continue;
    // Occurrences of a phrase that repeats its words overlap: each position
    // counts once.
    const int32_t start = h < len + 1 ? 1 : h - len + 1;
    emitted += h - (start > previousEnd ? start - 1 : previousEnd);
    previousEnd = h;
  }
  count = emitted;
  if (move) passPhrase();
  return true;
}

void WordRefTable::passPhrase() {
  for (size_t k = 0; k < phraseEntries_.size(); ++k) {
    Entry& entry = *phraseEntries_[k];
    entry.currentDoc = entry.reader.passPieces(phrasePieces_[k]);
    entry.hits = static_cast<int32_t>(phraseLists_[k].count);
  }
  settle();
  atTop_.clear();
}

int32_t WordRefTable::commonPositions(const RefReader::ListView& a, const RefReader::ListView& b) {
  return commonPositionsOf(a, b);
}

int32_t WordRefTable::countManyInPlace() {
  // Each entry's positions: viewed in its block, in one piece or in pieces
  // over runs, else read (which moves the entry on at once).
  const size_t entries = atTop_.size();
  if (sources_.size() < entries) sources_.resize(entries);
  views_.clear();
  readValues_.clear();
  std::vector<RefReader::ListView>& pieces = pieces_[0];
  size_t total = 0;
  for (size_t k = 0; k < entries; ++k) {
    Entry& e = *entries_[static_cast<size_t>(atTop_[k])];
    Source& s = sources_[k];
    if (e.reader.viewList(s.view)) {
      s.pieces = 1;
      s.count = s.view.count;
    } else if (e.reader.viewPieces(pieces)) {
      s.pieces = pieces.size();
      s.first = views_.size();
      views_.insert(views_.end(), pieces.begin(), pieces.end());
      s.count = piecesCount(pieces);
    } else {
      s.pieces = 0;
      s.first = readValues_.size();
      e.reader.readList(readValues_);
      s.count = static_cast<uint32_t>(readValues_.size() - s.first);
      e.hits = e.reader.positionCount();
      e.currentDoc = e.reader.getId();
    }
    total += s.count;
  }
  // All decoded into runs of counted_, one per entry, each checked to
  // descend as lists hold them.
  counted_.resize(total);
  runEnds_.resize(entries);
  int32_t* out = counted_.data();
  uint32_t unordered = 0;
  for (size_t k = 0; k < entries; ++k) {
    const Source& s = sources_[k];
    int32_t* begin = out;
    if (s.pieces == 0) {
      std::memcpy(out, readValues_.data() + s.first, s.count * sizeof *out);
      out += s.count;
    } else if (s.pieces == 1) {
      out = s.view.decode(out);
    } else {
      for (size_t i = s.first; i < s.first + s.pieces; ++i) out = views_[i].decode(out);
    }
    for (const int32_t* v = begin + 1; v < out; ++v) unordered |= v[0] >= v[-1];
    runEnds_[k] = static_cast<size_t>(out - counted_.data());
  }
  uint64_t shared = 0;  // a bit marked twice
  if (unordered == 0 && total > 0) {
    // The span of all (each run's first and last), and the longest run.
    const int32_t* values = counted_.data();
    int32_t high = values[0], low = values[0];
    size_t from = 0, longest = 0, longestFrom = 0;
    for (size_t k = 0; k < entries; ++k) {
      const size_t end = runEnds_[k];
      if (end > from) {
        high = std::max(high, values[from]);
        low = std::min(low, values[end - 1]);
      }
      if (end - from > runEnds_[longest] - longestFrom) {
        longest = k;
        longestFrom = from;
      }
      from = end;
    }
    // Each position's bit marked, the longest run's only looked up: within
    // the map's width each position has a bit of its own, else positions
    // share bits by their low bits.
    const bool exact = static_cast<int64_t>(high) - low < kSeenBits;
    const uint32_t offset = exact ? static_cast<uint32_t>(low) : 0;
    if (seenBits_.empty()) seenBits_.assign(kSeenBits / 64, 0);
    uint64_t* const bits = seenBits_.data();
    const auto mark = [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        const uint32_t b = (static_cast<uint32_t>(values[i]) - offset) & (kSeenBits - 1);
        const uint64_t m = uint64_t{1} << (b & 63);
        const uint64_t old = bits[b >> 6];
        shared |= old & m;
        bits[b >> 6] = old | m;
      }
    };
    const auto clear = [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i)
        bits[((static_cast<uint32_t>(values[i]) - offset) & (kSeenBits - 1)) >> 6] = 0;
    };
    const size_t longestEnd = runEnds_[longest];
    mark(0, longestFrom);
    mark(longestEnd, total);
    for (size_t i = longestFrom; i < longestEnd; ++i) {
      const uint32_t b = (static_cast<uint32_t>(values[i]) - offset) & (kSeenBits - 1);
      shared |= bits[b >> 6] & (uint64_t{1} << (b & 63));
    }
    const size_t spanWords = exact ? static_cast<size_t>(high - low) / 64 + 1 : kSeenBits / 64;
    if (spanWords <= 4 * (total - (longestEnd - longestFrom))) {
      std::memset(bits, 0, spanWords * sizeof *bits);
    } else {
      clear(0, longestFrom);
      clear(longestEnd, total);
    }
  }
  // A position in two lists, positions far apart that share a bit, or a
  // list out of order: the runs merged as every list is.
  const int32_t count = unordered == 0 && shared == 0 ? static_cast<int32_t>(total) : countDistinct();
  for (size_t k = 0; k < entries; ++k) {
    const Source& s = sources_[k];
    if (s.pieces == 0) continue;
    Entry& e = *entries_[static_cast<size_t>(atTop_[k])];
    if (s.pieces == 1) {
      e.currentDoc = e.reader.passList(s.view);
    } else {
      pieces.assign(views_.begin() + static_cast<std::ptrdiff_t>(s.first),
                    views_.begin() + static_cast<std::ptrdiff_t>(s.first + s.pieces));
      e.currentDoc = e.reader.passPieces(pieces);
    }
    e.hits = static_cast<int32_t>(s.count);
  }
  settle();
  atTop_.clear();
  return count;
}

int32_t WordRefTable::countDistinct() {
  // Neighbouring runs merged pairwise, level by level, down to two runs,
  // whose merge is only counted.
  const std::vector<int32_t>* from = &counted_;
  const std::vector<size_t>* fromEnds = &runEnds_;
  int32_t flip = 0;
  while (fromEnds->size() > 2) {
    std::vector<int32_t>& to = mergedRuns_[flip];
    std::vector<size_t>& toEnds = mergedEnds_[flip];
    flip ^= 1;
    to.resize(from->size());
    toEnds.clear();
    const int32_t* base = from->data();
    int32_t* o = to.data();
    size_t begin = 0;
    for (size_t r = 0; r < fromEnds->size(); r += 2) {
      const int32_t* a = base + begin;
      const int32_t* aEnd = base + (*fromEnds)[r];
      const int32_t* b = aEnd;
      const int32_t* bEnd = aEnd;
      if (r + 1 < fromEnds->size()) bEnd = base + (*fromEnds)[r + 1];
      while (a < aEnd && b < bEnd) {
        const int32_t x = *a, y = *b;
        *o++ = x >= y ? x : y;
        a += x >= y;
        b += y >= x;
      }
      while (a < aEnd) *o++ = *a++;
      while (b < bEnd) *o++ = *b++;
      begin = static_cast<size_t>(bEnd - base);
      toEnds.push_back(static_cast<size_t>(o - to.data()));
    }
    from = &to;
    fromEnds = &toEnds;
  }
  const int32_t* a = from->data();
  const int32_t* aEnd = a + (*fromEnds)[0];
  const int32_t* b = aEnd;
  const int32_t* bEnd = fromEnds->size() > 1 ? from->data() + (*fromEnds)[1] : aEnd;
  int32_t count = 0;
  while (a < aEnd && b < bEnd) {
    ++count;
    const int32_t x = *a, y = *b;
    a += x >= y;
    b += y >= x;
  }
  return count + static_cast<int32_t>((aEnd - a) + (bEnd - b));
}
