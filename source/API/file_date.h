// FileDate: the engine's packed 7-byte date and time, always universal time.
// It crosses the public interface and is stored inside other records, so its
// layout is fixed:
//
//   offset 0  u16 year
//          2  u8  month (1-12)
//          3  u8  day
//          4  u8  hour
//          5  u8  minute
//          6  u8  second
//
// A zeroed record means "no date".
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

typedef struct FileDate FileDate;

#pragma pack(push, 1)
struct FileDate {
  uint16_t year;   // full year, 0 when no date
  uint8_t month;   // 1-12
  uint8_t day;     // 1-31
  uint8_t hour;    // 0-23
  uint8_t minute;  // 0-59
  uint8_t second;  // 0-59

#ifdef __cplusplus
  FileDate() { clear(); }
  void clear() { memset(static_cast<void*>(this), 0, sizeof(*this)); }  // all 7 bytes 0
  void copy(const FileDate& other) {                                    // all 7 bytes
    if (&other != this) memcpy(static_cast<void*>(this), &other, sizeof(*this));
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(FileDate) == 7, "FileDate is a 7-byte public record");
