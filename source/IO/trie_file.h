// The key file: fixed 4096-byte pages read and written through a 50-page
// write-back cache. A chain of leaf pages (trie_leaf_node.h) holds every key
// in ascending order; branch pages (trie_record.h) hold the crit-bit index
// from a key to its leaf. Page id p (>= 4096) lies at file offset
// (p - 4096) x 4096; ids are handed out from a counter in the header.
//
// Header page, id 4096 at offset 0 (little-endian):
//
//    0   8  signature: 0xFF "KWZ KF" 0x00
//    8   2  u16 version, 4
//   10   4  i32 key count (sentinels not counted)
//   14   4  u32 branch page count
//   18   4  u32 leaf page count
//   22   2  u16 reserved, 0
//   24   2  u16 key length limit given at creation (at least 512, else 511)
//   26   4  u32 page id of the root branch page
//   30   4  u32 page counter (next page id - 4096)
//   34   4  u32 page id of the first leaf page
//   38   2  u16 reserved, kept as read
//   40 4056 reserved, kept as read
//
// A new file has the root branch page 4097 (one record on bit 0), the first
// leaf 4098 (key 0x01 with value 1, fence 0xFF) and the last leaf 4099 (key
// 0xFF, fence 31 x 0xFF and 0x00), both sentinels below and above every key.
#pragma once

#include <cstdint>
#include <string>

#include "IO/io_file.h"
#include "IO/trie_cache.h"
#include "IO/trie_leaf_node.h"

class TrieCursor;
class XString;

class TrieFile {
 public:
  TrieFile();
  virtual ~TrieFile();  // closes
  TrieFile(const TrieFile&) = delete;
  TrieFile& operator=(const TrieFile&) = delete;

  // Makes a new empty key file (any old file of that name is deleted) and
  // leaves it open for reading and writing. 0 or -1.
  int32_t create(const char* name, int32_t keyLengthLimit);
  // Opens an existing key file; -1 (with a debug-log line) when it cannot be
  // opened or its header is not a version-4 key file header; -1 with a
  // damage report when the header's pages do not fit the file (a file cut
  // short, a root or first leaf beyond the pages).
  int32_t open(const char* name, uint32_t mode);
  // With the write or create bit: every changed page and the header reach
  // the file, unless damage was met (isDamaged), when nothing is written.
  // Then the file is closed.
  void close();
  // Saves everything (close) and opens again with the same name and mode.
  int32_t reopen();
  bool isOpen() const { return mode_ != 0; }
  File* storeFile() const { return mode_ != 0 ? file_.file() : nullptr; }  // the key file's File
  // A damaged page or link was met since the file was opened; inserts are
  // then refused.
  bool isDamaged() const { return cache_.isDamaged(); }

  // Key cursor. rewind: the first leaf's first key (the low sentinel); -1
  // when the file holds no key.
  int32_t rewind();
  // 0, or -1 after the last key. A walk (from a rewind or seek) that steps
  // to more leaves than the file has pages has met a loop of links: damage.
  int32_t next();
  int32_t prev();  // 0, or -1 before the first key
  // The key's value when it exists (cursor on it); else -1 with the cursor
  // on the greatest key not above it within the covering leaf.
  int32_t seek(const void* key, int32_t length);
  uint32_t getValue();
  const uint8_t* getInfo();          // 12 bytes of the current key
  int32_t getKeyText(XString& out);  // -1 when the cursor is past the keys
  // The current key's bytes where its leaf holds them, valid until the
  // next call of the file; their count, or -1 as getKeyText.
  int32_t keyInPlace(const uint8_t** bytes);
  // Replaces the current key's info in place (right after an insert of the
  // same key, which marked its leaf changed).
  void setInfo(const uint8_t* info);

  // Inserts or replaces. 2 = inserted, 3 = replaced (oldInfo gets the old
  // info), -1 = failed (also on a file opened without the write bit).
  // lastKeyExisted() tells which. A full leaf first hands its lowest keys to
  // the previous leaf when that one has room, and is split only when it
  // cannot; a leaf that ascending inserts leave is topped up into the one
  // before it. Keys so move between leaves, never out of key order.
  int32_t insert(const void* key, int32_t length, const uint8_t* info, uint8_t* oldInfo);
  int32_t insertValue(const void* key, int32_t length, uint32_t value, uint32_t* oldValue);
  bool lastKeyExisted() const { return alreadyPresent_; }

  // The leaf page covering the key (it becomes the current leaf); 0 when none.
  uint32_t findLTELeaf(const uint8_t* key, int32_t length);

  // Process-wide share of a split leaf that stays in the left page (50; 90
  // while keys are added in ascending order). A leaf split by a key that
  // sorts after all of its keys keeps at least 90 percent.
  static void setSplitPercent(int32_t percent);
  static int32_t splitPercent();

  // Header fields.
  int32_t keyCount() const;
  uint32_t branchPageCount() const;
  uint32_t leafPageCount() const;
  uint32_t rootPage() const;
  uint32_t firstLeaf() const;
  uint32_t pageCounter() const;
  int32_t keyLengthLimit() const;
  const uint8_t* headerPage() const { return header_; }
  TrieCache& cache() { return cache_; }

 protected:
  // Adds a branch record leading to the new leaf whose first key is sep.
  void branchInsert(const TrieKey& separator, uint32_t leafId);
  // Spreads the cursor's full branch page over two pages.
  void splitRecord(TrieCursor& cursor);

 private:
  uint32_t newPageId();
  uint8_t* newLeaf(uint32_t* id);
  uint8_t* newBranch(uint32_t* id);
  // The current leaf page when it is still cached under its id, else null.
  uint8_t* currentLeaf();
  // The leaf page id through the cache; null when it is not one.
  uint8_t* leafPage(uint32_t id);
  // A walk steps to the leaf id; null (damage reported past the page count).
  uint8_t* stepToLeaf(uint32_t id);
  // Splits the leaf (id) that cannot take k, then inserts k; the result of
  // the leaf insert.
  int32_t splitAndInsert(uint32_t leafId, const TrieKey& k, uint8_t* oldInfo, int32_t percent);

  // The branch record whose link leads to a leaf, and the link that leads to
  // that record (none for the root page's top record).
  struct LeafLink {
    uint32_t page = 0;      // branch page of the record
    int32_t record = -1;    // its offset
    int32_t side = 0;       // its link to the leaf: 0 left, 1 right
    int32_t upRecord = -1;  // in-page record linking to it, -1 when it is its page's top
    int32_t upSide = 0;     // that record's link to it
  };
  // Follows the separator's bits from the root; true when they lead to the
  // leaf.
  bool findLeafLink(const TrieKey& separator, uint32_t leafId, LeafLink& out);
  // Whether unlinkLeaf can take out the record (it is not alone in its page).
  bool canUnlink(const LeafLink& link);
  // Takes the leaf and its record out of the branch index: the record's
  // other link takes its place.
  void unlinkLeaf(const LeafLink& link);
  // Moves the lowest keys of the leaf (id) into the previous leaf: at most
  // `limit` keys and never all, as many as fit there, and only when that
  // moves at least minBytes. When k is given, the leaf that then covers k
  // must have room for it. The number of keys moved.
  int32_t moveIntoPrevious(uint32_t leafId, int32_t limit, int32_t minBytes, const TrieKey* k);
  // Spreads a full branch page: compacted when it holds records no longer
  // linked, else split (splitRecord).
  void makeRoom(TrieCursor& cursor);
  int32_t writeHeader();
  void setU32(int32_t at, uint32_t v);

  uint8_t header_[4096] = {};    // the header page
  IOFile_Static file_;           // the key file
  TrieCache cache_;              // 50 pages over file_
  uint32_t mode_ = 0;            // open mode, 0 = closed
  uint32_t current_ = 0;         // current leaf page id, 0 = none
  uint8_t* found_ = nullptr;     // the page currentLeaf last found,
  uint32_t foundId_ = 0;         // its id
  uint32_t foundUses_ = 0;       // and the cache's uses then
  uint32_t lastInsert_ = 0;      // leaf of the last insert, 0 = none
  uint32_t leafSteps_ = 0;       // leaves stepped to since the last rewind or seek
  bool sweeping_ = false;        // it went to the leaf of the one before or the next
  bool alreadyPresent_ = false;  // the last insert found its key
  std::string name_;             // file name, for reopen
};
