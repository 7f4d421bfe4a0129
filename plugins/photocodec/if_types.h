// What the host's imaging layer hands to an image filter and gets back: the
// page description record and the result codes of every IF_ call.
#pragma once

#include <stdint.h>

// A page as the filter hands it out or takes it in. Little-endian, packed:
//
//   offset  size  field
//        0     4  width         pixels
//        4     4  height        pixels
//        8     4  xResolution   dots per inch, truncated
//       12     4  yResolution   dots per inch, truncated
//       16     4  bytesPerLine  bytes of one line as the filter moves it
//       20     4  reserved      0 when read; any other value cannot be saved
//       24     2  bitsPerPixel
#pragma pack(push, 1)
typedef struct IF_PageInfo {
  int32_t width;
  int32_t height;
  int32_t xResolution;
  int32_t yResolution;
  int32_t bytesPerLine;
  int32_t reserved;
  uint16_t bitsPerPixel;
} IF_PageInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(IF_PageInfo) == 26, "IF_PageInfo is the host's 26-byte record");
#endif

// Result codes of the IF_ calls.
enum {
  IF_OK = 0,
  IF_ERROR = -1,          // codec failure, bad argument, refused page
  IF_NULL_HANDLE = -3,    // null handle, or one this filter does not hold open
  IF_CANNOT_OPEN = -4,    // the file cannot be opened
  IF_LINE_PAST_END = -8,  // a line after the last one
  IF_NO_PALETTE = -9,
  IF_FILE_IO = -102  // a short or failed file transfer
};

// What IF_GetModuleCapabilities reports.
enum { IF_CAPABILITIES = 0x1001F };
