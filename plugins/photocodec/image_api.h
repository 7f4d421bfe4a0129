// The interface every image filter object offers the IF_ exports. The slot
// order is the one the host's filters share; CWMPhotoAPI fills every slot.
#pragma once

#include <cstdint>

#include "plugins/photocodec/if_types.h"

class CImageAPI {
 public:
  CImageAPI() = default;
  CImageAPI(const CImageAPI&) = delete;
  CImageAPI& operator=(const CImageAPI&) = delete;
  virtual ~CImageAPI() = default;  // frees only the object

  // Copies the file type's name with its terminator into buffer.
  virtual int32_t GetFileTypeDesc(char* buffer) = 0;
  // Opens path for reading.
  virtual int32_t SetFile(const char* path) = 0;
  virtual int32_t CloseFile() = 0;
  virtual int32_t GetPageCount(int32_t* count) = 0;
  virtual int32_t GetPageInfo(int32_t page, IF_PageInfo* info) = 0;
  // Decodes a whole page; *buffer stays owned by the object.
  virtual int32_t LoadPage(int32_t page, IF_PageInfo* info, uint8_t** buffer, int32_t* size) = 0;
  virtual int32_t LoadHeader(int32_t page, IF_PageInfo* info) = 0;
  // Copies the next line, counting from the top, into line.
  virtual int32_t LoadLine(uint8_t* line) = 0;
  virtual int32_t GetPalette(void* palette) = 0;
  // Creates path for writing.
  virtual int32_t StartSave(const char* path) = 0;
  virtual int32_t CloseSave() = 0;
  // Writes a whole page whose first row is the bottom one.
  virtual int32_t Save(const IF_PageInfo* info, const uint8_t* pixels) = 0;
  virtual int32_t SaveHeader(const IF_PageInfo* info) = 0;
  // Takes the next line, the first being the bottom one.
  virtual int32_t SaveLine(const uint8_t* line) = 0;
};
