// Leaf pages of the key file and the in-memory key record.
//
// A key is 0..512 bytes without zero bytes. Keys order by their bytes as
// unsigned values up to the shorter length (a zero byte ends the comparison),
// then the shorter key first. Every key carries 12 bytes of info whose first
// u32 is its value; value 0xFFFFFFFF marks a key that iteration skips.
//
// Leaf page (4096 bytes, little-endian):
//
//    0  u8   'L'
//    1  u32  page id
//    5  i16  cursor (index of the current key; meaningless on disk)
//    7  i16  key count
//    9  i16  heap top: offset from byte 23 of the lowest record (4073 empty)
//   11  i16  free bytes: heap top - 2 x key count
//   13  i16  offset from byte 23 of the fence record
//   15  u32  next leaf page id (0 = last)
//   19  u32  previous leaf page id (0 = first)
//   23  data area, 4073 bytes:
//       +--------------------------+.........+----------------------------+
//       | slots: i16 record offset |  free   | records, stored top down   |
//       | per key, in key order    |         | (the fence record first)   |
//       +--------------------------+.........+----------------------------+
//
// Record: i16 key length, 12-byte info, key bytes (length + 14 bytes). The
// fence is the page's upper bound: every key of the page is below it and it
// equals the first key of the next leaf.
#pragma once

#include <cstdint>
#include <cstring>

#include "OBJECTS/le_coding.h"

namespace lx {

constexpr int32_t kTriePageSize = 4096;
constexpr int32_t kTrieMaxKey = 512;      // longest key in bytes
constexpr int32_t kTrieInfoSize = 12;     // info bytes kept with every key
constexpr int32_t kLeafHeader = 23;       // bytes before a leaf's data area
constexpr int32_t kLeafData = 4073;       // bytes of a leaf's data area
constexpr int32_t kLeafRecordExtra = 14;  // length word and info of a record
constexpr uint32_t kRetiredValue = 0xFFFFFFFFu;

// Compares two keys in key order: <0, 0, >0.
int32_t compareKeys(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength);

}  // namespace lx

// The engine's in-memory key record: length, info and room for the longest
// key; the bytes after the key are zero (bit tests read past the key's end).
struct TrieKey {
  struct Unset {};
  int16_t length;                    // key bytes
  uint8_t info[lx::kTrieInfoSize];   // value (u32) and owner's 8 bytes
  uint8_t key[lx::kTrieMaxKey + 8];  // key bytes, zero after them

  TrieKey() : length(0), info{}, key{} {}
  // Nothing set: for a record filled at once by setKeyToCompare.
  explicit TrieKey(Unset) {}
  TrieKey(const void* bytes, int32_t n, uint32_t value) { set(bytes, n, value); }
  // Sets the key (cut to 512 bytes) with info (value, 0, 0).
  void set(const void* bytes, int32_t n, uint32_t value);
  void setKey(const void* bytes, int32_t n);
  // Sets the key with only eight zero bytes after it, enough to compare it;
  // pad() zeroes the rest before its bits are followed.
  void setKeyToCompare(const void* bytes, int32_t n);
  void pad();
  uint32_t value() const;
  void setValue(uint32_t v);
};

// Operations on one leaf page in memory (the page is not owned).
class TrieLeafNode {
 public:
  explicit TrieLeafNode(uint8_t* page) : p_(page) {}

  // Whether a leaf page read from a file can be used: at least one key,
  // every slot and the fence on a whole record of at most 512 key bytes
  // inside the heap, and free bytes no more than lie between slots and
  // heap. A cursor outside the keys (meaningless on disk) is set to 0.
  static bool isSoundPage(uint8_t* page);

  // Zero header and data, kind 'L', heap top and free 4073, no keys.
  void init();
  // init, then the id and the fence record.
  void initWithFence(uint32_t id, const uint8_t* fence, int32_t fenceLength, uint32_t fenceValue);

  // Record of slot i (length word first); null with a message when the slot
  // or its offset is out of range.
  const uint8_t* getKeyInfo(int32_t i) const {
    if (i >= 0 && i <= 1000) {
      const int32_t offset = slot(i);
      if (offset >= 0 && offset <= lx::kLeafData) return data() + offset;
    }
    return badKeyInfo(i);
  }
  // Binary search. 0 when the key exists (cursor on it); else -1, the cursor
  // on the first greater key or at the count.
  int32_t findGTE(const uint8_t* key, int32_t length);
  // The same, for a key expected at or after slot `from` (none when below 0).
  int32_t findGTE(const uint8_t* key, int32_t length, int32_t from);
  // findGTE; a hit copies the stored info into k; a miss gives -1 and a cursor
  // past the end is moved to the last key.
  int32_t find(TrieKey& k);
  // first key <= key < fence key.
  bool inRange(const uint8_t* key, int32_t length) const;
  bool inRange(const TrieKey& k) const { return inRange(k.key, k.length); }
  // 3 = key existed (its old info copied out, the new one stored), 2 =
  // inserted (oldInfo zeroed), 1 = page full. afterCursor: the key most
  // likely sorts just after the cursor's key (keys coming in ascending
  // order), where the search starts.
  int32_t insert(const TrieKey& k, uint8_t* oldInfo, bool afterCursor = false);
  // Divides this full page into left (taking this page's id and previous
  // link) and right (taking this page's next link); `percent` of the data
  // area goes left.
  void split(TrieLeafNode& left, TrieLeafNode& right, int32_t percent) const;
  // Moves the first n keys of this page (n below the count) to the end of
  // left, the previous leaf, whose fence becomes this page's key n. Both
  // pages are rebuilt through scratch (a page of memory) and rewound.
  void moveFirstKeysTo(TrieLeafNode& left, int32_t n, uint8_t* scratch);

  int32_t moveNext();  // 0, or -1 at the last key
  int32_t movePrev();  // 0, or -1 at the first key
  void rewind();       // cursor 0; free bytes recomputed
  void last();         // cursor on the last key

  // The key in the cursor's slot: its bytes and length (-1 when the cursor is
  // not below the count), value and info.
  int32_t keyText(const uint8_t** bytes) const;
  uint32_t value() const;
  const uint8_t* info() const;
  uint8_t* mutableInfo();

  // Header fields.
  uint8_t kind() const { return p_[0]; }
  uint32_t id() const;
  void setId(uint32_t id);
  int16_t cursor() const;
  void setCursor(int16_t c);
  int16_t count() const;
  int16_t heapTop() const;
  int16_t freeBytes() const;
  int16_t fenceOffset() const;
  uint32_t next() const;
  uint32_t prev() const;
  void setNext(uint32_t id);
  void setPrev(uint32_t id);
  // The fence record (length word first).
  const uint8_t* fence() const;
  uint8_t* page() { return p_; }

  // Appends a record (stored form) after the last key; the caller keeps key
  // order (used by split and creation).
  void append(const uint8_t* record);
  void appendKey(const TrieKey& k);

 private:
  void setCount(int16_t n);
  void setHeapTop(int16_t n);
  void setFree(int16_t n);
  void setFence(int16_t offset);
  uint8_t* data() const { return p_ + lx::kLeafHeader; }
  int16_t slot(int32_t i) const { return lx::getI16(data() + 2 * i); }
  // Posts the error of an index or slot out of range; null.
  const uint8_t* badKeyInfo(int32_t i) const;
  void setSlot(int32_t i, int16_t offset);
  // Stores a record at the heap top, returning its offset.
  int16_t storeRecord(const uint8_t* record);
  // Building a page from the records of others: a header with no keys and
  // the fence, then the records of src's slots from..to-1 in order (slots
  // out of range are left out), then the free bytes zeroed and the page
  // rewound.
  void startBuild(uint32_t id, uint32_t prev, uint32_t next, const uint8_t* fenceRecord);
  void buildFrom(const TrieLeafNode& src, int32_t from, int32_t to);
  void endBuild();

  uint8_t* p_;  // the 4096-byte page
};
