// WordBuf: the numbered words of one text block, kept as zero-terminated
// copies in one text pool. The importer fills it, the field tracker gives
// the words their field ids, the word reader maps them through the
// alphabet, adds hyphenation variants and encodes field words, each step
// into a further WordBuf.
#pragma once

#include <cstdint>
#include <cstring>

#include <vector>

#include "IMPORT/alphabet.h"
#include "OBJECTS/xstring.h"

struct WordBufEntry {
  char* text = nullptr;     // the word's copy in the pool
  uint32_t wordNumber = 0;  // position in the document, from 1
  int32_t length = 0;
  int32_t fieldId = 0;  // 0: not in a field
};

class WordBuf {
 public:
  static constexpr int32_t kInitialPool = 4096;
  // A word maps to at most as many characters as it has, and at most these.
  static constexpr int32_t kMaxMappedLength = 1023;

  WordBuf();
  virtual ~WordBuf();
  WordBuf(const WordBuf&) = delete;
  WordBuf& operator=(const WordBuf&) = delete;

  // Adds a copy of the word. A length below 1 adds nothing and posts
  // "Invalid word length ".
  void add(const char* text, int32_t length, uint32_t wordNumber, int32_t fieldId) {
    if (length < 1 || !text) {
      refuse(length);
      return;
    }
    char* copy = room(length);
    std::memcpy(copy, text, static_cast<size_t>(length));
    append(copy, length, wordNumber, fieldId);
  }
  // As add; but a buffer that borrows texts keeps the word where it is,
  // unterminated: the text must then stay as it is until the buffer is
  // cleared.
  void addBorrowed(const char* text, int32_t length, uint32_t wordNumber, int32_t fieldId) {
    if (!borrows_) {
      add(text, length, wordNumber, fieldId);
      return;
    }
    if (length < 1 || !text) {
      refuse(length);
      return;
    }
    appendEntry(const_cast<char*>(text), length, wordNumber, fieldId);
  }
  // addBorrowed of a line's n words: word i at base + offsets[i], of
  // lengths[i] characters cut to maxLength, numbered firstNumber + i.
  void addBorrowedWords(const char* base, const int16_t* offsets, const int16_t* lengths, int32_t n,
                        uint32_t firstNumber, int32_t maxLength);
  // For a buffer whose words are read (mapped) before their source
  // changes. Its entries' texts are then not terminated.
  void setBorrowing(bool on) { borrows_ = on; }
  void addEntry(const WordBufEntry& entry) { add(entry.text, entry.length, entry.wordNumber, entry.fieldId); }
  void clear() {
    count_ = 0;
    poolUsed_ = 0;
    fieldWords_ = 0;
  }
  // Entry i's field id; a positive id sets the field-words flag.
  void setFieldId(int32_t i, int32_t id);
  // Entry i (also one past the count, made on demand); entry 0 for i < 0.
  WordBufEntry& getEntry(int32_t i) {
    const size_t k = i >= 0 ? static_cast<size_t>(i) : 0;
    if (k >= entries_.size()) entries_.resize(k + 1);
    return entries_[k];
  }
  const WordBufEntry& getEntry(int32_t i) const {
    if (i >= 0 && static_cast<size_t>(i) < entries_.size()) return entries_[static_cast<size_t>(i)];
    return entries_.empty() ? spare_ : entries_[0];
  }
  // The count() entries in order, side by side.
  const WordBufEntry* entries() const { return entries_.data(); }
  uint32_t count() const { return count_; }
  uint32_t hasFieldWords() const { return fieldWords_; }

  // out = every word mapped through the alphabet (words that map to
  // nothing are left out with the length message).
  void mapInto(WordBuf& out, const Alphabet& alphabet);
  // This = words with field words as word, 0x04 and the id in lower-case hex.
  void encodeFields(const WordBuf& words);

 private:
  // Room for a word of length characters and its NUL at the pool's end.
  static void refuse(int32_t length);  // posts the length message
  char* room(int32_t length) {
    if (poolUsed_ + length + 2 >= poolSize_) grow(length);
    return pool_ + poolUsed_;
  }
  void grow(int32_t length);  // a larger pool, the entries moved along
  // Ends the word of length characters written at copy (from room).
  void append(char* copy, int32_t length, uint32_t wordNumber, int32_t fieldId) {
    copy[length] = 0;
    poolUsed_ += length + 1;
    appendEntry(copy, length, wordNumber, fieldId);
  }
  void appendEntry(char* text, int32_t length, uint32_t wordNumber, int32_t fieldId) {
    WordBufEntry e;
    e.text = text;
    e.wordNumber = wordNumber;
    e.length = length;
    e.fieldId = fieldId;
    if (count_ < entries_.size())
      entries_[count_] = e;
    else
      entries_.push_back(e);
    if (fieldId > 0) fieldWords_ = 1;
    ++count_;
  }

  bool borrows_ = false;               // addBorrowed keeps texts in place
  uint32_t fieldWords_ = 0;            // some entry has a positive field id
  std::vector<WordBufEntry> entries_;  // in order; kept beyond the count for reuse
  static const WordBufEntry spare_;    // answered for an entry of none
  char* pool_ = nullptr;               // the word texts, made on the first copy
  int32_t poolSize_ = 0;
  int32_t poolUsed_ = 0;
  uint32_t count_ = 0;
};

// The words with hyphenation variants: a word ending in a hyphen joins the
// next word (also across blocks) as "A-B" and "AB" under both numbers.
class HyphenWordBuf : public WordBuf {
 public:
  HyphenWordBuf() = default;
  void setAlphabet(const Alphabet& alphabet) { alphabet_ = alphabet; }
  void makeVariants(const WordBuf& mapped);
  void clearPending() {
    pending_ = 0;
    prefix_.clear();
  }

 private:
  uint32_t pending_ = 0;  // a prefix waits for the next word
  XString prefix_;        // the word before, without its hyphen
  Alphabet alphabet_;
};
