// The filter's exports: the flat table of IF_ functions the host's imaging
// layer finds by name. A handle is a filter object; the filter keeps the set
// of handles it gave out, and a handle not in it (closed, or never ours)
// answers -3 like a null one, without being read.
#pragma once

#include <stdint.h>

#include "plugins/photocodec/if_types.h"

#define IF_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef void* IF_HANDLE;

IF_EXPORT int32_t IF_Init(void);                             // 0
IF_EXPORT int32_t IF_Quit(void);                             // 0
IF_EXPORT int32_t IF_GetModuleCapabilities(uint32_t* caps);  // 0x1001F
IF_EXPORT int32_t IF_GetAppendMode(uint8_t* mode);           // 1
// *isSupported 1 for an HD Photo file, else 0; always answers 0.
IF_EXPORT int32_t IF_IsSupportedFile(const char* path, uint8_t* isSupported);
// *canSave 1 when width and height / 16 both lie in 1..256 and reserved is 0.
IF_EXPORT int32_t IF_MatchFormatToSave(const IF_PageInfo* info, uint8_t* canSave);
// Open path for reading / create it for writing. *handle is a live handle
// only when the answer is 0; on failure it is null.
IF_EXPORT int32_t IF_SetFile(const char* path, IF_HANDLE* handle);
IF_EXPORT int32_t IF_StartSave(const char* path, IF_HANDLE* handle);
// Close everything the handle holds and destroy it.
IF_EXPORT int32_t IF_CloseFile(IF_HANDLE handle);
IF_EXPORT int32_t IF_CloseSave(IF_HANDLE handle);
IF_EXPORT int32_t IF_GetFileTypeDesc(IF_HANDLE handle, char* buffer, int32_t unused);
IF_EXPORT int32_t IF_GetPageCount(IF_HANDLE handle, int32_t* count);
IF_EXPORT int32_t IF_GetPageInfo(IF_HANDLE handle, int32_t page, IF_PageInfo* info);
IF_EXPORT int32_t IF_LoadHeader(IF_HANDLE handle, int32_t page, IF_PageInfo* info);
// *buffer stays owned by the handle until the next LoadPage or the close.
IF_EXPORT int32_t IF_LoadPage(IF_HANDLE handle, int32_t page, IF_PageInfo* info, uint8_t** buffer, int32_t* size);
IF_EXPORT int32_t IF_LoadLine(IF_HANDLE handle, uint8_t* line);
IF_EXPORT int32_t IF_GetPalette(IF_HANDLE handle, void* palette);
IF_EXPORT int32_t IF_SaveHeader(IF_HANDLE handle, const IF_PageInfo* info, int32_t unused1, int32_t unused2);
IF_EXPORT int32_t IF_Save(IF_HANDLE handle, const IF_PageInfo* info, const uint8_t* pixels, int32_t unused1,
                          int32_t unused2);
IF_EXPORT int32_t IF_SaveLine(IF_HANDLE handle, const uint8_t* line);

#ifdef __cplusplus
}
#endif
