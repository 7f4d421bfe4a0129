// CSearchResultsItem: one found document of an in-memory result set. Its
// public record points into the item's own texts: bindFields must run after
// any change of the field list, the hits or the word-map entries.
//
// Field list (name/value pairs, in this order):
//   "_filename" "_title" "_displayName" "_location" "_shortName" "_indexPath",
//   each followed by its value, then the user fields' names and values.
// A blank value is held as one space.
//
// The values, hits and word-map entries live in room taken from an
// ItemStore: the result set's for its items (no allocation per found
// document), else the item's own. Room is reused while contents fit and
// stays valid as long as the store, so a text copied from the item's own
// room into it is never overwritten before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "API/lxh_search_notification_item.h"
#include "INDEX/found_item.h"
#include "IO/word_map_entry.h"
#include "OBJECTS/dstring_list.h"

// Room handed out in blocks and given back all at once, when the store goes.
// Blocks of kPoolBlock bytes are then kept for later stores (up to
// kKeptBlocks of them, shared by all): result sets come and go with every
// search, and memory handed back to the system would be mapped afresh.
class ItemStore {
 public:
  static constexpr size_t kPoolBlock = 65536;
  static constexpr int32_t kKeptBlocks = 32;
  // A block of kPoolBlock bytes, kept or new; and back to the kept ones.
  static void* takePoolBlock();
  static void givePoolBlock(void* block);

  // pooled: blocks of kPoolBlock bytes (a result set's store); else blocks
  // start at 512 bytes and double up to kPoolBlock (an item's own store).
  explicit ItemStore(bool pooled);
  ~ItemStore();
  ItemStore(const ItemStore&) = delete;
  ItemStore& operator=(const ItemStore&) = delete;

  // n bytes, aligned for any of the items' arrays.
  void* take(size_t n);
  // The field text of an item whose five named values are blank (held as
  // one space) and whose index path is the n bytes of path, shared by the
  // items of this store (those found with delayed document information);
  // made again when the path differs from the last one. *used: its bytes.
  const char* blankText(const char* path, int32_t n, int32_t* used);

 private:
  struct Block {
    Block* next;
    size_t bytes;  // the whole block, this head included
  };
  static constexpr size_t kHead = (sizeof(Block) + 15) / 16 * 16;
  // A block of `bytes` bytes; its room becomes the current room when current.
  char* newBlock(size_t bytes, bool current);

  Block* blocks_ = nullptr;  // every block, for freeing
  char* next_ = nullptr;     // free room of the current block
  size_t left_ = 0;          // its bytes
  size_t blockSize_;         // bytes of the next block, head included
  bool pooled_;
  const char* blank_ = nullptr;  // the last blank text
  int32_t blankUsed_ = 0;        // its bytes
};

class CSearchResultsItem final : public FoundItem {
 public:
  static constexpr int32_t kBlockSize = 32;  // first room of hits added one by one
  static constexpr int32_t kNamedValues = 6;
  static constexpr int32_t kNamedFields = 2 * kNamedValues;

  // The field list as name/value strings: count() is 0 before setFields,
  // else 12 and the user strings.
  class FieldList {
   public:
    explicit FieldList(const CSearchResultsItem& item) : item_(item) {}
    int32_t count() const { return item_.fieldCount_; }
    // String i; REQUIRES 0 <= i < count().
    const char* at(int32_t i) const;

   private:
    const CSearchResultsItem& item_;
  };

  CSearchResultsItem();  // room of its own
  // Room from store, which must outlive the item.
  explicit CSearchResultsItem(ItemStore* store);
  CSearchResultsItem(const CSearchResultsItem&) = delete;
  CSearchResultsItem& operator=(const CSearchResultsItem&) = delete;

  // Every field zero, no texts, score percent -1, no hit details.
  void clear() override;
  // Rebuilds the field list from these texts (userFields: a double-NUL list
  // of name/value pairs, or null), binds, and notes that the document's
  // information is there when fileName is not blank.
  void setFields(const char* fileName, const char* title, const char* displayName, const char* userFields,
                 const char* location, const char* shortName, const char* indexPath);
  // The same from texts whose lengths are known; fillFieldTexts does not
  // bind (bindFields must follow).
  void setFieldTexts(Text fileName, Text title, Text displayName, const char* userFields, Text location, Text shortName,
                     Text indexPath);
  void fillFieldTexts(Text fileName, Text title, Text displayName, const char* userFields, Text location,
                      Text shortName, Text indexPath) override;
  // Points the record's texts, hits and word-map entries at the item's own.
  void bindFields() override;

  // A copy of other: record numbers, hits, word-map entries, fields, hit
  // details; then bound to this item's own texts.
  void assign(const CSearchResultsItem& other);
  // Clears, then takes the record's numbers, date and texts, its hitCount
  // hits, its word-map entries when keepMap is set and its hit details.
  void setFromRecord(const lxhSearchNotificationItem& source, bool keepMap);
  // Binds, then copies the record into the caller's (the smaller of the two
  // structure sizes; the caller's size stays).
  void toRecord(lxhSearchNotificationItem& out);
  // The value of the first pair whose name equals name, case ignored, over
  // all pairs ("_" names too); "" when name is blank or absent.
  const char* userFieldValue(const char* name) const;
  // Appends the detail pairs that callers list ("_filename" ... "_hitDetails").
  void getFieldStrings(DStringList& list) const;

  void addHit(int32_t wordNumber);
  // Sets the hit array to n entries, new entries 0 unless zeroNew is off
  // (the caller then writes them all); the array, for the caller to fill.
  int32_t* setHitCount(int32_t n, bool zeroNew = true) override;
  // Writes hit i, the count growing to i + 1 when i is at or past it; i < 0
  // does nothing.
  void setHit(int32_t i, int32_t wordNumber) {
    if (i < 0) return;
    if (i >= hitCount_) setHitCount(i + 1);
    hits_[i] = wordNumber;
  }
  void addWordMapEntry(const WordMapEntry& entry);
  // The word-map entries become these n.
  void setWordMap(const WordMapEntry* entries, int32_t n) override;
  void addHitDetail(const char* text);

  lxhSearchNotificationItem& record() override { return record_; }
  const lxhSearchNotificationItem& record() const { return record_; }
  std::span<const int32_t> hits() const { return {hits_, static_cast<size_t>(hitCount_)}; }
  std::span<const WordMapEntry> wordMap() const { return {map_, static_cast<size_t>(mapCount_)}; }
  FieldList fields() const { return FieldList(*this); }
  const DStringList& hitDetails() const;
  bool hasDocInfo() const { return hasDocInfo_ != 0; }

 private:
  // Room for n bytes of texts (fresh: never the room in use, which stays
  // readable), n hits or n entries; the hits and entries held are kept.
  char* textRoom(int32_t n, bool fresh);
  void hitRoom(int32_t n);
  void mapRoom(int32_t n);
  // The user strings: a double-NUL list after the named values.
  const char* userStart() const { return text_ + userAt_; }
  ItemStore& store();  // the set's, else the item's own (made when first used)

  lxhSearchNotificationItem record_;  // the found-document part
  std::unique_ptr<ItemStore> own_;    // room of an item outside a set
  ItemStore* store_;                  // the set's, or null
  // The named values (one that ends the file name inside its text), then
  // the user strings, then a NUL: in room_, or the store's blank text
  // (never written through the item).
  const char* text_ = nullptr;
  int32_t textUsed_ = 0;  // bytes of it in use
  char* room_ = nullptr;  // the item's own room for texts
  int32_t roomSize_ = 0;
  int32_t valueAt_[kNamedValues] = {};  // where each named value starts
  int32_t userAt_ = 0;                  // where the user strings start
  int32_t fieldCount_ = 0;              // 0, or 12 and the user strings
  int32_t* hits_ = nullptr;             // word numbers of the hits
  int32_t hitCount_ = 0;
  int32_t hitRoomSize_ = 0;
  WordMapEntry* map_ = nullptr;  // the document's word-map entries
  int32_t mapCount_ = 0;
  int32_t mapRoomSize_ = 0;
  std::unique_ptr<DStringList> hitDetails_;  // texts; made by the first one
  int32_t hasDocInfo_ = 0;                   // names, title and fields were read
};
