// lxhIndexInfo: figures of one index, filled from its header. No pointers,
// so the record keeps its 192 bytes:
//
//   offset   0  i32       structSize (192)
//            4  i32       docCount (documents that are not obsolete)
//            8  i32       wordCount (distinct words)
//           12  i32       folderCount
//           16  i32       fragmentCount (the header's count less one, >= 0)
//           20  i32       obsoleteCount
//           24  char[40]  indexName
//           64  FileDate  created
//           71  FileDate  updated
//           78  FileDate  compressed
//           85  u8        accentSensitive
//           86  u8        caseSensitive
//           87  u8        relativePaths
//           88  i32       indexSize (bytes of the component files)
//           92  char[32]  headerText
//          124  68 bytes  reserved
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "file_date.h"

typedef struct lxhIndexInfo lxhIndexInfo;

#pragma pack(push, 1)
struct lxhIndexInfo {
  int32_t structSize;
  int32_t docCount;
  int32_t wordCount;
  int32_t folderCount;
  int32_t fragmentCount;
  int32_t obsoleteCount;
  char indexName[40];
  FileDate created;
  FileDate updated;
  FileDate compressed;
  uint8_t accentSensitive;
  uint8_t caseSensitive;
  uint8_t relativePaths;
  int32_t indexSize;
  char headerText[32];
  uint8_t reserved[68];

#ifdef __cplusplus
  lxhIndexInfo() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
#endif
};
#pragma pack(pop)

static_assert(sizeof(lxhIndexInfo) == 192, "lxhIndexInfo is a 192-byte record");
