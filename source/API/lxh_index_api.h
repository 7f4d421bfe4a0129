// The direct index exports: open an index, look documents up by id or by
// file name, rename documents and close it, without a search. The handle is
// a TextDB; a handle that is not a live TextDB is refused (or, for
// IndexClose, only logged).
//
// Open flags: 1 read, 2 write, 0x800 exclusive (without it the open is
// shared). The texts a lookup hands out point into the handle's current
// record and stay valid until the next lookup or IndexClose on it.
#pragma once

#include <stdint.h>

#include "lxh_export.h"
#include "lxh_search_notification_item.h"

typedef struct RenameDocsEntry RenameDocsEntry;

// One row of a RenameDocs table; result 1 when the rename succeeded, else 0.
struct RenameDocsEntry {
  const char* oldName;
  const char* newName;
  int32_t result;
};

enum {
  kIndexOpenRead = 1,
  kIndexOpenWrite = 2,
  kIndexOpenExclusive = 0x800,
};

// A handle, or null when the open fails. IndexOpenDocInfo opens only the
// header and the document file: enough for IndexGetDocInfo.
LXH_EXTERN_C void* IndexOpen(const char* indexDir, int32_t flags);
LXH_EXTERN_C void* IndexOpenDocInfo(const char* indexDir, int32_t flags);
LXH_EXTERN_C void IndexClose(void* handle);
// 0, or -1 for an invalid handle, an id above the document count or a
// cancelled document. Names are given as stored.
LXH_EXTERN_C int32_t IndexGetDocInfo(void* handle, uint32_t docId, lxhSearchNotificationItem* item);
// 0, or -1 when the name is not in the index or the document is cancelled
// (the record is then left untouched). Names are absolute.
LXH_EXTERN_C int32_t IndexGetDocInfoByName(void* handle, const char* fileName, lxhSearchNotificationItem* item);
// 0, or -1 (also through a handle opened without write access).
LXH_EXTERN_C int32_t IndexRenameDoc(void* handle, const char* oldName, const char* newName);
// Opens the index for exclusive writing, renames each row, closes; the
// number renamed, or -1 when the index cannot be opened.
LXH_EXTERN_C int32_t RenameDocs(const char* indexDir, RenameDocsEntry* table, int32_t count);
