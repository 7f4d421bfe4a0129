#include "INDEX/word_sorter.h"

#include <algorithm>
#include <cstring>

#include "INDEX/index_job.h"
#include "INDEX/merge.h"
#include "INDEX/text_db.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"

struct RBT_Sorter::PosNode {
  uint32_t position;
  PosNode* next;
};

struct RBT_Sorter::DocNode {
  uint32_t id;
  PosNode* positions;
  DocNode* next;
};

namespace {

// Word record: DocNode* (8), u16 length (2), text, NUL.
constexpr int32_t kKeyOffset = 10;

int32_t rounded(int32_t n) { return (n + 7) & ~7; }

}  // namespace

RBT_Sorter::~RBT_Sorter() = default;

int RBT_Sorter::init(HugeBuf* buffer) {
  good_ = 0;
  full_ = 0;
  wordCount_ = 0;
  buffer_ = buffer;
  tree_.reset();
  if (buffer == nullptr || buffer->total() < 100) return -1;
  const int32_t bytes = std::min(buffer->total() / 5, kMaxNodeBytes) & ~7;
  char* nodes = buffer->allocate(bytes);
  if (nodes == nullptr) return -1;
  tree_ = std::make_unique<RBTree>(bytes, reinterpret_cast<RBTree::Node*>(nodes));
  good_ = 1;
  return 0;
}

void RBT_Sorter::add(const char* text, int32_t length, int32_t docId, int32_t position) {
  if (!good_ || length < 1) return;
  char* record = buffer_->allocate(rounded(length + kKeyOffset + 1));
  if (record == nullptr) {
    full_ = 1;
    return;
  }
  char* key = record + kKeyOffset;
  std::memcpy(key, text, static_cast<size_t>(length));
  key[length] = 0;
  const char* stored = tree_->insert(key);
  if (stored != nullptr) {
    buffer_->undoLast();
    char* existing = const_cast<char*>(stored) - kKeyOffset;
    DocNode* head;
    std::memcpy(&head, existing, sizeof head);
    if (head == nullptr || head->id != static_cast<uint32_t>(docId)) {
      auto* doc = reinterpret_cast<DocNode*>(buffer_->allocate(sizeof(DocNode)));
      auto* pos = reinterpret_cast<PosNode*>(buffer_->allocate(sizeof(PosNode)));
      if (doc == nullptr || pos == nullptr) {
        full_ = 1;
        return;
      }
      *pos = {static_cast<uint32_t>(position), nullptr};
      *doc = {static_cast<uint32_t>(docId), pos, head};
      std::memcpy(existing, &doc, sizeof doc);
    } else if (head->positions->position < static_cast<uint32_t>(position)) {
      auto* pos = reinterpret_cast<PosNode*>(buffer_->allocate(sizeof(PosNode)));
      if (pos == nullptr) {
        full_ = 1;
        return;
      }
      *pos = {static_cast<uint32_t>(position), head->positions};
      head->positions = pos;
    }
  } else {
    auto* doc = reinterpret_cast<DocNode*>(buffer_->allocate(sizeof(DocNode)));
    auto* pos = reinterpret_cast<PosNode*>(buffer_->allocate(sizeof(PosNode)));
    if (doc == nullptr || pos == nullptr) {
      full_ = 1;  // the word's record stays without documents: written as none
      doc = nullptr;
    } else {
      *pos = {static_cast<uint32_t>(position), nullptr};
      *doc = {static_cast<uint32_t>(docId), pos, nullptr};
    }
    std::memcpy(record, &doc, sizeof doc);
    const uint16_t len16 = static_cast<uint16_t>(length);
    std::memcpy(record + 8, &len16, 2);
    ++wordCount_;
  }
  if (buffer_->isLow() || tree_->full()) full_ = 1;
}

void RBT_Sorter::visit(void* self, const char* key) {
  auto* sorter = static_cast<RBT_Sorter*>(self);
  const char* record = key - kKeyOffset;
  DocNode* doc;
  std::memcpy(&doc, record, sizeof doc);
  if (doc == nullptr) return;
  uint16_t length;
  std::memcpy(&length, record + 8, 2);
  MergeFile* merge = sorter->target_;
  merge->beginWord(key, length);
  for (; doc != nullptr; doc = doc->next) {
    merge->addDoc(static_cast<int32_t>(doc->id));
    for (PosNode* p = doc->positions; p != nullptr; p = p->next)
      merge->addCite(static_cast<int32_t>(p->position));
  }
}

void RBT_Sorter::writeTrack(MergeFile* merge) {
  if (!good_ || wordCount_ == 0 || merge == nullptr) return;
  target_ = merge;
  merge->beginTrack();
  tree_->walkAll(this, &RBT_Sorter::visit);
  merge->endTrack();
  target_ = nullptr;
  reset();
}

void RBT_Sorter::reset() {
  if (buffer_ == nullptr) return;
  buffer_->rewind();
  init(buffer_);
}

void RBT_Sorter::suspend() {
  if (buffer_ != nullptr) buffer_->rewind();
  tree_.reset();
  full_ = 1;
  good_ = 0;
}

XWordSorter::XWordSorter(TextDB& db, CIndexJob* job, int32_t reserve)
    : db_(db), job_(job), merge_(std::make_unique<Merge>(&db.keyFile(), &db.refs(), job)),
      reserve_(reserve) {
  XString name(520);
  db.getFileName(ixfMergeTemp, name);
  const int32_t sizeField = job ? job->job().mergeFileSize : 0;
  if (merge_->openFileBuffer(name.text(), sizeField) != 0) {
    XString text("ERROR Unable to open temp file ");
    text.appendText(name.text());
    lx::internalChannel().post(text.text());
  } else {
    bufferSize_ = std::min(availableMemory() - reserve, kMaxBuffer);
    if (job) {
      job->progress().mergeFileLimit = merge_->sizeLimit();
      job->progress().sorterBufferSize = bufferSize_;
    }
    if (bufferSize_ < 100 || buffer_.init(bufferSize_) != 0) {
      lx::internalChannel().post("ERROR XWordSorter allocBuffer failed");
    } else if (sorter_.init(&buffer_) == 0) {
      good_ = 1;
    }
  }
  if (!good_) {
    XString text("ERROR XWordSorter not good.  size = ");
    text.appendLong(bufferSize_);
    lx::internalChannel().post(text.text());
  }
}

XWordSorter::~XWordSorter() = default;

void XWordSorter::writeTrack() {
  if (!good_) return;
  if (job_ != nullptr) {
    if (job_->isDiskFull()) return;
    isIndexFull(*job_, db_);
  }
  int32_t savedStep = 0;
  if (job_ != nullptr) {
    savedStep = job_->progress().info.step;
    job_->progress().info.step = ixStepStoringWords;
    job_->reportProgress(4003);
  }
  sorter_.writeTrack(merge_.get());
  if (merge_->failed()) {
    good_ = 0;
    if (job_ != nullptr) job_->reportError(0, "$E Error writing merge track -- indexing stopped.");
  }
  if (job_ != nullptr) {
    job_->reportProgress(4004);
    job_->progress().info.step = savedStep;
    job_->isDiskFull();
  }
  if (merge_->trackLimitReached() || merge_->spaceLeft() < 2 * bufferSize_) flushNeeded_ = 1;
  if (job_ != nullptr) {
    job_->progress().mergeSpaceLeft = merge_->spaceLeft();
    job_->progress().trackCount = merge_->trackCount();
  }
}

int XWordSorter::flush() {
  if (!good_) return -1;
  writeTrack();
  if (!good_) return -1;
  sorter_.suspend();
  if (job_ != nullptr) job_->progress().beginStoring();
  const int result = merge_->merge();
  buffer_.rewind();
  if (job_ != nullptr) job_->progress().endStoring();
  merge_->reset();
  flushNeeded_ = 0;
  if (sorter_.init(&buffer_) != 0) good_ = 0;
  db_.info().Fragmentation += 1;
  return result;
}
