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

#include <cstdint>

#pragma pack(push, 1)
struct FileDate {
  uint16_t year;    // full year, 0 when no date
  uint8_t month;    // 1-12
  uint8_t day;      // 1-31
  uint8_t hour;     // 0-23
  uint8_t minute;   // 0-59
  uint8_t second;   // 0-59

  FileDate() { clear(); }
  void clear();                        // all 7 bytes 0
  void copy(const FileDate& other);    // all 7 bytes
};
#pragma pack(pop)

static_assert(sizeof(FileDate) == 7, "FileDate is a 7-byte public record");
