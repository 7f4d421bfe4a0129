// ViewerInfo: the registration record of a document parser ("viewer"), the
// binary interface of external viewer modules. Packed, pointers native
// (each grows the 32-bit form by 4 bytes). Fields in order:
//
//   reserved           4 bytes, zero
//   name               char[40]  format name
//   typeId             u16       0 = not reachable by id
//   buildDate          char[40]  informational build stamp
//   signatureOffset    u32       byte offset of the signature
//   signatureLength    i16       <= 0 none; > 255 never matches
//   signature          bytes*
//   signatureUpperCase u8        upper-case the document's bytes first
//   signatureWildcards u8        compare as a text against a wildcard pattern
//   signatureScore     u16
//   namePatterns       char*     double-NUL list of file-name patterns
//   namePatternScore   u16
//   reserved2          2 bytes
//   textBlockSize      u32       0 becomes 2048
//   pageUnitName       char*     blank becomes "Page"
//   paragraphUnitName  char*     blank becomes "Paragraph"
//   recognize .. extractToFile   functions (the lxh...Fn types)
//   flags              u32, between getFileInfo and getCount
//   extractToMemAllowed u8, then 2 reserved bytes
//   makeImport, setEngineServices, makeViewerEx
//   reserved3          56 bytes
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "engine_services.h"
#include "file_info.h"
#include "lxh_export.h"
#include "lxh_input_source.h"
#include "text_block.h"
#include "viewer_records.h"

// An importer the engine's own formats build: opaque to everyone else.
#ifdef __cplusplus
class ImportBase;
#else
typedef struct ImportBase ImportBase;
#endif

// ViewerInfo.flags
enum {
  lxhViewerContainer = 0x1,
  lxhViewerMarkHtml = 0x2,
  lxhViewerCharMode0 = 0x4,
  lxhViewerSuspendFile = 0x8,
  lxhViewerRtfOutput = 0x10,
  lxhViewerCharMode2 = 0x20,
  lxhViewerMakesImport = 0x400,
  lxhViewerBinary = 0x800,
  lxhViewerMarkReport = 0x2000,
};

typedef struct ViewerInfo ViewerInfo;
typedef uint16_t (*lxhRecognizeFn)(lxhInputSource* source);
typedef void* (*lxhMakeViewerFn)(lxhInputSource* source);
typedef void (*lxhDestroyViewerFn)(void* handle);
typedef void (*lxhReadTextBlockFn)(void* handle, TextBlock* block);
typedef void (*lxhSeekTextBlockFn)(void* handle, TextPosition* position);
typedef void (*lxhGetFileInfoFn)(void* handle, FileInfo* info);
typedef int32_t (*lxhGetCountFn)(void* handle);
typedef int32_t (*lxhGetItemFn)(void* handle, ContainerItemInfo* info);
typedef int32_t (*lxhGetInfoByNameFn)(void* handle, const char* name, ContainerItemInfo* info);
typedef int32_t (*lxhGetInfoByIndexFn)(void* handle, uint32_t index, ContainerItemInfo* info);
typedef int32_t (*lxhExtractToMemFn)(void* handle, ContainerItemInfo* info, void* buffer, uint32_t size);
typedef int32_t (*lxhExtractToFileFn)(void* handle, ContainerItemInfo* info, const char* fileName);
typedef ImportBase* (*lxhMakeImportFn)(MakeViewerParams* params);
typedef void (*lxhSetEngineServicesFn)(EngineServices* services);
typedef void* (*lxhMakeViewerExFn)(MakeViewerParams* params);

#pragma pack(push, 1)
struct ViewerInfo {
  uint8_t reserved[4];
  char name[40];
  uint16_t typeId;
  char buildDate[40];
  uint32_t signatureOffset;
  int16_t signatureLength;
  const uint8_t* signature;
  uint8_t signatureUpperCase;
  uint8_t signatureWildcards;
  uint16_t signatureScore;
  const char* namePatterns;
  uint16_t namePatternScore;
  uint8_t reserved2[2];
  uint32_t textBlockSize;
  const char* pageUnitName;
  const char* paragraphUnitName;
  lxhRecognizeFn recognize;
  lxhMakeViewerFn makeViewer;
  lxhDestroyViewerFn destroyViewer;
  lxhReadTextBlockFn readTextBlock;
  lxhSeekTextBlockFn seekTextBlock;
  lxhGetFileInfoFn getFileInfo;
  uint32_t flags;  // lxhViewer* bits
  lxhGetCountFn getCount;
  lxhGetItemFn getFirst;
  lxhGetItemFn getNext;
  lxhGetInfoByNameFn getInfoByName;
  lxhGetInfoByIndexFn getInfoByIndex;
  lxhExtractToMemFn extractToMem;
  lxhExtractToFileFn extractToFile;
  uint8_t extractToMemAllowed;
  uint8_t reserved3[2];
  lxhMakeImportFn makeImport;
  lxhSetEngineServicesFn setEngineServices;
  lxhMakeViewerExFn makeViewerEx;
  uint8_t reserved4[56];

#ifdef __cplusplus
  static constexpr uint32_t kContainer = lxhViewerContainer;
  static constexpr uint32_t kMarkHtml = lxhViewerMarkHtml;
  static constexpr uint32_t kCharMode0 = lxhViewerCharMode0;
  static constexpr uint32_t kSuspendFile = lxhViewerSuspendFile;
  static constexpr uint32_t kRtfOutput = lxhViewerRtfOutput;
  static constexpr uint32_t kCharMode2 = lxhViewerCharMode2;
  static constexpr uint32_t kMakesImport = lxhViewerMakesImport;
  static constexpr uint32_t kBinary = lxhViewerBinary;
  static constexpr uint32_t kMarkReport = lxhViewerMarkReport;

  ViewerInfo() { clear(); }
  void clear() { memset(static_cast<void*>(this), 0, sizeof(*this)); }  // every byte 0
  void copy(const ViewerInfo& other) {                                  // every byte
    if (&other != this) memcpy(static_cast<void*>(this), &other, sizeof(*this));
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(ViewerInfo) == 247 + 20 * 4, "ViewerInfo: 247 bytes with twenty 8-byte pointers");

// Registers one format in the engine's table; the caller may reuse info.
LXH_EXTERN_C void lxhRegisterViewer(ViewerInfo* info);
LXH_EXTERN_C void _lxhRegisterViewer(ViewerInfo* info);
