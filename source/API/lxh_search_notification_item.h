// lxhSearchNotificationItem: one found document, sent with message 2004 and
// filled by result sets. Packed; its ten pointers are native, so the 103-byte
// record grows by 40 bytes. Fields in order: structSize, a reserved word,
// file name, display name, title, modified (UTC), hit count, word count,
// size, score, user fields (name/value texts ended by an empty text),
// document id, index number, word-map entry count, word-map entries,
// reserved, type id, reserved, hits, location, short name, build number of
// the indexing engine, index path, score percent, hit details (texts ended
// by an empty text), reserved.
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "file_date.h"

struct WordMapEntry;
typedef struct lxhSearchNotificationItem lxhSearchNotificationItem;

#pragma pack(push, 1)
struct lxhSearchNotificationItem {
  int32_t structSize;
  int32_t reserved1;
  const char* fileName;
  const char* displayName;
  const char* title;
  FileDate modified;
  int32_t hitCount;
  int32_t wordCount;
  int32_t size;
  int32_t score;
  const char* userFields;
  int32_t docId;
  int16_t indexNumber;
  int16_t wordMapCount;
  const struct WordMapEntry* wordMap;
  int32_t reserved2;
  int32_t typeId;
  int32_t reserved3;
  const int32_t* hits;
  const char* location;
  const char* shortName;
  int32_t indexedByBuild;
  const char* indexPath;
  int32_t scorePercent;
  const char* hitDetails;
  int32_t reserved4;

#ifdef __cplusplus
  lxhSearchNotificationItem() {  // zeroed, structSize set
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }
  // Copies the smaller of the two records' sizes; this record keeps its size.
  void copy(const lxhSearchNotificationItem& other) {
    if (&other == this) return;
    const int32_t keep = structSize;
    int32_t n = other.structSize < structSize ? other.structSize : structSize;
    if (n > static_cast<int32_t>(sizeof(*this))) n = sizeof(*this);
    if (n > 0) memcpy(static_cast<void*>(this), &other, static_cast<size_t>(n));
    structSize = keep;
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(lxhSearchNotificationItem) == 103 + 10 * 4,
              "lxhSearchNotificationItem: 103 with ten 8-byte pointers");
