/*
 * Converts between calendar dates, broken-down system times, 64-bit file times and Unix seconds,
 * and reads the time zone and a monotonic clock. The two day-number functions carry the calendar
 * work; the file time conversions add the time of day and shift between the 1601 and 1970 epochs.
 * The only state kept here is the replaceable clock and the start of the real one.
 */
#include "platform/win_time.h"

#include <time.h>

#include <atomic>
#include <chrono>

namespace lx {

// Civil-from-days and days-from-civil after the well-known era algorithm.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. January and February therefore
  // belong to the year before.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down: year -1
  // falls in era -1 with yoe 399, not in era 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0 and February as 11. For 29 February 2000 doy is 337 + 28 = 365.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t* year, unsigned* month, unsigned* day, unsigned* weekday) {
  // Must be taken before z is shifted below. Day -5 gives -1, which becomes 6, a Saturday.
  int64_t w = (z + 4) % 7;  // 1 January 1970 was a Thursday
  if (w < 0) w += 7;
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing. On the last day of an era, 146096, this gives 145999
  // / 365 = 399; without the last term it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  if (year) *year = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  if (month) *month = m;
  if (day) *day = d;
  if (weekday) *weekday = static_cast<unsigned>(w);
}

namespace {
bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
unsigned daysInMonth(int64_t y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}
}  // namespace

bool systemTimeToFileTime(const SystemTime& st, uint64_t* ft) {
  // The month is tested before daysInMonth uses it as a table index, so keep this order. dayOfWeek
  // is neither checked nor used.
  if (st.year < 1601 || st.year > 30827 || st.month < 1 || st.month > 12 || st.day < 1 ||
      st.day > daysInMonth(st.year, st.month) || st.hour > 23 || st.minute > 59 || st.second > 59 ||
      st.milliseconds > 999)
    return false;
  int64_t secs = (daysFromCivil(st.year, st.month, st.day) * 86400 + st.hour * 3600 + st.minute * 60 + st.second) +
                 kFileTimeUnixEpochSeconds;
  *ft = static_cast<uint64_t>(secs) * kFileTimeTicksPerSecond + static_cast<uint64_t>(st.milliseconds) * 10000;
  return true;
}

bool fileTimeToSystemTime(uint64_t ft, SystemTime* st) {
  if (ft >> 63) return false;
  int64_t secs = static_cast<int64_t>(ft / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
  // Rounds down for times before 1970: second -1 gives day -1 and a rest of 86399, which is
  // 23:59:59.
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rest = secs - days * 86400;
  int64_t y;
  unsigned m, d, w;
  civilFromDays(days, &y, &m, &d, &w);
  st->year = static_cast<uint16_t>(y);
  st->month = static_cast<uint16_t>(m);
  st->day = static_cast<uint16_t>(d);
  st->dayOfWeek = static_cast<uint16_t>(w);
  st->hour = static_cast<uint16_t>(rest / 3600);
  st->minute = static_cast<uint16_t>(rest / 60 % 60);
  st->second = static_cast<uint16_t>(rest % 60);
  st->milliseconds = static_cast<uint16_t>(ft % kFileTimeTicksPerSecond / 10000);
  return true;
}

uint64_t fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  int64_t s = seconds + kFileTimeUnixEpochSeconds;
  // Times before 1601 have no file time and become 0.
  if (s < 0) return 0;
  return static_cast<uint64_t>(s) * kFileTimeTicksPerSecond + nanoseconds / 100;
}

int64_t unixFromFileTime(uint64_t ft) {
  return static_cast<int64_t>(ft / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
}

TimeZoneFigures currentTimeZone() {
  tzset();
  TimeZoneFigures z;
  time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return z;
  // The standard offset: `timezone` after tzset holds seconds west of UTC.
  z.zoneMinutes = static_cast<int32_t>(timezone / 60);
  // tm_gmtoff counts east and timezone west, hence the sign. For XST5XDT in summer: (14400 -
  // 18000) / 60 = -60.
  if (local.tm_isdst > 0) z.daylightMinutes = static_cast<int32_t>((-local.tm_gmtoff - timezone) / 60);
  return z;
}

namespace {
// Null means the real clock is in use.
std::atomic<MonotonicClock> gClock{nullptr};
}

MonotonicClock setMonotonicClock(MonotonicClock clock) { return gClock.exchange(clock); }

int64_t monotonicMilliseconds() {
  if (MonotonicClock c = gClock.load()) return c();
  // Set on the first call that reaches the real clock; calls answered by a replacement do not
  // start it.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace lx
