#include "INDEX/word_sorter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "API/lxh_report_codes.h"
#include "INDEX/index_job.h"
#include "INDEX/merge.h"
#include "INDEX/text_db.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"

namespace {

// Word record: u32 newest document node (0), u16 length (4), text (6), NUL.
constexpr int32_t kKeyOffset = 6;
constexpr int32_t kDocBytes = 12;
constexpr int32_t kPosBytes = 8;
// The node area: 12 bytes a node, at most 65535 nodes, the first 257 the
// heads; fewer than 50 left end a track.
constexpr int32_t kNodeBytes = 12;
constexpr int32_t kMaxNodes = 65535;
constexpr int32_t kHeadNodes = 257;
constexpr int32_t kReserveNodes = 50;

inline uint32_t load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store32(char* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

inline uint64_t load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The hash of a text: eight bytes at a time, the rest read as two
// overlapping words (or three single bytes), never past the text. Its top
// bits are good for a table slot.
inline uint64_t hashOf(const char* text, int32_t length) {
  constexpr uint64_t kMix = 0xff51afd7ed558ccdull;
  uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(length);
  int32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    h = (h ^ load64(text + i)) * kMix;
    h ^= h >> 32;
  }
  const int32_t rest = length - i;
  uint64_t tail = 0;
  if (rest >= 4) {
    tail = static_cast<uint64_t>(load32(text + i)) << 32 | load32(text + length - 4);
  } else if (rest > 0) {
    const auto* t = reinterpret_cast<const unsigned char*>(text + i);
    tail = static_cast<uint64_t>(t[0]) << 16 | static_cast<uint64_t>(t[rest / 2]) << 8 | t[rest - 1];
  }
  h = (h ^ tail) * kMix;
  h ^= h >> 29;
  return h;
}

// n bytes of a and b are equal.
inline bool sameBytes(const char* a, const char* b, int32_t n) {
  if (n >= 8) {
    // Eight bytes at a time, the last eight overlapping: no call.
    uint64_t diff = load64(a + n - 8) ^ load64(b + n - 8);
    for (int32_t i = 0; i + 8 < n; i += 8) diff |= load64(a + i) ^ load64(b + i);
    return diff == 0;
  }
  if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

RBT_Sorter::~RBT_Sorter() = default;

int RBT_Sorter::init(HugeBuf* buffer) {
  good_ = 0;
  full_ = 0;
  wordCount_ = 0;
  innerNuls_ = 0;
  buffer_ = buffer;
  if (buffer == nullptr || buffer->total() < 100) return -1;
  bases_.resize(static_cast<size_t>(buffer->blockCount()));
  for (int32_t i = 0; i < buffer->blockCount(); ++i) bases_[static_cast<size_t>(i)] = buffer->block(i)->data();
  const int32_t bytes = std::min(buffer->total() / 5, kMaxNodeBytes);
  nodeArea_ = buffer->allocate(bytes);
  if (nodeArea_ == nullptr) return -1;
  wordRoom_ = std::min(bytes / kNodeBytes, kMaxNodes) - kHeadNodes;
  if (wordRoom_ < 1) return -1;  // a buffer of a few kilobytes: no word would be kept
  // At least twice the slots of the words.
  int32_t bits = 6;
  while ((int32_t{1} << bits) < 2 * wordRoom_) ++bits;
  slotShift_ = 64 - bits;
  if (slots_.size() != size_t{1} << bits)
    slots_.assign(size_t{1} << bits, 0);
  else
    std::fill(slots_.begin(), slots_.end(), uint16_t{0});
  states_.clear();
  states_.reserve(static_cast<size_t>(wordRoom_));
  good_ = 1;
  return 0;
}

inline uint32_t RBT_Sorter::take(int32_t n, char** bytes) {
  char* p = buffer_->allocate(n);
  if (p == nullptr) {
    full_ = 1;
    return 0;
  }
  *bytes = p;
  const int32_t block = buffer_->currentIndex();
  return static_cast<uint32_t>(block) << 16 | static_cast<uint32_t>(p - bases_[static_cast<size_t>(block)]);
}

RBT_Sorter::WordState* RBT_Sorter::findAsCString(const char* text, int32_t length) {
  const size_t key = strnlen(text, static_cast<size_t>(length));
  const bool nulInside = key < static_cast<size_t>(length);
  for (WordState& word : states_) {
    if (!nulInside && (word.length & kInnerNul) == 0) continue;  // those differ as they are
    const char* stored = at(word.record) + kKeyOffset;
    if (std::strlen(stored) == key && std::memcmp(stored, text, key) == 0) return &word;
  }
  return nullptr;
}

void RBT_Sorter::addToWord(WordState& word, uint32_t id, uint32_t pos) {
  char* doc;
  char* cite;
  if (word.head == 0 || word.docId != id) {
    const uint32_t docRef = take(kDocBytes, &doc);
    const uint32_t citeRef = docRef != 0 ? take(kPosBytes, &cite) : 0;
    if (citeRef == 0) return;
    if (word.head != 0) store32(at(word.head) + 4, word.cite);  // that document is done
    store32(cite, pos);
    store32(cite + 4, 0);
    store32(doc, id);
    store32(doc + 4, citeRef);
    store32(doc + 8, word.head);
    store32(at(word.record), docRef);
    word.head = docRef;
    word.docId = id;
    word.cite = citeRef;
    word.position = pos;
  } else if (word.position < pos) {
    const uint32_t citeRef = take(kPosBytes, &cite);
    if (citeRef == 0) return;
    store32(cite, pos);
    store32(cite + 4, word.cite);
    word.cite = citeRef;
    word.position = pos;
  }
}

void RBT_Sorter::add(const char* text, int32_t length, int32_t docId, int32_t position) {
  if (!good_ || length < 1) return;
  const uint32_t id = static_cast<uint32_t>(docId);
  const uint32_t pos = static_cast<uint32_t>(position);
  const uint32_t mask = static_cast<uint32_t>(slots_.size() - 1);
  uint32_t slot = static_cast<uint32_t>(hashOf(text, length) >> slotShift_);
  const int32_t inPrefix = std::min(length, kPrefixBytes);
  for (uint32_t index = slots_[slot]; index != 0; slot = (slot + 1) & mask, index = slots_[slot]) {
    WordState& word = states_[index - 1];
    if (word.length != length || !sameBytes(word.prefix, text, inPrefix)) continue;
    if (length > kPrefixBytes &&
        !sameBytes(at(word.record) + kKeyOffset + kPrefixBytes, text + kPrefixBytes, length - kPrefixBytes))
      continue;
    // The room a new word's record takes must be there all the same, as
    // for a new word: near the buffer's end that marks it low.
    if (!buffer_->fits(length + kKeyOffset + 1)) {
      full_ = 1;
      return;
    }
    if (word.head != 0 && word.docId == id) {
      // The usual case: one more position of the word's newest document.
      if (word.position < pos) {
        char* cite;
        const uint32_t citeRef = take(kPosBytes, &cite);
        if (citeRef != 0) {
          store32(cite, pos);
          store32(cite + 4, word.cite);
          word.cite = citeRef;
          word.position = pos;
        }
      }
    } else {
      addToWord(word, id, pos);
    }
    if (buffer_->isLow()) full_ = 1;
    return;
  }
  addNewWord(text, length, slot, id, pos);
}

void RBT_Sorter::addNewWord(const char* text, int32_t length, uint32_t slot, uint32_t id, uint32_t pos) {
  char* record;
  const uint32_t recordRef = take(length + kKeyOffset + 1, &record);
  if (recordRef == 0) return;
  const bool nulInside = std::memchr(text, 0, static_cast<size_t>(length)) != nullptr;
  if (innerNuls_ > 0 || nulInside) {
    if (WordState* word = findAsCString(text, length)) {
      buffer_->undoLast();
      addToWord(*word, id, pos);
      if (buffer_->isLow()) full_ = 1;
      return;
    }
  }
  if (wordCount_ >= wordRoom_) {  // never when the caller heeds full
    buffer_->undoLast();
    full_ = 1;
    return;
  }
  char* key = record + kKeyOffset;
  std::memcpy(key, text, static_cast<size_t>(length));
  key[length] = 0;
  char* doc;
  char* cite;
  uint32_t docRef = take(kDocBytes, &doc);
  const uint32_t citeRef = docRef != 0 ? take(kPosBytes, &cite) : 0;
  if (citeRef == 0) {
    docRef = 0;  // the word's record stays without documents: written as none
  } else {
    store32(cite, pos);
    store32(cite + 4, 0);
    store32(doc, id);
    store32(doc + 4, citeRef);
    store32(doc + 8, 0);
  }
  store32(record, docRef);
  const uint16_t len16 = static_cast<uint16_t>(length);
  std::memcpy(record + 4, &len16, 2);
  WordState word{recordRef, docRef, id, docRef != 0 ? citeRef : 0, pos, len16, {}};
  std::memcpy(word.prefix, text, static_cast<size_t>(std::min(length, kPrefixBytes)));
  states_.push_back(word);
  if (nulInside) {
    // Found only as a C string, never as it is.
    states_.back().length |= kInnerNul;
    ++innerNuls_;
  } else {
    slots_[slot] = static_cast<uint16_t>(states_.size());
  }
  ++wordCount_;
  if (buffer_->isLow() || wordRoom_ - wordCount_ < kReserveNodes) full_ = 1;
}

uint64_t RBT_Sorter::firstBytes(const WordState& word) {
  uint64_t first = __builtin_bswap64(load64(word.prefix));
  if ((word.length & kInnerNul) != 0) {
    first = 0;  // the text as a C string
    for (int32_t b = 0; b < 8 && word.prefix[b] != 0; ++b)
      first |= static_cast<uint64_t>(static_cast<unsigned char>(word.prefix[b])) << (56 - 8 * b);
  }
  return first;
}

uint32_t* RBT_Sorter::sortWords() {
  // By unsigned bytes up to the NUL: the first eight by radix, a byte a
  // pass from the last, then words equal in them that go on past them by
  // the rest. The two arrays of state numbers lie in the node area (8 bytes
  // a word of its 12).
  const uint32_t n = static_cast<uint32_t>(states_.size());
  uint32_t* order = reinterpret_cast<uint32_t*>(nodeArea_);
  uint32_t* sorting = order + n;
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  if (n == 0) return order;
  for (int32_t b = 7; b >= 0; --b) {
    const auto byteOf = [this, b](uint32_t i) {
      const WordState& word = states_[i];
      return (word.length & kInnerNul) == 0 ? static_cast<unsigned char>(word.prefix[b])
                                            : static_cast<unsigned char>(firstBytes(word) >> (56 - 8 * b));
    };
    uint32_t counts[256] = {};
    for (uint32_t i = 0; i < n; ++i) ++counts[byteOf(order[i])];
    if (counts[byteOf(order[0])] == n) continue;  // one value: in order already
    uint32_t sum = 0;
    for (uint32_t& c : counts) {
      const uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (uint32_t i = 0; i < n; ++i) sorting[counts[byteOf(order[i])]++] = order[i];
    std::swap(order, sorting);
  }
  const auto rest = [this](uint32_t a, uint32_t b) {
    const auto* x = reinterpret_cast<const unsigned char*>(at(states_[a].record) + kKeyOffset + 8);
    const auto* y = reinterpret_cast<const unsigned char*>(at(states_[b].record) + kKeyOffset + 8);
    while (*x == *y && *x != 0) {
      ++x;
      ++y;
    }
    return *x < *y;
  };
  for (uint32_t i = 0; i < n;) {
    const uint64_t first = firstBytes(states_[order[i]]);
    uint32_t end = i + 1;
    while (end < n && firstBytes(states_[order[end]]) == first) ++end;
    // Equal first bytes that end within them are the same word: never two.
    if (end - i > 1 && (first & 0xFF) != 0) std::sort(order + i, order + end, rest);
    i = end;
  }
  return order;
}

void RBT_Sorter::writeWord(MergeFile* merge, const WordState& word) const {
  if (word.head == 0) return;  // a record without documents
  const char* record = at(word.record);
  uint16_t length;
  std::memcpy(&length, record + 4, 2);
  merge->beginWord(record + kKeyOffset, length);
  uint32_t citeRef = word.cite;  // the newest document's, kept in the table
  for (uint32_t docRef = word.head; docRef != 0;) {
    const char* doc = at(docRef);
    merge->addDoc(static_cast<int32_t>(load32(doc)));
    for (; citeRef != 0;) {
      const char* cite = at(citeRef);
      merge->addCite(static_cast<int32_t>(load32(cite)));
      citeRef = load32(cite + 4);
    }
    docRef = load32(doc + 8);
    if (docRef != 0) citeRef = load32(at(docRef) + 4);
  }
}

void RBT_Sorter::writeTrack(MergeFile* merge) {
  if (!good_ || wordCount_ == 0 || merge == nullptr) return;
  const uint32_t* order = sortWords();
  const size_t n = states_.size();
  merge->beginTrack();
  // Most words have few positions: the record and the first nodes of the
  // words a few ahead are asked into the cache while this one is written.
  constexpr size_t kAhead = 4;
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const WordState& ahead = states_[order[i + kAhead]];
      __builtin_prefetch(at(ahead.record));
      if (ahead.head != 0) {
        __builtin_prefetch(at(ahead.head));
        __builtin_prefetch(at(ahead.cite));
      }
    }
    writeWord(merge, states_[order[i]]);
  }
  merge->endTrack();
  reset();
}

void RBT_Sorter::reset() {
  if (buffer_ == nullptr) return;
  buffer_->rewind();
  init(buffer_);
}

void RBT_Sorter::suspend() {
  if (buffer_ != nullptr) buffer_->rewind();
  states_.clear();
  full_ = 1;
  good_ = 0;
}

XWordSorter::XWordSorter(TextDB& db, CIndexJob* job, int32_t reserve)
    : db_(db), job_(job), merge_(std::make_unique<Merge>(&db.keyFile(), &db.refs(), job)), reserve_(reserve) {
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
    job_->reportProgress(lxhReportTrackWriting);
  }
  sorter_.writeTrack(merge_.get());
  if (merge_->failed()) {
    good_ = 0;
    if (job_ != nullptr) job_->reportError(0, "$E Error writing merge track -- indexing stopped.");
  }
  if (job_ != nullptr) {
    job_->reportProgress(lxhReportTrackWritten);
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
