// A document's word-position map: importer positions (WordMapEntry) about
// every thousand words, in ascending word-number order, so that a hit found
// by word number can be shown without reading the document from its start.
//
// Stored form (little-endian, packed), 10 + 32 x count bytes:
//
//    0  4  magic "MAP2" (0x3250414D)
//    4  2  u16 modification date of the document, DOS packed form
//    6  2  u16 modification time, DOS packed form
//    8  2  u16 entry count
//   10  32 x count entries:
//        0 u32 word number   4 u32 input offset   8 u32 paragraph
//       12 u32 page         16 8 bytes layout state   24 8 bytes reserved
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IO/word_map_entry.h"

class DateTime;
class IOBuffer;
class InputBuffer;

class WordMap {
 public:
  static constexpr uint32_t kMagic = 0x3250414D;  // "MAP2"
  static constexpr int32_t kEntrySize = 32;

  WordMap() = default;

  // No entries; date and time 0.
  void clear();
  // Appends; an entry with the last entry's word number replaces it.
  void addEntry(const WordMapEntry& entry);
  // clear, then addEntry for each of the n entries.
  void setEntries(const WordMapEntry* entries, int32_t n);
  void copy(const WordMap& other);
  // Date and time in DOS packed form.
  void setFileDate(const DateTime& dt);
  // The last entry whose word number is below wordNumber; the zero entry
  // when there is none.
  const WordMapEntry& getEntry(uint32_t wordNumber) const;

  // The stored form at the stream's position.
  void write(IOBuffer& out) const;
  // Reads the stored form; -1 (map left empty) when the magic is not "MAP2".
  int32_t read(InputBuffer& in);

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  const WordMapEntry& entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  uint16_t date() const { return date_; }
  uint16_t time() const { return time_; }
  uint32_t magic() const { return magic_; }
  int32_t storedSize() const { return 10 + kEntrySize * count(); }

 private:
  void grow();

  mutable uint32_t magic_ = 0;         // "MAP2" once read or written
  uint16_t date_ = 0;                  // document date, DOS form
  uint16_t time_ = 0;                  // document time, DOS form
  std::vector<WordMapEntry> entries_;  // ascending word numbers; room grows by 32
  WordMapEntry zero_;                  // returned when no entry applies
};
