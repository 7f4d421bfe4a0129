/*
 * Selects the best-scored documents of a search with a min-heap kept in a vector, where slot 1
 * holds the lowest kept score and slot i has its children at 2i and 2i + 1. A document reaches
 * storeFileInfo only after its score is accepted, and by then a full heap has already evicted its
 * lowest pair and handed that id to keepId. Each destination's emitBest drains the heap through
 * takeBest, so it leaves the filter empty. Trial runs the same heap steps on a copy.
 */
#include "SEARCH/best_n_filter.h"

#include "API/lxh_job_records.h"
#include "INDEX/doc_info.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/os_util.h"
#include "SEARCH/search_results.h"
#include "SEARCH/search_results_file.h"
#include "SEARCH/search_results_item.h"

int BestNFilter::add(RetrDocInfo& doc) {
  return addScored(static_cast<int32_t>(doc.Score), [&] { return storeFileInfo(doc); });
}

// A full heap is popped before each push, so slots 1 to n suffice and the rest is spare: n = 3
// gives 9 slots.
BestNFilter::BestNFilter(int32_t n)
    : heap_(static_cast<size_t>(n + 6), Pair{-1, -1}), capacity_(n + 2), n_(n), threshold_(-2147483647) {}

void BestNFilter::push(std::vector<Pair>& heap, int32_t& count, Pair p) {
  // With 5 and 9 in slots 1 and 2, a new 3 starts at slot 3, the 5 moves down into it, and the 3
  // lands in slot 1.
  int32_t i = ++count;
  // A newer pair rises above an older one of equal score.
  while (i > 1 && heap[i / 2].score >= p.score) {
    heap[i] = heap[i / 2];
    i /= 2;
  }
  heap[i] = p;
}

BestNFilter::Pair BestNFilter::popLowest(std::vector<Pair>& heap, int32_t& count) {
  // The heap must hold at least one pair. Both ends are copied first because with a single pair
  // they are the same slot, which is then cleared.
  Pair top = heap[1];
  Pair last = heap[count];
  heap[count] = Pair{-1, -1};
  --count;
  if (count == 0) return top;
  // Sink the last pair from the top: only children within the heap count,
  // the left one on equal scores.
  int32_t i = 1;
  for (;;) {
    int32_t child = 2 * i;
    if (child > count) break;
    // The bound matters because the vacated slot has score -1 and would otherwise be picked as the
    // lower child.
    if (child + 1 <= count && heap[child + 1].score < heap[child].score) ++child;
    if (heap[child].score >= last.score) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = last;
  return top;
}

BestNFilter::Trial::Trial(const BestNFilter& filter)
    : heap_(filter.heap_),
      count_(filter.count_),
      capacity_(filter.capacity_),
      n_(filter.n_),
      threshold_(filter.threshold_) {
  // The scores stay and still compete; only the ids are masked, so that heldIds reports just what
  // was added to the trial.
  for (Pair& p : heap_) p.id = -1;  // the filter's own documents
}

bool BestNFilter::Trial::add(int32_t score, int32_t id) {
  // As addScored.
  if (!wouldKeep(score)) return false;
  // The threshold becomes the evicted score, not the new lowest: with 5, 9, 9 held and n = 3,
  // adding 7 sets it to 5 while slot 1 holds 7.
  if (count_ >= n_) threshold_ = popLowest(heap_, count_).score;
  if (count_ < capacity_) push(heap_, count_, Pair{id, score});
  return true;
}

void BestNFilter::Trial::heldIds(std::vector<int32_t>& out) const {
  out.clear();
  for (int32_t i = 1; i <= count_; ++i)
    if (heap_[static_cast<size_t>(i)].id >= 0) out.push_back(heap_[static_cast<size_t>(i)].id);
}

void BestNFilter::takeBest(std::vector<int32_t>& ids) {
  ids.assign(static_cast<size_t>(count_), 0);
  // The lowest score comes out first, so filling from the back puts the best at index 0.
  for (size_t end = ids.size(); end > 0; --end) ids[end - 1] = popLowest().id;
}

// ---------------------------------------------------------------------------

DiskBestNFilter::DiskBestNFilter(int32_t n, SearchResultsFile* destination)
    : BestNFilter(n), destination_(destination), work_(std::make_unique<SearchResultsFile>()) {
  PrivateDirPath path("~LXRFL.TMP");
  const bool named = path.makeUnique() == 0;
  workName_ = path.text();
  ready_ = destination_ && named && work_->create(workName_.c_str()) == 0;
  // A null work_ also tells the destructor that there is no temporary file to close and delete.
  if (!ready_) work_.reset();
}

DiskBestNFilter::~DiskBestNFilter() {
  if (!work_) return;
  work_->close();
  removeFile(workName_.c_str());
}

int32_t DiskBestNFilter::storeFileInfo(RetrDocInfo& doc) {
  if (!work_) return -1;
  doc.write(*work_);
  return work_->recordPtr();
}

void DiskBestNFilter::emitBest() {
  std::vector<int32_t> ids;
  // Taken before the check, so the heap is emptied even when nothing can be written.
  takeBest(ids);
  if (!work_ || !destination_) return;
  for (int32_t pos : ids) {
    // The ids are file positions visited in order of score, so the reads jump about, and records
    // of evicted documents are simply passed over.
    work_->getRecordByPtr(pos);
    if (work_->item.read(*work_, -1) == 0) work_->item.write(*destination_);
  }
}

// ---------------------------------------------------------------------------

MemBestNFilter::MemBestNFilter(lxhRetrievedFileTable* table)
    : BestNFilter(table && table->maxCount > 0 ? table->maxCount : 1), table_(table) {
  // Slots are taken from the back, so the highest is filled first; sortOrder supplies the ranking
  // later.
  for (int32_t i = 0; i < keepCount(); ++i) free_.push_back(i);
  ready_ = table_ && table_->fileTable && table_->sortOrder && table_->maxCount > 0;
}

int32_t MemBestNFilter::storeFileInfo(RetrDocInfo& doc) {
  if (!ready_ || free_.empty()) return -1;
  int32_t slot = free_.back();
  free_.pop_back();
  doc.makeRetrievedFile(table_->fileTable[slot]);
  return slot;
}

void MemBestNFilter::emitBest() {
  std::vector<int32_t> ids;
  takeBest(ids);
  if (!ready_) return;
  table_->count = static_cast<int32_t>(ids.size());
  // The table entries stay where they were stored, and sortOrder[i] gives the slot of the document
  // ranked i.
  for (size_t i = 0; i < ids.size(); ++i) table_->sortOrder[i] = ids[i];
}

// ---------------------------------------------------------------------------

CResultsBestNFilter::CResultsBestNFilter(CSearchResults* set, lxhSearchJob* job)
    : BestNFilter(set && set->capacity > 0 ? set->capacity : 1), set_(set), job_(job) {
  // Pushed in descending order, so item 0 is handed out first.
  for (int32_t i = keepCount() - 1; i >= 0; --i) free_.push_back(i);
  ready_ = set_ != nullptr;
}

int32_t CResultsBestNFilter::storeFileInfo(RetrDocInfo& doc) {
  if (!set_ || free_.empty()) return -1;
  int32_t n = free_.back();
  free_.pop_back();
  CSearchResultsItem item;
  doc.make(item, true);
  debugLogNumber("CResultsBestNFilter::storeFileInfo, mapct =", item.record().wordMapCount);
  set_->setItem(n, item.record());
  return n;
}

void CResultsBestNFilter::emitBest() {
  std::vector<int32_t> ids;
  takeBest(ids);
  if (!set_) return;
  set_->setOrder(ids.data(), static_cast<int32_t>(ids.size()));
  if (job_) {
    // The second request takes precedence when it is set. Without a job the set's request and
    // counts are left as they were.
    set_->request.assign(job_->request2 ? job_->request2 : job_->request);
    set_->fileCount = job_->fileCount;
    set_->hitCount = job_->hitCount;
  }
}
