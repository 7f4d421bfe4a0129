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
// addresses, the first 18 set to the exports in the order of lxhApiFunction,
// the rest null.
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

// The engine's alphabet: opaque to modules.
#ifdef __cplusplus
class Alphabet;
#else
typedef struct Alphabet Alphabet;
#endif

// Entry numbers of the exports in ApiFunctionTable.functions.
enum lxhApiFunction {
  lxhApiDoIndexJob,
  lxhApiMergeIndexes,
  lxhApiDoSearchJob,
  lxhApiGetIndexInfo,
  lxhApiVersion,
  lxhApiVersionEx,
  lxhApiDoInit,
  lxhApiDoShutDown,
  lxhApiDoGetFileText,
  lxhApiDebugLog,
  lxhApiDebugLogEx,
  lxhApiAddToLog,
  lxhApiSetOptions,
  lxhApiGetOptions,
  lxhApiDeleteIndex,
  lxhApiRunScript,
  lxhApiMapHitsInFile,
  lxhApiConvertFile,
  lxhApiExportCount
};

enum {
  lxhApiFunctionEntries = 117,  // entries of ApiFunctionTable.functions
  lxhPdfUseTitleAsName = 1,     // EngineServices.flags
  lxhEngineBuild = 5255,        // EngineServices.build
};

typedef struct ApiFunctionTable ApiFunctionTable;
typedef struct EngineServices EngineServices;

#pragma pack(push, 1)
struct ApiFunctionTable {
  int32_t structSize;
  void* functions[lxhApiFunctionEntries];

#ifdef __cplusplus
  ApiFunctionTable() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
#endif
};

struct EngineServices {
  void (*debugLog)(const char* text);
  int32_t reserved1;
  ApiFunctionTable* apiFunctions;
  uint32_t flags;
  int32_t build;
  uint8_t reserved2[60];
  Alphabet* alphabet;

#ifdef __cplusplus
  static constexpr uint32_t kPdfUseTitleAsName = lxhPdfUseTitleAsName;
  static constexpr int32_t kBuild = lxhEngineBuild;

  EngineServices() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
#endif
};
#pragma pack(pop)

static_assert(sizeof(ApiFunctionTable) == 472 + 117 * 4, "ApiFunctionTable: 117 8-byte entries");
static_assert(sizeof(EngineServices) == 84 + 3 * 4, "EngineServices: three 8-byte pointers");
