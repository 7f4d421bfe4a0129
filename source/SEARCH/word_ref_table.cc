#include "SEARCH/word_ref_table.h"

#include <algorithm>
#include <functional>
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
}  // namespace

WordRefTable::WordRefTable(lxhSearchJob* job, File* references, SearchNode* const* terms, int32_t capacity,
                           const char* indexName)
    : job_(job),
      references_(references),
      terms_(terms),
      capacity_(capacity < kMinCapacity ? kMinCapacity : capacity),
      indexName_(indexName ? indexName : "") {
  heap_ = std::make_unique<IntHeap>(capacity_, &WordRefTable::compareEntries, this);
  ready_ = heap_->capacity() == capacity_ && references_ != nullptr;
}

WordRefTable::~WordRefTable() {
  for (auto& e : entries_) e->buffer.close();
}

int32_t WordRefTable::compareEntries(void* context, int32_t a, int32_t b) {
  auto* table = static_cast<WordRefTable*>(context);
  const int32_t da = table->entries_[static_cast<size_t>(a)]->currentDoc;
  const int32_t db = table->entries_[static_cast<size_t>(b)]->currentDoc;
  return da < db ? -1 : (da > db ? 1 : 0);
}

void WordRefTable::reportFull() {
  debugLogNumber("Too many words retrieved -- maxrefs =", capacity_);
  lx::userChannel().postNumbered(kErrorMaxWords, indexName_.c_str());
  std::string text = "Too many words retrieved in index " + indexName_;
  lxhErrorHandler::addMessage(job_ ? job_->errorHandler : nullptr, kErrorMaxWords, text.c_str(), nullptr,
                              nullptr);
}

int32_t WordRefTable::bufferSizeFor(int64_t listBytes) {
  if (listBytes <= 0 || listBytes >= kLargeBuffer) return kLargeBuffer;
  const int64_t rounded = (listBytes + kSmallBuffer - 1) / kSmallBuffer * kSmallBuffer;
  return static_cast<int32_t>(rounded);
}

int32_t WordRefTable::addWord(int32_t termNumber, int32_t reference, const char* word, int64_t listBytes) {
  if (count() >= capacity_) {
    reportFull();
    return -1;
  }
  auto e = std::make_unique<Entry>(bufferSizeFor(listBytes));
  e->termNumber = termNumber;
  e->reference = reference;
  e->word.assign(word ? word : "", 0, 31);
  if (!references_) return -1;
  if (e->buffer.attach(references_) != 0) {
    lx::userChannel().postNumbered(kErrorMemory, "SI1");
    lxhErrorHandler::addMessage(job_ ? job_->errorHandler : nullptr, kErrorMemory, "Not enough memory.  [SI1]",
                                nullptr, nullptr);
    return -1;
  }
  e->reader.attach(&e->buffer);
  entries_.push_back(std::move(e));
  return 0;
}

void WordRefTable::initHeap() {
  if (!ready_) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    e.reader.seek(e.reference);
    e.currentDoc = e.reader.getId();
    if (e.currentDoc != 0) heap_->push(static_cast<int32_t>(i));
  }
}

int32_t WordRefTable::top() {
  atTop_.clear();
  if (!ready_ || heap_->count() == 0) return 0;
  const int32_t d = entries_[static_cast<size_t>(heap_->top())]->currentDoc;
  while (heap_->count() > 0 && entries_[static_cast<size_t>(heap_->top())]->currentDoc == d) {
    const int32_t n = heap_->pop();
    atTop_.push_back(n);
    Entry& e = *entries_[static_cast<size_t>(n)];
    if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = d;
  }
  return d;
}

void WordRefTable::advance(bool skip, DStringList* hitDetails) {
  for (int32_t n : atTop_) {
    Entry& e = *entries_[static_cast<size_t>(n)];
    if (skip) {
      e.currentDoc = e.reader.skipList();
    } else {
      SearchNode* node = terms_ ? terms_[e.termNumber] : nullptr;
      if (node && node->hitList && node->hitList->getCount() == 0) {
        e.reader.readList(*node->hitList);  // the term's first word here: read straight in
      } else {
        positions_.clear();
        e.reader.readList(positions_);
        if (node && node->hitList) {  // a further word of the term (a wildcard's)
          merged_.mergeUnion(*node->hitList, positions_);
          node->hitList->copy(merged_);
        }
      }
      e.hits = e.reader.positionCount();
      if (hitDetails) hitDetails->add((e.word + ", " + std::to_string(e.hits)).c_str());
      e.currentDoc = e.reader.getId();
    }
    if (e.currentDoc != 0) heap_->push(n);
  }
  atTop_.clear();
}

int32_t WordRefTable::advanceCounting() {
  int32_t count = 0;
  if (atTop_.size() == 1) {
    Entry& e = *entries_[static_cast<size_t>(atTop_[0])];
    e.currentDoc = e.reader.skipList();
    count = e.hits = e.reader.positionCount();
    if (e.currentDoc != 0) heap_->push(atTop_[0]);
    atTop_.clear();
    return count;
  }
  // Each entry's positions, descending; two lists are merged as counted,
  // more are sorted together.
  counted_.clear();
  size_t firstEnd = 0;
  for (size_t i = 0; i < atTop_.size(); ++i) {
    const int32_t n = atTop_[i];
    Entry& e = *entries_[static_cast<size_t>(n)];
    e.reader.readList(counted_);
    e.hits = e.reader.positionCount();
    if (i == 0) firstEnd = counted_.size();
    e.currentDoc = e.reader.getId();
    if (e.currentDoc != 0) heap_->push(n);
  }
  if (atTop_.size() == 2) {
    const int32_t* a = counted_.data();
    const int32_t* aEnd = a + firstEnd;
    const int32_t* b = aEnd;
    const int32_t* bEnd = counted_.data() + counted_.size();
    while (a < aEnd && b < bEnd) {
      ++count;
      if (*a > *b) ++a;
      else if (*b > *a) ++b;
      else ++a, ++b;
    }
    count += static_cast<int32_t>((aEnd - a) + (bEnd - b));
  } else {
    std::sort(counted_.begin(), counted_.end(), std::greater<int32_t>());
    count = static_cast<int32_t>(std::unique(counted_.begin(), counted_.end()) - counted_.begin());
  }
  atTop_.clear();
  return count;
}
