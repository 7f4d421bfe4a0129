// The system time forms the engine was written against: the broken-down
// system time record, the 64-bit file time (100 ns ticks since 1 January
// 1601, UTC) and the process's time-zone figures taken from the C library's
// zone (TZ).
#pragma once

#include <cstdint>

namespace lx {

// A broken-down time in the layout of the Windows record.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;      // 1-12
  uint16_t dayOfWeek = 0;  // 0 Sunday ... 6 Saturday
  uint16_t day = 0;        // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

constexpr uint64_t kFileTimeTicksPerSecond = 10000000;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600;

// Days since 1 January 1970 of a Gregorian date (proleptic; any year).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
// The reverse; weekday 0 Sunday.
void civilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day, unsigned* weekday);

// False (nothing stored) for a field out of range or a year outside 1601-30827.
bool systemTimeToFileTime(const SystemTime& st, uint64_t* ft);
// False for a file time at or above 2^63.
bool fileTimeToSystemTime(uint64_t ft, SystemTime* st);

uint64_t fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
int64_t unixFromFileTime(uint64_t ft);  // whole seconds, rounded down

// The process's zone in the Windows sense: minutes to add to local standard
// time to reach UTC (west positive), and the further minutes to add while
// daylight time is in effect now (0 when it is not).
struct TimeZoneFigures {
  int32_t zoneMinutes = 0;
  int32_t daylightMinutes = 0;
};
// Reads TZ afresh (tzset) and looks at the present moment.
TimeZoneFigures currentTimeZone();

// Milliseconds of a clock that never goes back, counted from the first call
// in the process.
int64_t monotonicMilliseconds();

// Tests replace the clock to show long elapsed times. Returns the previous
// clock; null restores the real one.
using MonotonicClock = int64_t (*)();
MonotonicClock setMonotonicClock(MonotonicClock clock);

}  // namespace lx
