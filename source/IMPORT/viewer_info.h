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
//   recognize .. extractToFile   functions (see the types below)
//   flags              u32, between getFileInfo and getCount
//   extractToMemAllowed u8, then 2 reserved bytes
//   makeImport, setEngineServices, makeViewerEx
//   reserved3          56 bytes
#pragma once

#include <cstdint>

struct ContainerItemInfo;
struct EngineServices;
struct FileInfo;
struct MakeViewerParams;
struct TextBlock;
struct TextPosition;
struct lxhInputSource;
class ImportBase;

#pragma pack(push, 1)
struct ViewerInfo {
  // flags
  static constexpr uint32_t kContainer = 0x1;
  static constexpr uint32_t kMarkHtml = 0x2;
  static constexpr uint32_t kCharMode0 = 0x4;
  static constexpr uint32_t kSuspendFile = 0x8;
  static constexpr uint32_t kRtfOutput = 0x10;
  static constexpr uint32_t kCharMode2 = 0x20;
  static constexpr uint32_t kMakesImport = 0x400;
  static constexpr uint32_t kBinary = 0x800;
  static constexpr uint32_t kMarkReport = 0x2000;

  using RecognizeFn = uint16_t (*)(lxhInputSource* source);
  using MakeViewerFn = void* (*)(lxhInputSource* source);
  using DestroyViewerFn = void (*)(void* handle);
  using ReadTextBlockFn = void (*)(void* handle, TextBlock* block);
  using SeekTextBlockFn = void (*)(void* handle, TextPosition* position);
  using GetFileInfoFn = void (*)(void* handle, FileInfo* info);
  using GetCountFn = int32_t (*)(void* handle);
  using GetItemFn = int32_t (*)(void* handle, ContainerItemInfo* info);
  using GetInfoByNameFn = int32_t (*)(void* handle, const char* name, ContainerItemInfo* info);
  using GetInfoByIndexFn = int32_t (*)(void* handle, uint32_t index, ContainerItemInfo* info);
  using ExtractToMemFn = int32_t (*)(void* handle, ContainerItemInfo* info, void* buffer,
                                     uint32_t size);
  using ExtractToFileFn = int32_t (*)(void* handle, ContainerItemInfo* info, const char* fileName);
  using MakeImportFn = ImportBase* (*)(MakeViewerParams* params);
  using SetEngineServicesFn = void (*)(EngineServices* services);
  using MakeViewerExFn = void* (*)(MakeViewerParams* params);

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
  RecognizeFn recognize;
  MakeViewerFn makeViewer;
  DestroyViewerFn destroyViewer;
  ReadTextBlockFn readTextBlock;
  SeekTextBlockFn seekTextBlock;
  GetFileInfoFn getFileInfo;
  uint32_t flags;
  GetCountFn getCount;
  GetItemFn getFirst;
  GetItemFn getNext;
  GetInfoByNameFn getInfoByName;
  GetInfoByIndexFn getInfoByIndex;
  ExtractToMemFn extractToMem;
  ExtractToFileFn extractToFile;
  uint8_t extractToMemAllowed;
  uint8_t reserved3[2];
  MakeImportFn makeImport;
  SetEngineServicesFn setEngineServices;
  MakeViewerExFn makeViewerEx;
  uint8_t reserved4[56];

  ViewerInfo() { clear(); }
  void clear();                          // every byte 0
  void copy(const ViewerInfo& other);    // every byte
};
#pragma pack(pop)

static_assert(sizeof(ViewerInfo) == 247 + 20 * 4, "ViewerInfo: 247 bytes with twenty 8-byte pointers");
