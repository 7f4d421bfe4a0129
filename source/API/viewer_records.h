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

#include <cstdint>
#include <cstring>

struct lxhInputSource;
struct lxhErrorHandler;

#pragma pack(push, 1)
struct MakeViewerParams {
  int32_t structSize;
  lxhInputSource* source;
  lxhErrorHandler* errors;
  const void* alphabetTables;
  uint8_t reserved[24];

  MakeViewerParams() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
};

struct DataSourceRecord {
  using RewindFn = int32_t (*)(void* data);
  using NextDocFn = int32_t (*)(void* data, lxhInputSource* out);
  using ReleaseFn = void (*)(void* data);

  int32_t structSize;
  void* data;
  RewindFn rewind;
  NextDocFn getNextDoc;
  ReleaseFn release;
  const char* name;
  uint8_t reserved[24];

  DataSourceRecord() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
};

struct DataSourceProviderInfo {
  using OpenDataSourceFn = int32_t (*)(void* data, const char* name, DataSourceRecord* out);
  using OpenDocumentFn = int32_t (*)(void* data, const char* name, lxhInputSource* out);

  int32_t structSize;
  int32_t reserved1;
  const char* name;
  void* data;
  OpenDataSourceFn openDataSource;
  OpenDocumentFn openDocument;
  uint8_t reserved2[48];

  DataSourceProviderInfo() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
};
#pragma pack(pop)

static_assert(sizeof(MakeViewerParams) == 40 + 3 * 4, "MakeViewerParams: three 8-byte pointers");
static_assert(sizeof(DataSourceRecord) == 48 + 5 * 4, "DataSourceRecord: five 8-byte pointers");
static_assert(sizeof(DataSourceProviderInfo) == 72 + 4 * 4, "DataSourceProviderInfo: four 8-byte pointers");
