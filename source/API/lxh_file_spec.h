// lxhFileSpec: a caller's selection of files to index or to search (no size
// word). Pointers are native, so the record is 1568 bytes plus 4 for each of
// its four pointers:
//
//   includeFilters   string set of name patterns to take (null: all)
//   excludeFilters   string set of name patterns to skip
//   dir              char[512] folder to walk; "<+>" after it adds subfolders
//   dirListName      char[512] text file listing folders, one a line
//   fileListName     char[512] text file listing files, one a line
//   dirs             string set of further folders
//   fileConditions   text of file conditions, or null
//   reserved         16 bytes, zero
//
// A string set is texts laid end to end, ended by an empty text. The record
// never owns what its pointers point to.
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

typedef struct lxhFileSpec lxhFileSpec;

#pragma pack(push, 1)
struct lxhFileSpec {
  const char* includeFilters;  // string set, or null
  const char* excludeFilters;  // string set, or null
  char dir[512];               // folder, optionally followed by "<+>"
  char dirListName[512];       // folder-list file name
  char fileListName[512];      // file-list file name
  const char* dirs;            // string set of extra folders, or null
  const char* fileConditions;  // file conditions text, or null
  uint8_t reserved[16];        // zero

#ifdef __cplusplus
  lxhFileSpec() { clear(); }
  void clear() { memset(static_cast<void*>(this), 0, sizeof(*this)); }  // the whole record 0
  void copy(const lxhFileSpec& other) {                                 // the whole record: pointers, not texts
    if (&other != this) memcpy(static_cast<void*>(this), &other, sizeof(*this));
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(lxhFileSpec) == 1568 + 4 * 4, "lxhFileSpec: 1568 bytes with 4-byte pointers");
