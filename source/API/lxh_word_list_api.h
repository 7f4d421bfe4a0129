// The word-list exports of liblexcore.so: the words of one index listed
// alphabetically around a cursor word, each with its count. A handle comes
// from lxhWLB_Alloc and stays valid until lxhWLB_Free; a freed or foreign
// handle is refused. Every name also exists with a leading underscore: the
// same function.
#pragma once

#include <stdint.h>

#include "lxh_export.h"

typedef void* lxhWordListHandle;

// A new word list, or null when memory is short.
LXH_EXTERN_C lxhWordListHandle lxhWLB_Alloc(void);
// Closes its index and frees it.
LXH_EXTERN_C void lxhWLB_Free(lxhWordListHandle handle);
// Opens the key file of the index in indexPath for reading: 0 or -1.
LXH_EXTERN_C int32_t lxhWLB_OpenIndex(lxhWordListHandle handle, const char* indexPath);
// Closes the index: the mask of the files closed (0 for a bad handle).
LXH_EXTERN_C uint32_t lxhWLB_CloseIndex(lxhWordListHandle handle);
// Lists range words before the cursor word (or the place where it would
// stand), the word there and range + 2 words after it.
LXH_EXTERN_C void lxhWLB_ListWords(lxhWordListHandle handle, const char* cursorWord, int32_t range);
// Copies word position into buffer (cut to bufferSize - 1 bytes) and its
// count into *count; outside the list an empty word and 0.
LXH_EXTERN_C void lxhWLB_GetWord(lxhWordListHandle handle, int16_t position, char* buffer, int32_t bufferSize,
                                 int32_t* count);
// The number of words listed; -1 for a bad handle.
LXH_EXTERN_C int16_t lxhWLB_GetCount(lxhWordListHandle handle);

LXH_EXTERN_C lxhWordListHandle _lxhWLB_Alloc(void);
LXH_EXTERN_C void _lxhWLB_Free(lxhWordListHandle handle);
LXH_EXTERN_C int32_t _lxhWLB_OpenIndex(lxhWordListHandle handle, const char* indexPath);
LXH_EXTERN_C uint32_t _lxhWLB_CloseIndex(lxhWordListHandle handle);
LXH_EXTERN_C void _lxhWLB_ListWords(lxhWordListHandle handle, const char* cursorWord, int32_t range);
LXH_EXTERN_C void _lxhWLB_GetWord(lxhWordListHandle handle, int16_t position, char* buffer, int32_t bufferSize,
                                  int32_t* count);
LXH_EXTERN_C int16_t _lxhWLB_GetCount(lxhWordListHandle handle);
