// The records the engine hands to document parsers and external viewer
// modules. Packed, pointers native.
//
// EngineServices (84 bytes in 32-bit form):
//   debugLog      the debug-log function (one text)
//   reserved1     i32
//   apiFunctions  ApiFunctionTable*
//   flags         u32: kPdfUseTitleAsName
//   build         i32: 5255
//   reserved2     60 bytes, zero
//   alphabet      the default alphabet, or null
//
// ApiFunctionTable (472 bytes in 32-bit form): structSize, then 117 function
// addresses, the first 18 set to the exports in the order of Export, the
// rest null.
#pragma once

#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct ApiFunctionTable {
  static constexpr int kEntries = 117;
  // Entry numbers of the exports in the table.
  enum Export {
    kDoIndexJob, kMergeIndexes, kDoSearchJob, kGetIndexInfo, kVersion, kVersionEx, kDoInit,
    kDoShutDown, kDoGetFileText, kDebugLog, kDebugLogEx, kAddToLog, kSetOptions, kGetOptions,
    kDeleteIndex, kRunScript, kMapHitsInFile, kConvertFile, kExportCount
  };

  int32_t structSize;
  void* functions[kEntries];

  ApiFunctionTable() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
};

class Alphabet;
struct EngineServices {
  static constexpr uint32_t kPdfUseTitleAsName = 1;
  static constexpr int32_t kBuild = 5255;

  void (*debugLog)(const char* text);
  int32_t reserved1;
  ApiFunctionTable* apiFunctions;
  uint32_t flags;
  int32_t build;
  uint8_t reserved2[60];
  Alphabet* alphabet;

  EngineServices() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
#pragma pack(pop)

static_assert(sizeof(ApiFunctionTable) == 472 + 117 * 4, "ApiFunctionTable: 117 8-byte entries");
static_assert(sizeof(EngineServices) == 84 + 3 * 4, "EngineServices: three 8-byte pointers");
