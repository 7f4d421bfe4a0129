// FileInfo: what a document parser reports of the document it reads (and a
// container of each of its items). A public record without pointers:
//
//   offset    0  char[512] name
//           512  char[512] display name
//          1024  u32       size in bytes
//          1028  FileDate  modified (UTC)
//          1035  FileDate  created (UTC)
//          1042  char[40]  type name
//          1082  char[512] title text
//          1594  u16       type id
//          1596  u32       item flags (lxhItemEncrypted, lxhItemEmpty)
//          1600  22 bytes  reserved, zero
//   total 1622
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "file_date.h"

// FileInfo.itemFlags
enum {
  lxhItemEncrypted = 0x1,  // container item is encrypted
  lxhItemEmpty = 0x2,      // container item holds nothing
};

typedef struct FileInfo FileInfo;

#pragma pack(push, 1)
struct FileInfo {
  char name[512];         // the document's file or item name
  char displayName[512];  // name shown to the user
  uint32_t size;          // bytes
  FileDate modified;      // UTC
  FileDate created;       // UTC
  char typeName[40];      // format name of the parser
  char title[512];        // title text, may be empty
  uint16_t typeId;        // format id of the parser
  uint32_t itemFlags;     // lxhItem* bits; set for container items only
  uint8_t reserved[22];   // zero

#ifdef __cplusplus
  static constexpr uint32_t kItemEncrypted = lxhItemEncrypted;
  static constexpr uint32_t kItemEmpty = lxhItemEmpty;

  FileInfo() { clear(); }
  void clear() { memset(static_cast<void*>(this), 0, sizeof(*this)); }  // the whole record 0
  void copy(const FileInfo& other) {                                    // the whole record
    if (&other != this) memcpy(static_cast<void*>(this), &other, sizeof(*this));
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(FileInfo) == 1622, "FileInfo is a 1622-byte public record");
