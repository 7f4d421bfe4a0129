// Branch pages of the key file: a binary crit-bit index that leads from a
// key to the leaf page covering it.
//
// Bit b of a key is bit (7 - b mod 8) of key byte b / 8 (bit 0 is the most
// significant bit of the first byte); bytes after a key's end count as zero.
//
// Branch page (4096 bytes, little-endian):
//
//    0  u8   0 (branch page)
//    1  u32  page id
//    5  i16  bytes used in the record area
//    7  record area, 4089 bytes; the record at offset 0 is the page's top
//
// Branch record, at 7 + offset:
//
//    0  u32  left link     keys whose bit b is 0
//    4  u32  right link    keys whose bit b is 1
//    8  i16  bit number b
//   10  i16  n = b / 8 + 1
//   12  n    the first n bytes of the key the record was made for
//   12+n u8  0
//
// A link below 4096 is the offset of another record of the same page (0 is
// never a link: it is the top); a link of 4096 or more is a page id, of a
// branch page (continue at its top) or of a leaf page (the end). Every key
// under a record agrees with its key bytes in all bits before b. A page is
// full when a record for a 512-byte key (525 bytes) might no longer fit.
#pragma once

#include <cstdint>

class GenericCache;

namespace lx {

constexpr int32_t kBranchHeader = 7;
constexpr int32_t kBranchArea = 4089;
constexpr int32_t kBranchRecordExtra = 13;
constexpr uint32_t kFirstPageId = 4096;

// Bit b of a zero-padded key.
inline int32_t keyBit(const uint8_t* key, int32_t b) { return (key[b >> 3] >> (7 - (b & 7))) & 1; }

// First bit in from..to where a and b differ (both zero-padded far enough),
// or -1.
int32_t firstDifferingBit(const uint8_t* a, const uint8_t* b, int32_t from, int32_t to);

}  // namespace lx

// One branch record of a page in memory.
class TrieRecord {
 public:
  TrieRecord(uint8_t* page, int32_t offset) : page_(page), offset_(offset) {}

  uint32_t left() const;
  uint32_t right() const;
  void setLeft(uint32_t link);
  void setRight(uint32_t link);
  int16_t bit() const;
  int16_t keyLength() const;  // n
  const uint8_t* keyBytes() const;
  // The link a key with bit value v follows.
  uint32_t link(int32_t v) const { return v ? right() : left(); }
  void setLink(int32_t v, uint32_t link) { v ? setRight(link) : setLeft(link); }
  int32_t offset() const { return offset_; }

  // Appends a record (links 0) for key and bit to a branch page; its offset.
  // On a leaf page: a message and 0.
  static int32_t makeBranch(uint8_t* page, const uint8_t* key, int32_t bit);
  // Copies the subtree under the in-page link of src into dest; the offset
  // of its top in dest. Page-id links are kept.
  static int32_t copySubTree(uint8_t* dest, const uint8_t* src, uint32_t link);
  // Copies the records reachable from src's top record into dest (an empty
  // branch page), which so holds them without gaps.
  static void copyPage(uint8_t* dest, const uint8_t* src);
  // Bytes used in a branch page, and whether it is full.
  static int16_t bytesUsed(const uint8_t* page);
  // Bytes of the records reachable from the page's top record.
  static int32_t linkedBytes(const uint8_t* page);
  static bool isFull(const uint8_t* page);
  // Zeroes a page as an empty branch page with that id.
  static void initPage(uint8_t* page, uint32_t id);
  // Whether a branch page read from a file can be used: the records
  // reachable from its top form a tree inside the bytes used, each record
  // whole, with n = b / 8 + 1 for a key of at most 512 bytes, in-page links
  // never 0 and leading to records on bits above their own.
  static bool isSoundPage(const uint8_t* page);

 private:
  uint8_t* at() const { return page_ + lx::kBranchHeader + offset_; }
  static int32_t copyRecords(uint8_t* dest, const uint8_t* src, int32_t offset);

  uint8_t* page_;   // the branch page
  int32_t offset_;  // record offset in the record area
};

// A position in the branch index. The branch page it stands on is locked in
// the cache for as long as the cursor holds it.
class TrieCursor {
 public:
  explicit TrieCursor(GenericCache* cache) : cache_(cache) {}
  TrieCursor(const TrieCursor& other);  // locks the page again
  TrieCursor& operator=(const TrieCursor&) = delete;
  ~TrieCursor();

  // A page id: that page becomes current, on its top record (none for a leaf
  // page). An offset: that record of the current page. -1 when the page
  // cannot be had.
  int32_t setPosition(uint32_t link);
  // Remember the position, then follow the record's left / right link.
  int32_t goLeft() { return go(0); }
  int32_t goRight() { return go(1); }
  int32_t go(int32_t v);
  // Back to the remembered position (once); -1 when there is none.
  int32_t back();
  // Follows the key from the current record while the records' bits are
  // below maxBit. The first bit where the key leaves the records' common
  // prefix (the cursor stays on that record), or -1 when a leaf page or a
  // record with bit >= maxBit was reached.
  int32_t descend(const uint8_t* key, int32_t maxBit);
  // Follows left (right) links down to a leaf page; its id (0 on failure).
  // Bits rise along every path of the index, also from page to page: a step
  // to a record whose bit is not above the one left is damage (reported,
  // the cache marked damaged, the step fails), so no walk goes round.
  uint32_t leftmostLeaf();
  uint32_t rightmostLeaf();
  // Makes a branch record in the current page and moves onto it.
  int32_t newRecord(const uint8_t* key, int32_t bit);
  bool isPageFull() const;

  bool onRecord() const { return page_ != nullptr && record_ >= 0; }
  TrieRecord record() const { return TrieRecord(page_, record_); }
  uint32_t pageId() const { return pageId_; }
  uint8_t* page() const { return page_; }

 private:
  void release();

  GenericCache* cache_;       // the key file's page cache
  uint32_t pageId_ = 0;       // current page id, 0 = none
  uint8_t* page_ = nullptr;   // current page, locked
  int32_t record_ = -1;       // current record offset, -1 on a leaf page
  bool hasPrevious_ = false;  // a step can be taken back
  uint32_t prevPageId_ = 0;   // page of the position before the last step
  int32_t prevRecord_ = -1;   // record of that position
};
