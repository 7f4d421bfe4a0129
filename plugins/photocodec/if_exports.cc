/*
 * Turns the host's flat C calls into calls on CWMPhotoAPI objects. IF_SetFile and IF_StartSave go
 * through openHandle, which creates an object, opens the path with it and records it as live. The
 * calls that take a handle look it up with objectOf and pass its method's answer back, or
 * IF_NULL_HANDLE when it is not live. closeHandle ends the path by removing the handle from the
 * set and destroying the object.
 */
#include "plugins/photocodec/if_exports.h"

#include <new>
#include <unordered_set>

#include "plugins/photocodec/hd_photo_signature.h"
#include "plugins/photocodec/wmphoto_api.h"

namespace {

// Handles given out and not yet closed. The host calls from one thread.
std::unordered_set<const void*>& liveHandles() {
  // A local static is built on first use, so the set is ready however early the host calls.
  static std::unordered_set<const void*> live;
  return live;
}

// The filter object behind a handle, or null when the handle is not live:
// the pointer is looked up, never followed, before it is known to be ours.
CWMPhotoAPI* objectOf(IF_HANDLE handle) {
  if (handle == nullptr || liveHandles().count(handle) == 0) return nullptr;
  return static_cast<CWMPhotoAPI*>(handle);
}

using OpenSlot = int32_t (CWMPhotoAPI::*)(const char*);

// Shared by reading and writing; open is the method that tells them apart. The caller's handle is
// cleared first and set only once the object is both open and recorded, so a failure at any step
// leaves it null.
int32_t openHandle(const char* path, IF_HANDLE* handle, OpenSlot open) {
  if (path == nullptr || handle == nullptr) return IF_ERROR;
  *handle = nullptr;
  // The nothrow form gives null instead of an exception, which must not pass through the C
  // interface into the host.
  CWMPhotoAPI* object = new (std::nothrow) CWMPhotoAPI;
  if (object == nullptr) return IF_ERROR;
  int32_t rc = (object->*open)(path);
  if (rc != IF_OK) {
    delete object;
    return rc;
  }
  // Inserting may allocate and so may throw. Without a place in the set the object could never be
  // reached or closed again, so it is destroyed here.
  try {
    liveHandles().insert(object);
  } catch (const std::bad_alloc&) {
    delete object;
    return IF_ERROR;
  }
  *handle = object;
  return IF_OK;
}

// Closes what the object holds, each once, and destroys it.
int32_t closeHandle(IF_HANDLE handle, bool save) {
  CWMPhotoAPI* object = objectOf(handle);
  if (object == nullptr) return IF_NULL_HANDLE;
  // Removed before the object goes, so the set never holds a destroyed one and a second close
  // answers IF_NULL_HANDLE.
  liveHandles().erase(handle);
  // The side the caller named is closed first and gives the answer. If the other side is still
  // open it is closed too, but its code is dropped: IF_CloseFile on a handle from IF_StartSave
  // returns what CloseFile says, then runs CloseSave.
  int32_t first = save ? object->CloseSave() : object->CloseFile();
  if (save && object->reading()) object->CloseFile();
  if (!save && object->writing()) object->CloseSave();
  delete object;
  return first;
}

}  // namespace

extern "C" {

int32_t IF_Init(void) { return IF_OK; }

int32_t IF_Quit(void) { return IF_OK; }

int32_t IF_GetModuleCapabilities(uint32_t* caps) {
  if (caps == nullptr) return IF_ERROR;
  *caps = IF_CAPABILITIES;
  return IF_OK;
}

int32_t IF_GetAppendMode(uint8_t* mode) {
  if (mode == nullptr) return IF_ERROR;
  *mode = 1;
  return IF_OK;
}

int32_t IF_IsSupportedFile(const char* path, uint8_t* isSupported) {
  uint8_t flag = 0;
  // The code is ignored on purpose of the contract: a null path, a missing file and a foreign
  // format all just leave the flag at 0.
  if (path) IsHdPhotoFile(path, &flag);
  if (isSupported) *isSupported = flag;
  return IF_OK;
}

int32_t IF_MatchFormatToSave(const IF_PageInfo* info, uint8_t* canSave) {
  if (info == nullptr || canSave == nullptr) return IF_ERROR;
  // Whole-number division drops the remainder, so each side may run from 16 to 4111 pixels: 15 /
  // 16 is 0 and 4112 / 16 is 257, both refused, while 4111 / 16 is 256.
  int32_t w = info->width / 16, h = info->height / 16;
  *canSave = w >= 1 && w <= 256 && h >= 1 && h <= 256 && info->reserved == 0 ? 1 : 0;
  return IF_OK;
}

int32_t IF_SetFile(const char* path, IF_HANDLE* handle) { return openHandle(path, handle, &CWMPhotoAPI::SetFile); }

int32_t IF_StartSave(const char* path, IF_HANDLE* handle) { return openHandle(path, handle, &CWMPhotoAPI::StartSave); }

int32_t IF_CloseFile(IF_HANDLE handle) { return closeHandle(handle, false); }

int32_t IF_CloseSave(IF_HANDLE handle) { return closeHandle(handle, true); }

int32_t IF_GetFileTypeDesc(IF_HANDLE handle, char* buffer, int32_t) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->GetFileTypeDesc(buffer) : IF_NULL_HANDLE;
}

int32_t IF_GetPageCount(IF_HANDLE handle, int32_t* count) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->GetPageCount(count) : IF_NULL_HANDLE;
}

int32_t IF_GetPageInfo(IF_HANDLE handle, int32_t page, IF_PageInfo* info) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->GetPageInfo(page, info) : IF_NULL_HANDLE;
}

int32_t IF_LoadHeader(IF_HANDLE handle, int32_t page, IF_PageInfo* info) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->LoadHeader(page, info) : IF_NULL_HANDLE;
}

int32_t IF_LoadPage(IF_HANDLE handle, int32_t page, IF_PageInfo* info, uint8_t** buffer, int32_t* size) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->LoadPage(page, info, buffer, size) : IF_NULL_HANDLE;
}

int32_t IF_LoadLine(IF_HANDLE handle, uint8_t* line) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->LoadLine(line) : IF_NULL_HANDLE;
}

int32_t IF_GetPalette(IF_HANDLE handle, void* palette) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->GetPalette(palette) : IF_NULL_HANDLE;
}

int32_t IF_SaveHeader(IF_HANDLE handle, const IF_PageInfo* info, int32_t, int32_t) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->SaveHeader(info) : IF_NULL_HANDLE;
}

int32_t IF_Save(IF_HANDLE handle, const IF_PageInfo* info, const uint8_t* pixels, int32_t, int32_t) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->Save(info, pixels) : IF_NULL_HANDLE;
}

int32_t IF_SaveLine(IF_HANDLE handle, const uint8_t* line) {
  CWMPhotoAPI* object = objectOf(handle);
  return object ? object->SaveLine(line) : IF_NULL_HANDLE;
}

}  // extern "C"
