// One found document as a document record fills it (DocInfo::make): its
// texts, the numbers of its public record, its hits and word-map entries.
// The search side's result-set item (CSearchResultsItem) is the one kind.
#pragma once

#include <cstdint>

struct WordMapEntry;
struct lxhSearchNotificationItem;

class FoundItem {
 public:
  // A text and its length (-1: up to its NUL); a null text is blank.
  struct Text {
    const char* text;
    int32_t length;
  };

  virtual ~FoundItem() = default;

  // Every field zero, no texts.
  virtual void clear() = 0;
  // The item's texts (userFields: a double-NUL list of name/value pairs, or
  // null); bindFields must follow.
  virtual void fillFieldTexts(Text fileName, Text title, Text displayName, const char* userFields, Text location,
                              Text shortName, Text indexPath) = 0;
  // Points the record's texts, hits and word-map entries at the item's own.
  virtual void bindFields() = 0;
  virtual lxhSearchNotificationItem& record() = 0;
  // Sets the hit array to n entries, new entries 0 unless zeroNew is off
  // (the caller then writes them all); the array, for the caller to fill.
  virtual int32_t* setHitCount(int32_t n, bool zeroNew) = 0;
  // A copy of n word-map entries (none when entries is null).
  virtual void setWordMap(const WordMapEntry* entries, int32_t n) = 0;
};
