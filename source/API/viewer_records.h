// Records between the engine and document parsers or external modules.
// Packed, pointers native; each begins with its own size.
//
// MakeViewerParams (40 bytes in 32-bit form): structSize, the document's
//   input source, the error list, the alphabet's character tables or null,
//   reserved.
// DataSourceRecord (48): structSize, callback data, rewind (data) -> 0/-1,
//   next document (data, lxhInputSource*) -> 0/-1, release (data), name,
//   reserved.
// DataSourceProviderInfo (72): structSize, reserved, name prefix, provider
//   data, open data source (data, name, DataSourceRecord*) -> 0/-1, open
//   document (data, name, lxhInputSource*) -> 0/-1, reserved.
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

struct lxhErrorHandler;
struct lxhInputSource;

typedef struct MakeViewerParams MakeViewerParams;
typedef struct DataSourceRecord DataSourceRecord;
typedef struct DataSourceProviderInfo DataSourceProviderInfo;
typedef int32_t (*lxhDataSourceRewindFn)(void* data);
typedef int32_t (*lxhDataSourceNextDocFn)(void* data, struct lxhInputSource* out);
typedef void (*lxhDataSourceReleaseFn)(void* data);
typedef int32_t (*lxhOpenDataSourceFn)(void* data, const char* name, DataSourceRecord* out);
typedef int32_t (*lxhOpenDocumentFn)(void* data, const char* name, struct lxhInputSource* out);

#pragma pack(push, 1)
struct MakeViewerParams {
  int32_t structSize;
  struct lxhInputSource* source;
  struct lxhErrorHandler* errors;
  const void* alphabetTables;
  uint8_t reserved[24];

#ifdef __cplusplus
  MakeViewerParams() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
#endif
};

struct DataSourceRecord {
  int32_t structSize;
  void* data;
  lxhDataSourceRewindFn rewind;
  lxhDataSourceNextDocFn getNextDoc;
  lxhDataSourceReleaseFn release;
  const char* name;
  uint8_t reserved[24];

#ifdef __cplusplus
  DataSourceRecord() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
#endif
};

struct DataSourceProviderInfo {
  int32_t structSize;
  int32_t reserved1;
  const char* name;
  void* data;
  lxhOpenDataSourceFn openDataSource;
  lxhOpenDocumentFn openDocument;
  uint8_t reserved2[48];

#ifdef __cplusplus
  DataSourceProviderInfo() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
#endif
};
#pragma pack(pop)

static_assert(sizeof(MakeViewerParams) == 40 + 3 * 4, "MakeViewerParams: three 8-byte pointers");
static_assert(sizeof(DataSourceRecord) == 48 + 5 * 4, "DataSourceRecord: five 8-byte pointers");
static_assert(sizeof(DataSourceProviderInfo) == 72 + 4 * 4, "DataSourceProviderInfo: four 8-byte pointers");
