/*
 * Keeps words as entries that point into the buffer's own text pool or, when it borrows, into the
 * caller's text, and derives further buffers from them. Copies get their place from room, which
 * calls grow when the pool is short, and append then claims it. clear only resets counters, so
 * pool and entries are used again. mapInto, encodeFields and makeVariants clear their target
 * before reading the source, so the two must be different buffers.
 */
#include "SEARCH/word_buf.h"

#include <cstring>
#include <new>

#include "IO/field_word.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"

const WordBufEntry WordBuf::spare_{};

// A buffer that only borrows never needs a pool: it is made on the first copy.
WordBuf::WordBuf() = default;

WordBuf::~WordBuf() { delete[] pool_; }

void WordBuf::refuse(int32_t length) {
  lx::internalChannel().post("Invalid word length ");
  debugLogNumber("Invalid word length ", length);
}

void WordBuf::grow(int32_t length) {
  // A first word of 10 characters gets the 4096 bytes of kInitialPool, a first word of 5000 gets
  // 9098. With 4090 bytes used, another 10 characters lead to 8198, which leaves slack for the
  // words that follow.
  const int32_t size = pool_ == nullptr && length + 2 < kInitialPool ? kInitialPool : poolUsed_ + length + 4098;
  char* grown = new char[static_cast<size_t>(size)];
  if (poolUsed_ > 0) std::memcpy(grown, pool_, static_cast<size_t>(poolUsed_));
  for (uint32_t i = 0; i < count_; ++i) {
    WordBufEntry& e = entries_[i];
    // Pool texts keep their offset in the new block, and borrowed texts stay where they are. The
    // old pool may be freed only after this loop, which still measures from it.
    if (e.text >= pool_ && e.text < pool_ + poolUsed_) e.text = grown + (e.text - pool_);  // not a borrowed one
  }
  delete[] pool_;
  pool_ = grown;
  poolSize_ = size;
}

void WordBuf::addBorrowedWords(const char* base, const int16_t* offsets, const int16_t* lengths, int32_t n,
                               uint32_t firstNumber, int32_t maxLength) {
  if (!borrows_ || !base) {
    for (int32_t i = 0; i < n; ++i)
      addBorrowed(base ? base + offsets[i] : nullptr, lengths[i] < maxLength ? lengths[i] : maxLength,
                  firstNumber + static_cast<uint32_t>(i), 0);
    return;
  }
  if (n < 1) return;
  // The room made once: the entries are written in place.
  if (entries_.size() < count_ + static_cast<size_t>(n)) entries_.resize(count_ + static_cast<size_t>(n));
  // Taken after the resize, which can move the entries.
  WordBufEntry* to = entries_.data() + count_;
  // Words of one to maxLength characters, as a line's usually are: all of
  // them in turn.
  bool usual = true;
  for (int32_t i = 0; i < n; ++i) usual &= lengths[i] >= 1 && lengths[i] <= maxLength;
  if (usual) {
    for (int32_t i = 0; i < n; ++i) {
      WordBufEntry& e = to[i];
      e.text = const_cast<char*>(base + offsets[i]);
      e.wordNumber = firstNumber + static_cast<uint32_t>(i);
      e.length = lengths[i];
      e.fieldId = 0;
    }
    count_ += static_cast<uint32_t>(n);
    return;
  }
  // Numbers follow i while places follow added, so a refused word leaves a gap in the numbers but
  // none in the entries: lengths 3, 0, 5 from number 10 give two entries, numbered 10 and 12.
  uint32_t added = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t length = lengths[i] < maxLength ? lengths[i] : maxLength;
    if (length < 1) {
      refuse(length);
      continue;
    }
    WordBufEntry& e = to[added++];
    e.text = const_cast<char*>(base + offsets[i]);
    e.wordNumber = firstNumber + static_cast<uint32_t>(i);
    e.length = length;
    e.fieldId = 0;
  }
  count_ += added;
}

void WordBuf::setFieldId(int32_t i, int32_t id) {
  if (i < 0 || static_cast<uint32_t>(i) >= count_) return;
  entries_[static_cast<size_t>(i)].fieldId = id;
  if (id > 0) fieldWords_ = 1;
}

void WordBuf::mapInto(WordBuf& out, const Alphabet& alphabet) {
  out.clear();
  for (uint32_t i = 0; i < count_; ++i) {
    const WordBufEntry& e = entries_[i];
    // Mapped straight into out's pool.
    const int32_t limit = e.length < kMaxMappedLength ? e.length : kMaxMappedLength;
    char* copy = out.room(limit > 0 ? limit : 0);
    const int32_t n = alphabet.mapWord(copy, limit, e.text, e.length);
    if (n < 1) {
      // With n below 1, add refuses before it reads copy. The space from room was never claimed,
      // so the next word is written over it.
      out.add(copy, n, e.wordNumber, e.fieldId);  // reports the length
      continue;
    }
    out.append(copy, n, e.wordNumber, e.fieldId);
  }
}

void WordBuf::encodeFields(const WordBuf& words) {
  clear();
  XString suffix(16);
  int32_t lastId = 0;
  XString word(1024);
  for (uint32_t i = 0; i < words.count(); ++i) {
    const WordBufEntry& e = words.getEntry(static_cast<int32_t>(i));
    if (e.fieldId == 0) {
      add(e.text, e.length, e.wordNumber, 0);
      continue;
    }
    // Words of one field in a row share the suffix. "cat" in field 26 becomes "cat", 0x04, "1a",
    // stored with field id 0.
    if (e.fieldId != lastId || suffix.isEmpty()) {
      makeFieldWord(suffix, "", e.fieldId);  // the field part, kept while the field lasts
      lastId = e.fieldId;
    }
    word.clear();
    word.appendBytes(e.text, e.length);
    word.appendString(suffix);
    add(word.text(), word.length(), e.wordNumber, 0);
  }
}

// "data-" as word 7 and "base" as word 8 give data under 7, then data-base and database under 7
// and again under 8, then base under 8. clear leaves pending_ and prefix_ alone, so a prefix from
// the last block still joins the first word here.
void HyphenWordBuf::makeVariants(const WordBuf& mapped) {
  clear();
  XString w(1024);
  XString joined(1024);
  for (uint32_t i = 0; i < mapped.count(); ++i) {
    const WordBufEntry& e = mapped.getEntry(static_cast<int32_t>(i));
    w.clear();
    w.appendBytes(e.text, e.length);
    bool endsInHyphen = false;
    if (w.length() > 1 && alphabet_.charClass[static_cast<uint8_t>(w.text()[w.length() - 1])] == lxhAlphabet::kHyphen) {
      w.truncate(w.length() - 1);
      endsInHyphen = true;
    }
    if (pending_) {
      const uint32_t n = e.wordNumber;
      for (uint32_t number : {n - 1, n}) {
        joined.clear();
        joined << prefix_.text() << "-" << w.text();
        add(joined.text(), joined.length(), number, e.fieldId);
        joined.clear();
        joined << prefix_.text() << w.text();
        add(joined.text(), joined.length(), number, e.fieldId);
      }
      add(w.text(), w.length(), n, e.fieldId);
      pending_ = 0;
    } else {
      add(w.text(), w.length(), e.wordNumber, e.fieldId);
    }
    // Set only after the word has been joined to the prefix before it, so in "a-", "b-", "c" the b
    // joins both neighbours.
    if (endsInHyphen) {
      prefix_ = w;
      pending_ = 1;
    }
  }
}
