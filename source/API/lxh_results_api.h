// The result-set exports of liblexcore.so. A handle comes from lxhSR_Alloc
// or lxhSR_Copy and stays valid until lxhSR_Free; a freed or foreign handle
// is refused (-1, or nothing done). Position i means the i-th document in
// the set's current order. Every name also exists with a leading
// underscore: the same function.
#pragma once

#include <stdint.h>

#include "lxh_export.h"
#include "lxh_search_notification_item.h"

typedef void* lxhSearchResultsHandle;

// lxhSR_Alloc flags
enum {
  lxhResultsKeepHitMap = 1,  // keep each document's word-map entries
};

// Sort flags of lxhSR_Sort: a key (bits 2 to 15) and modifiers.
enum SortFlags {
  stSortDescending = 0,
  stSortAscending = 2,
  stSortByName = 4,
  stSortByDate = 8,
  stSortByHits = 16,
  stSortBySize = 32,
  stSortByUserField = 64,
  stSortByIndex = 128,
  stSortByType = 256,
  stSortByTitle = 512,
  stSortByLocation = 1024,
  stSortByTime = 2048,
  stSortCaseInsensitive = 65536,
  stSortNumeric = 131072,
};

// A new empty set keeping at most capacity documents (below 1: all);
// flags lxhResultsKeepHitMap keeps each document's word-map entries. Null
// when memory is short.
LXH_EXTERN_C lxhSearchResultsHandle lxhSR_Alloc(int32_t capacity, int32_t flags);
LXH_EXTERN_C void lxhSR_Free(lxhSearchResultsHandle handle);
// An independent copy; null when memory is short or the handle is bad.
LXH_EXTERN_C lxhSearchResultsHandle lxhSR_Copy(lxhSearchResultsHandle handle);
// Sorts by the key and modifiers of flags (SortFlags);
// fieldName names the user field of stSortByUserField. 0 or -1.
LXH_EXTERN_C int32_t lxhSR_Sort(lxhSearchResultsHandle handle, int32_t flags, const char* fieldName);
// Not available in this build: -1, with a message in the job's error list.
LXH_EXTERN_C int32_t lxhSR_MakeReport(lxhSearchResultsHandle handle, void* reportJob);
// Copies the document at position into the caller's record (its structSize
// bytes at most). 0 or -1.
LXH_EXTERN_C int32_t lxhSR_GetDocInfo(lxhSearchResultsHandle handle, int32_t position, lxhSearchNotificationItem* item);
// The document's details as a double-NUL list of name/value texts, whole
// pairs only within bufferSize. 0 or -1.
LXH_EXTERN_C int32_t lxhSR_GetDocInfoStrings(lxhSearchResultsHandle handle, int32_t position, char* buffer,
                                             int32_t bufferSize);
// Document count, file count and hit count; any pointer may be null.
LXH_EXTERN_C int32_t lxhSR_GetCounts(lxhSearchResultsHandle handle, int32_t* documentCount, int32_t* fileCount,
                                     int32_t* hitCount);
// The request text, cut to bufferSize - 1 characters.
LXH_EXTERN_C int32_t lxhSR_GetSearchRequest(lxhSearchResultsHandle handle, char* buffer, int32_t bufferSize);
// The PDF highlight file of the document at position; a null or blank
// name writes "~lxpdf.tmp" in the engine's private folder. 0, or -1 when
// the file cannot be made.
LXH_EXTERN_C int32_t lxhSR_MakePdfHighlightFile(lxhSearchResultsHandle handle, int32_t position,
                                                const char* outputName);
// Writes the document, and the caller's record (may be null), to the debug log.
LXH_EXTERN_C int32_t lxhSR_LogDocInfo(lxhSearchResultsHandle handle, int32_t position,
                                      const lxhSearchNotificationItem* item);

// The second names.
LXH_EXTERN_C lxhSearchResultsHandle _lxhSR_Alloc(int32_t capacity, int32_t flags);
LXH_EXTERN_C void _lxhSR_Free(lxhSearchResultsHandle handle);
LXH_EXTERN_C lxhSearchResultsHandle _lxhSR_Copy(lxhSearchResultsHandle handle);
LXH_EXTERN_C int32_t _lxhSR_Sort(lxhSearchResultsHandle handle, int32_t flags, const char* fieldName);
LXH_EXTERN_C int32_t _lxhSR_MakeReport(lxhSearchResultsHandle handle, void* reportJob);
LXH_EXTERN_C int32_t _lxhSR_GetDocInfo(lxhSearchResultsHandle handle, int32_t position,
                                       lxhSearchNotificationItem* item);
LXH_EXTERN_C int32_t _lxhSR_GetDocInfoStrings(lxhSearchResultsHandle handle, int32_t position, char* buffer,
                                              int32_t bufferSize);
LXH_EXTERN_C int32_t _lxhSR_GetCounts(lxhSearchResultsHandle handle, int32_t* documentCount, int32_t* fileCount,
                                      int32_t* hitCount);
LXH_EXTERN_C int32_t _lxhSR_GetSearchRequest(lxhSearchResultsHandle handle, char* buffer, int32_t bufferSize);
LXH_EXTERN_C int32_t _lxhSR_MakePdfHighlightFile(lxhSearchResultsHandle handle, int32_t position,
                                                 const char* outputName);
LXH_EXTERN_C int32_t _lxhSR_LogDocInfo(lxhSearchResultsHandle handle, int32_t position,
                                       const lxhSearchNotificationItem* item);
