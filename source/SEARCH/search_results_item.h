// CSearchResultsItem: one found document of an in-memory result set. Its
// public record points into the item's own texts: bindFields must run after
// any change of the field list, the hits or the word-map entries.
//
// Field list (name/value pairs, in this order):
//   "_filename" "_title" "_displayName" "_location" "_shortName" "_indexPath",
//   each followed by its value, then the user fields' names and values.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "API/lxh_search_notification_item.h"
#include "IMPORT/word_map_entry.h"
#include "OBJECTS/dstring_list.h"

class CSearchResultsItem {
 public:
  static constexpr int32_t kBlockSize = 32;
  // First block of the field texts: a result set holds one item per found
  // document, and their six names and paths take a few hundred bytes.
  static constexpr int32_t kFieldsCapacity = 384;

  CSearchResultsItem();
  CSearchResultsItem(const CSearchResultsItem&) = delete;
  CSearchResultsItem& operator=(const CSearchResultsItem&) = delete;

  // Every field zero, no texts, score percent -1, no hit details.
  void clear();
  // Rebuilds the field list from these texts (userFields: a double-NUL list
  // of name/value pairs, or null), binds, and notes that the document's
  // information is there when fileName is not blank.
  void setFields(const char* fileName, const char* title, const char* displayName, const char* userFields,
                 const char* location, const char* shortName, const char* indexPath);
  // Points the record's texts, hits and word-map entries at the item's own.
  void bindFields();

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
  // Sets the hit array to n entries (new entries 0).
  void setHitCount(int32_t n);
  // Writes hit i, the count growing to i + 1 when i is at or past it; i < 0
  // does nothing.
  void setHit(int32_t i, int32_t wordNumber) {
    if (i < 0) return;
    if (static_cast<size_t>(i) >= hits_.size()) hits_.resize(static_cast<size_t>(i) + 1);
    hits_[static_cast<size_t>(i)] = wordNumber;
  }
  void addWordMapEntry(const WordMapEntry& entry) { wordMap_.push_back(entry); }
  void addHitDetail(const char* text);

  lxhSearchNotificationItem& record() { return record_; }
  const lxhSearchNotificationItem& record() const { return record_; }
  const std::vector<int32_t>& hits() const { return hits_; }
  const std::vector<WordMapEntry>& wordMap() const { return wordMap_; }
  const DStringList& fields() const { return fields_; }
  const DStringList& hitDetails() const;
  bool hasDocInfo() const { return hasDocInfo_ != 0; }

 private:
  lxhSearchNotificationItem record_;                // the found-document part
  // Held in the item, each in one piece: an item is made for every found
  // document, and the record points straight at them.
  std::vector<int32_t> hits_;                       // word numbers of the hits
  std::vector<WordMapEntry> wordMap_;               // the document's word-map entries
  DStringList fields_{kFieldsCapacity};             // name/value pairs, order above
  std::unique_ptr<DStringList> hitDetails_;         // texts; made by the first one
  int32_t hasDocInfo_ = 0;                          // names, title and fields were read
};
