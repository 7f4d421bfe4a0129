// lxhInputSource: a document that is not read from a file by name (no size
// word). Pointers are native, so the 74-byte record grows by 4 bytes for
// each of its eight pointers:
//
//   name          text
//   path          text: the document's file on disk when it is one, else null
//   size          u32
//   modified      FileDate
//   created       FileDate
//   data          the callbacks' first argument
//   seek          (data, position) -> result
//   read          (data, buffer, count) -> bytes read, or -1
//   release       (data)
//   displayName   text, or null
//   openByName    (data, name, lxhInputSource* to fill) -> 0 or -1
//   flags         u32: lxhCompoundStream
//   reserved      20 bytes
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "file_date.h"

// lxhInputSource.flags
enum {
  lxhCompoundStream = 1,  // a stream of a compound file
};

typedef struct lxhInputSource lxhInputSource;
typedef int32_t (*lxhInputSeekFn)(void* data, int32_t position);
typedef int32_t (*lxhInputReadFn)(void* data, void* buffer, int32_t count);
typedef void (*lxhInputReleaseFn)(void* data);
typedef int32_t (*lxhInputOpenByNameFn)(void* data, const char* name, lxhInputSource* out);

#pragma pack(push, 1)
struct lxhInputSource {
  const char* name;
  const char* path;
  uint32_t size;
  FileDate modified;
  FileDate created;
  void* data;
  lxhInputSeekFn seek;
  lxhInputReadFn read;
  lxhInputReleaseFn release;
  const char* displayName;
  lxhInputOpenByNameFn openByName;
  uint32_t flags;
  uint8_t reserved[20];

#ifdef __cplusplus
  static constexpr uint32_t kCompoundStream = lxhCompoundStream;

  lxhInputSource() { clear(); }
  void clear() { memset(static_cast<void*>(this), 0, sizeof(*this)); }  // the whole record 0
  void copy(const lxhInputSource& other) {                              // the whole record
    if (&other != this) memcpy(static_cast<void*>(this), &other, sizeof(*this));
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(lxhInputSource) == 74 + 8 * 4, "lxhInputSource: 74 with eight 8-byte pointers");
