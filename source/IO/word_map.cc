// Reads and writes the stored form drawn at the top of word_map.h.
#include "IO/word_map.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "IO/io_file.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/le_coding.h"

namespace {

constexpr size_t kBlock = 32;  // entries added to the room at a time

// Written field by field at fixed offsets, so the 32 stored bytes come out the same whatever the
// machine's byte order; decode must keep to the same offsets.
void encode(const WordMapEntry& e, uint8_t* b) {
  lx::putU32(b, e.wordNumber);
  lx::putU32(b + 4, e.inputOffset);
  lx::putU32(b + 8, e.paragraph);
  lx::putU32(b + 12, e.page);
  std::memcpy(b + 16, e.layoutState, 8);
  std::memcpy(b + 24, e.reserved, 8);
}

void decode(const uint8_t* b, WordMapEntry& e) {
  e.wordNumber = lx::getU32(b);
  e.inputOffset = lx::getU32(b + 4);
  e.paragraph = lx::getU32(b + 8);
  e.page = lx::getU32(b + 12);
  std::memcpy(e.layoutState, b + 16, 8);
  std::memcpy(e.reserved, b + 24, 8);
}

// On a little-endian machine a stored entry is the entry as held: a map is
// then taken with one copy.
constexpr bool kStoredAsHeld =
    std::endian::native == std::endian::little && std::is_trivially_copyable_v<WordMapEntry> &&
    sizeof(WordMapEntry) == WordMap::kEntrySize && offsetof(WordMapEntry, inputOffset) == 4 &&
    offsetof(WordMapEntry, paragraph) == 8 && offsetof(WordMapEntry, page) == 12 &&
    offsetof(WordMapEntry, layoutState) == 16 && offsetof(WordMapEntry, reserved) == 24;

}  // namespace

void WordMap::grow() {
  // Runs before each append and asks for room only when there is none left: 32 entries in room for
  // 32 lead to a request for 64.
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + kBlock);
}

void WordMap::clear() {
  entries_.clear();
  date_ = 0;
  time_ = 0;
}

void WordMap::addEntry(const WordMapEntry& entry) {
  // Only the last entry is compared. The test stands before the limit below, so a full map still
  // takes a replacement.
  if (!entries_.empty() && entries_.back().wordNumber == entry.wordNumber) {
    entries_.back() = entry;
    return;
  }
  if (entries_.size() >= 65535) return;  // the stored count is 16-bit
  grow();
  entries_.push_back(entry);
}

void WordMap::setEntries(const WordMapEntry* entries, int32_t n) {
  // clear also sets the date and time to 0, so setFileDate has to follow this call, not precede
  // it.
  clear();
  for (int32_t i = 0; i < n; ++i) addEntry(entries[i]);
}

// magic_ is not taken over: it tells whether this map itself was read or written.
void WordMap::copy(const WordMap& other) {
  date_ = other.date_;
  time_ = other.time_;
  entries_ = other.entries_;
}

void WordMap::setFileDate(const DateTime& dt) {
  uint32_t dos = dt.toDosDateTime();
  date_ = static_cast<uint16_t>(dos >> 16);
  time_ = static_cast<uint16_t>(dos & 0xFFFF);
}

const WordMapEntry& WordMap::getEntry(uint32_t wordNumber) const {
  const WordMapEntry* found = &zero_;
  // The scan stops at the first number not below wordNumber, so it relies on ascending order: with
  // 1000, 2000 and 3000 held, 2000 yields the entry of 1000, and 2001 that of 2000. The reference
  // points into the map and lasts only until its entries change.
  for (const auto& e : entries_) {
    if (e.wordNumber >= wordNumber) break;
    found = &e;
  }
  return *found;
}

void WordMap::write(IOBuffer& out) const {
  uint8_t head[10];
  lx::putU32(head, kMagic);
  lx::putU16(head + 4, date_);
  lx::putU16(head + 6, time_);
  lx::putU16(head + 8, static_cast<uint16_t>(entries_.size()));
  out.write(head, sizeof head);
  // magic_ is mutable for this line, since write is const.
  magic_ = kMagic;
  if (entries_.empty()) return;
  std::vector<uint8_t> block(entries_.size() * kEntrySize);
  for (size_t i = 0; i < entries_.size(); ++i) encode(entries_[i], block.data() + i * kEntrySize);
  out.write(block.data(), static_cast<int32_t>(block.size()));
}

int32_t WordMap::read(InputBuffer& in) {
  clear();
  magic_ = 0;
  // The whole map in the buffered block: decoded in place.
  if (in.remaining() >= 10) {
    const uint8_t* p = in.peek();
    const int32_t n = lx::getU16(p + 8);
    // Magic and full length are tested before anything is consumed; if either fails, the reads
    // further down start again at the magic.
    if (lx::getU32(p) == kMagic && in.remaining() >= 10 + kEntrySize * n) {
      magic_ = kMagic;
      date_ = lx::getU16(p + 4);
      time_ = lx::getU16(p + 6);
      // Entries are taken as stored, without addEntry's check for a repeated word number.
      entries_.resize(static_cast<size_t>(n));
      if constexpr (kStoredAsHeld) {
        if (n > 0) std::memcpy(entries_.data(), p + 10, static_cast<size_t>(n) * kEntrySize);
      } else {
        for (int32_t i = 0; i < n; ++i) decode(p + 10 + i * kEntrySize, entries_[static_cast<size_t>(i)]);
      }
      in.advance(10 + kEntrySize * n);
      return 0;
    }
  }
  uint8_t head[10] = {};
  in.read(head, 4);
  if (lx::getU32(head) != kMagic) return -1;
  magic_ = kMagic;
  in.read(head + 4, 6);
  date_ = lx::getU16(head + 4);
  time_ = lx::getU16(head + 6);
  int32_t n = lx::getU16(head + 8);
  // Rounded up to whole blocks: 65 entries reserve (65 + 31) / 32 * 32 = 96.
  entries_.reserve((static_cast<size_t>(n) + kBlock - 1) / kBlock * kBlock);
  // The entries are taken a run at a time: a map is read for every found
  // document. A short read keeps the whole entries before it.
  constexpr int32_t kRun = 64;
  uint8_t b[kRun * kEntrySize];
  for (int32_t i = 0; i < n;) {
    const int32_t want = n - i < kRun ? n - i : kRun;
    const int32_t got = in.read(b, want * kEntrySize);
    // The division drops a partial entry. If 130 entries and 7 bytes are left of a map of 200, the
    // third run gets 71 bytes, 71 / 32 = 2 whole entries, and 128 + 2 are kept.
    const int32_t whole = got > 0 ? got / kEntrySize : 0;
    for (int32_t k = 0; k < whole; ++k) {
      WordMapEntry e;
      decode(b + k * kEntrySize, e);
      entries_.push_back(e);
    }
    // A short run ends the loop, yet the result is still 0: only count() shows that entries are
    // absent.
    if (whole < want) break;
    i += want;
  }
  return 0;
}
