// RBT_Sorter: the word occurrences of an update (word, document id, position)
// collected in one fixed work buffer, and written out sorted by word as one
// track of the merge file.
//
// In the buffer (nothing taken from the general heap), linked by 32-bit
// references: block number << 16 | offset in the block, 0 for none.
//   node area       min(size / 5, 64000) bytes, 12 per word (see below);
//                   the room of the sort when a track is written
//   word record     u32 newest document node, u16 length, text, NUL
//   document node   u32 id, u32 newest position node, u32 next (older) one
//                   (a word's newest document has its newest position node
//                   in the word's state below, the node only its first)
//   position node   u32 position, u32 next (lower) position node
// Lists grow at their head, so they run from the highest id and position down.
// The node area is what a tree of the words once took: it is still taken, and
// a track still ends when it would run out (fewer than 50 of its 12-byte nodes
// left after the 257 that were the tree's heads), so the tracks, and the
// index made of them, stay as they were.
// Outside the buffer, the track's words by hash of their text: each word's
// state (its record, newest document node, id, position node and position,
// its length and first bytes) lies in a dense array in the order the words
// came, and a small index of 16-bit slots leads to it, so that the usual
// occurrence of a short word reads nothing but its state; both stay small
// enough for the processor's cache. Words are equal when their texts are up
// to the first NUL (as C strings), and sorted by unsigned bytes when the
// track is written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OBJECTS/huge_buf.h"

class CIndexJob;
class Merge;
class MergeFile;
class TextDB;

class RBT_Sorter {
 public:
  static constexpr int32_t kMaxNodeBytes = 64000;
  static constexpr int32_t kPrefixBytes = 10;

  RBT_Sorter() = default;
  virtual ~RBT_Sorter();
  RBT_Sorter(const RBT_Sorter&) = delete;
  RBT_Sorter& operator=(const RBT_Sorter&) = delete;

  // Takes the node area (min(size / 5, 64000) bytes) from buffer; -1 when
  // the buffer is under 100 bytes, the area cannot be had or holds no word.
  int init(HugeBuf* buffer);
  // Adds one occurrence. A repeat of the newest position of the same
  // document, or a lower one after a higher, is dropped. Sets full when the
  // buffer or the node area runs low; the caller then writes a track. A new
  // word is refused (and full set) once the area is used up.
  void add(const char* text, int32_t length, int32_t docId, int32_t position);
  // Writes the words as one track (nothing when empty), then reset.
  virtual void writeTrack(MergeFile* merge);
  // Empty again over the same buffer.
  void reset();
  // Gives the buffer up for other use: rewound, full and not good.
  void suspend();

  bool isFull() const { return full_ != 0; }
  bool isGood() const { return good_ != 0; }
  int32_t wordCount() const { return wordCount_; }

 private:
  // A word of the table (32 bytes). head and cite are 0 while the record has
  // no document.
  struct WordState {
    uint32_t record;            // the word's record
    uint32_t head;              // its newest document node
    uint32_t docId;             // that document's id
    uint32_t cite;              // its newest position node
    uint32_t position;          // that node's position
    uint16_t length;            // of its text; kInnerNul set when it holds a NUL
    char prefix[kPrefixBytes];  // the text's first bytes, zero-filled
  };
  static constexpr uint16_t kInnerNul = 0x8000;
  // A word the table does not hold as it is (slot, free, is where it would
  // go): equal as a C string to a word with a NUL inside, or new.
  void addNewWord(const char* text, int32_t length, uint32_t slot, uint32_t id, uint32_t pos);
  // The word equal to text as a C string among those with a NUL inside
  // (or, when text holds one, among all); null when none.
  WordState* findAsCString(const char* text, int32_t length);
  // Adds one occurrence to the word (and its state).
  void addToWord(WordState& word, uint32_t docId, uint32_t position);
  // The text's first eight bytes up to a NUL, big-endian.
  static uint64_t firstBytes(const WordState& word);
  // The states' numbers in the byte order of their words.
  uint32_t* sortWords();
  void writeWord(MergeFile* merge, const WordState& word) const;
  // n bytes from the buffer and their reference; 0 (and full) when short.
  uint32_t take(int32_t n, char** bytes);
  char* at(uint32_t ref) const { return bases_[ref >> 16] + (ref & 0xFFFF); }

  int32_t full_ = 0;
  int32_t good_ = 0;
  int32_t wordRoom_ = 0;           // words the node area holds
  int32_t wordCount_ = 0;          // distinct words
  int32_t innerNuls_ = 0;          // of them with a NUL inside
  HugeBuf* buffer_ = nullptr;      // not owned
  std::vector<char*> bases_;       // first byte of each of its blocks
  std::vector<uint16_t> slots_;    // index + 1 of a word's state, 0: free
  std::vector<WordState> states_;  // the track's words, as they came
  int32_t slotShift_ = 64;         // a hash's top bits pick its slot
  char* nodeArea_ = nullptr;       // in the buffer; the sort's room
};

// The word sorter of one update: an RBT_Sorter over a work buffer whose full
// contents go to the merge file MERGETMP.IX of the index folder as sorted
// tracks, merged into the index when the file is full or the update ends.
class XWordSorter {
 public:
  static constexpr int32_t kMaxBuffer = 524288;

  // Over the open index; job may be null. Test isGood() afterwards.
  XWordSorter(TextDB& db, CIndexJob* job, int32_t reserve);
  ~XWordSorter();
  XWordSorter(const XWordSorter&) = delete;
  XWordSorter& operator=(const XWordSorter&) = delete;

  // One occurrence; writes a track when the buffer is full.
  void add(const char* text, int32_t length, int32_t docId, int32_t position) {
    if (sorter_.isFull()) writeTrack();  // a full tree would refuse the word
    sorter_.add(text, length, docId, position);
    if (sorter_.isFull()) writeTrack();
  }
  // Writes the buffer as one track (not when the job is past its disk limit).
  void writeTrack();
  // Writes the last track and merges every track into the index; 0 or -1.
  int flush();

  bool isGood() const { return good_ != 0; }
  // Set when the merge file should be merged before more words come.
  bool flushNeeded() const { return flushNeeded_ != 0; }
  int32_t bufferSize() const { return bufferSize_; }
  Merge* merge() { return merge_.get(); }

 private:
  TextDB& db_;
  CIndexJob* job_;                // may be null
  std::unique_ptr<Merge> merge_;  // owns the merge file
  RBT_Sorter sorter_;
  HugeBuf buffer_;
  int32_t bufferSize_ = 0;
  int32_t reserve_ = 0;
  int32_t flushNeeded_ = 0;
  int32_t good_ = 0;
};
