/*
 * Converts a date with time between its fields and system times, file times, packed integers, byte
 * records and text. The fields carry their own zone and daylight offsets in minutes; adding both
 * to the local time gives UTC. Writers of file dates, file times and records shift a copy to UTC,
 * and the matching readers set both offsets to 0. clear fills in the process's offsets, which are
 * looked up on first use and then shared. Hours may be in 12-hour form, marked by ampm, and have
 * to return to 24-hour form before a conversion or comparison.
 */
#include "OBJECTS/date_time.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>

#include "API/file_date.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

struct ZoneData {
  std::once_flag once;
  int zone = 0;
  int daylight = 0;
};
ZoneData& zoneData() {
  static ZoneData z;
  return z;
}
void loadZone(ZoneData& z) {
  lx::TimeZoneFigures f = lx::currentTimeZone();
  z.zone = f.zoneMinutes;
  z.daylight = f.daylightMinutes;
}
ZoneData& readyZone() {
  ZoneData& z = zoneData();
  std::call_once(z.once, [&z] { loadZone(z); });
  return z;
}

const char* const kMonths[13] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int number(const char* token) { return token ? static_cast<int>(std::strtol(token, nullptr, 10)) : 0; }

// Reads up to three numbers of text from the digits just before at: split at
// any of delims, the third at any of lastDelims. Returns how many were read.
int readThreeNumbers(const char* text, const char* at, const char* delims, const char* lastDelims, int32_t out[3]) {
  while (at > text && at[-1] >= '0' && at[-1] <= '9') --at;
  // A copy, since strtok_r writes into its text; what lies past 80 characters is dropped.
  char buf[81];
  std::snprintf(buf, sizeof buf, "%s", at);
  char* save = nullptr;
  char* token[3];
  // From "12:34 5/6/2024" with the colon found, the tokens are "12" and "34 5/6/2024"; strtol
  // stops at the space and gives 34, and no third number remains. From "12:34:56 x" the wider last
  // set ends the third token at the space.
  token[0] = strtok_r(buf, delims, &save);
  token[1] = token[0] ? strtok_r(nullptr, delims, &save) : nullptr;
  token[2] = token[1] ? strtok_r(nullptr, lastDelims, &save) : nullptr;
  int n = 0;
  while (n < 3 && token[n]) {
    out[n] = number(token[n]);
    ++n;
  }
  return n;
}

// v as "%N.Nd" writes it with N = digits; the end of the text.
char* writePadded(char* out, int32_t v, int digits) {
  // Subtracting in unsigned gives the magnitude even of the lowest int32_t, which cannot be
  // negated as a signed value.
  return writeDecimal(out, v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v), v < 0, digits);
}

// "%2.2d<sep>%2.2d<sep>%N.Nd" of a, b and c with N = lastDigits, without
// the formatting machinery: dates and times are written for every listed
// file and every document record.
void writeThree(char* out, int32_t a, int32_t b, int32_t c, char sep, int lastDigits) {
  out = writePadded(out, a, 2);
  *out++ = sep;
  out = writePadded(out, b, 2);
  *out++ = sep;
  out = writePadded(out, c, lastDigits);
  *out = 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The two digits at p as a number.
int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// "mm/dd/yyyy hh:mm:ss" (the form appendDateTime writes) at text, not
// followed by another digit: the fields parse would read from it.
bool readStampForm(const char* t, int32_t date[3], int32_t time[3]) {
  static const char kForm[] = "99/99/9999 99:99:99";
  // The first mismatch ends the loop, so a shorter text is not read beyond its terminating null,
  // and t[19] is touched only after 19 characters have matched.
  for (int i = 0; i < 19; ++i)
    if (kForm[i] == '9' ? !isDigit(t[i]) : t[i] != kForm[i]) return false;
  if (isDigit(t[19])) return false;
  date[0] = twoDigits(t);
  date[1] = twoDigits(t + 3);
  date[2] = twoDigits(t + 6) * 100 + twoDigits(t + 8);
  time[0] = twoDigits(t + 11);
  time[1] = twoDigits(t + 14);
  time[2] = twoDigits(t + 17);
  return true;
}

// "mm/dd/yyyy hh:mm" and nothing after it (the unzip module's item dates):
// the fields parse would read from it, the second left as it is.
bool readMinuteForm(const char* t, int32_t date[3], int32_t time[3]) {
  static const char kForm[] = "99/99/9999 99:99";
  for (int i = 0; i < 16; ++i)
    if (kForm[i] == '9' ? !isDigit(t[i]) : t[i] != kForm[i]) return false;
  // Text with anything more after the minute is left to the general reading in parse.
  if (t[16] != 0) return false;
  date[0] = twoDigits(t);
  date[1] = twoDigits(t + 3);
  date[2] = twoDigits(t + 6) * 100 + twoDigits(t + 8);
  time[0] = twoDigits(t + 11);
  time[1] = twoDigits(t + 14);
  return true;
}

// The calendar fields of a system time, zone fields untouched.
void takeCalendar(DateTime& dt, const lx::SystemTime& st) {
  dt.year = static_cast<int16_t>(st.year);
  dt.month = static_cast<uint8_t>(st.month);
  dt.day = static_cast<uint8_t>(st.day);
  dt.weekday = static_cast<uint8_t>(st.dayOfWeek);
  dt.hour = static_cast<uint8_t>(st.hour);
  dt.minute = static_cast<uint8_t>(st.minute);
  dt.second = static_cast<uint8_t>(st.second);
}

}  // namespace

int DateTime::zoneMinutes() { return readyZone().zone; }
int DateTime::daylightAdjustment() { return readyZone().daylight; }
// readyZone spends the once_flag first, so no later lookup repeats the load; when nothing was
// loaded before, this call loads twice.
void DateTime::reloadTimeZone() { loadZone(readyZone()); }

void DateTime::clear() {
  year = 0;
  month = day = weekday = hour = minute = second = flag = 0;
  ampm = '?';
  ZoneData& z = readyZone();
  zone = static_cast<int16_t>(z.zone);
  daylight = static_cast<int16_t>(z.daylight);
}

void DateTime::setNow() { setFromTimeT(static_cast<int64_t>(time(nullptr))); }

void DateTime::setFromTimeT(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm local;
  // A year past 32767 does not fit the field and is treated like a failed conversion.
  if (!localtime_r(&tt, &local) || local.tm_year + 1900 > INT16_MAX) {
    clear();
    return;
  }
  year = static_cast<int16_t>(local.tm_year + 1900);
  month = static_cast<uint8_t>(local.tm_mon + 1);
  day = static_cast<uint8_t>(local.tm_mday);
  weekday = static_cast<uint8_t>(local.tm_wday);
  hour = static_cast<uint8_t>(local.tm_hour);
  minute = static_cast<uint8_t>(local.tm_min);
  // A leap second, 60, is stored as 59.
  second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  ampm = '?';
}

void DateTime::setFromSystemTime(const lx::SystemTime& st) {
  clear();
  takeCalendar(*this, st);
  // clear has put in the local offsets, but the fields hold UTC.
  zone = 0;
  daylight = 0;
}

void DateTime::setFromFileTime(uint64_t fileTime) {
  lx::SystemTime st;
  if (!lx::fileTimeToSystemTime(fileTime, &st)) st = lx::SystemTime();
  setFromSystemTime(st);
}

void DateTime::setFromDateRecord(const uint8_t r[8]) {
  // Every field is set: the time is UTC, so no zone is looked up (a record
  // is read for every document a search finds).
  year = static_cast<int16_t>(lx::getU16(r));
  month = r[2];
  day = r[3];
  weekday = 0;
  hour = r[4];
  minute = r[5];
  second = r[6];
  flag = 0;
  ampm = '?';
  zone = 0;
  daylight = 0;
}

void DateTime::setFromFileDate(const FileDate& fd) {
  clear();
  year = static_cast<int16_t>(fd.year);
  month = fd.month;
  day = fd.day;
  hour = fd.hour;
  minute = fd.minute;
  second = fd.second;
  zone = 0;
  daylight = 0;
}

void DateTime::toFileDate(FileDate* fd) const {
  fd->clear();
  DateTime utc = *this;
  // The order matters: convertZone takes hour as it stands, so 3 with ampm 'p' has to become 15
  // before the shift.
  utc.set24Hour();
  utc.convertZone(0, 0);
  fd->year = static_cast<uint16_t>(utc.year);
  fd->month = utc.month;
  fd->day = utc.day;
  fd->hour = utc.hour;
  fd->minute = utc.minute;
  fd->second = utc.second;
}

void DateTime::toSystemTime(lx::SystemTime* st) const {
  *st = lx::SystemTime();
  st->year = static_cast<uint16_t>(year);
  st->month = month;
  st->day = day;
  st->hour = hour;
  st->minute = minute;
  st->second = second;
}

uint64_t DateTime::toFileTime() const {
  if (isEmpty()) return 0;
  DateTime utc = *this;
  if (utc.zone || utc.daylight) utc.convertZone(0, 0);
  lx::SystemTime st;
  utc.toSystemTime(&st);
  uint64_t ft = 0;
  // 0 stands for a date that cannot be converted as well as for an empty one.
  return lx::systemTimeToFileTime(st, &ft) ? ft : 0;
}

void DateTime::toDateRecord(uint8_t r[8]) const {
  DateTime utc = *this;
  utc.set24Hour();
  utc.convertZone(0, 0);
  lx::putU16(r, static_cast<uint16_t>(utc.year));
  r[2] = utc.month;
  r[3] = utc.day;
  r[4] = utc.hour;
  r[5] = utc.minute;
  r[6] = utc.second;
  r[7] = 0;
}

uint32_t DateTime::toDosDateTime() const {
  uint32_t date = 0;
  // The year is counted from 1980; an earlier one leaves the date half 0, which setFromDosDateTime
  // reads as no date.
  if (year >= 1980)
    date = ((static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(month) << 5) | day) & 0xFFFF;
  // Seconds are halved to fit five bits, so 10:20:31 gives 20480 + 640 + 15 = 21135 and comes back
  // as 10:20:30.
  uint32_t t = (static_cast<uint32_t>(hour) << 11) | (static_cast<uint32_t>(minute) << 5) | (second / 2u);
  return (date << 16) | (t & 0xFFFF);
}

void DateTime::setFromDosDateTime(uint32_t dos) {
  clear();
  uint32_t date = dos >> 16, t = dos & 0xFFFF;
  if (date) {
    year = static_cast<int16_t>(1980 + (date >> 9));
    month = static_cast<uint8_t>((date >> 5) & 15);
    day = static_cast<uint8_t>(date & 31);
  }
  hour = static_cast<uint8_t>(t >> 11);
  minute = static_cast<uint8_t>((t >> 5) & 63);
  second = static_cast<uint8_t>((t & 31) * 2);
  flag = 0;
}

uint32_t DateTime::toPackedKey() const {
  int y = year - 1980;
  if (y < 0) y = 0;
  if (y > 100) y = 100;
  // A mixed-radix number with factors 13, 32, 25, 60 and 60, each larger than the highest value of
  // its field, so keys sort as the dates do. With the year held between 1980 and 2080 the largest
  // key is 3781439999, which fits 32 bits.
  return ((((static_cast<uint32_t>(y) * 13 + month) * 32 + day) * 25 + hour) * 60 + minute) * 60 + second;
}

void DateTime::setFromPackedKey(uint32_t key) {
  clear();
  second = static_cast<uint8_t>(key % 60);
  minute = static_cast<uint8_t>(key / 60 % 60);
  hour = static_cast<uint8_t>(key / 3600 % 25);
  // The divisors are products of the lower factors: 3600 * 25 = 90000, times 32 is 2880000, times
  // 13 is 37440000.
  day = static_cast<uint8_t>(key / 90000 % 32);
  month = static_cast<uint8_t>(key / 2880000 % 13);
  year = static_cast<int16_t>(key / 37440000 + 1980);
}

// Offsets and ampm are left out, so both dates need the same zone and the 24-hour form for the
// sign to mean earlier or later.
int DateTime::compare(const DateTime& o) const {
  int d = year - o.year;
  if (!d) d = month - o.month;
  if (!d) d = day - o.day;
  if (!d) d = hour - o.hour;
  if (!d) d = minute - o.minute;
  if (!d) d = second - o.second;
  return d;
}

bool DateTime::isEmpty() const {
  return year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0;
}

void DateTime::convertZone(int newZone, int newDaylight) {
  // With zone 300 and daylight -60, going to 0 and 0 gives 240 minutes, so 10:00 becomes 14:00.
  const int64_t minutes = static_cast<int64_t>(zone) + daylight - newZone - newDaylight;
  // Set before the exits below, so an empty date also takes the new offsets while its fields stay
  // 0.
  zone = static_cast<int16_t>(newZone);
  daylight = static_cast<int16_t>(newDaylight);
  if (minutes == 0 || isEmpty()) return;
  lx::SystemTime st;
  toSystemTime(&st);
  uint64_t ft;
  if (!lx::systemTimeToFileTime(st, &ft)) return;
  const int64_t ticks = minutes * 60 * static_cast<int64_t>(lx::kFileTimeTicksPerSecond);
  // A negative shift is added as uint64_t, which subtracts modulo 2^64; one reaching back past the
  // start of file time would wrap to a huge value.
  if (ticks < 0 && static_cast<uint64_t>(-ticks) > ft) return;
  if (!lx::fileTimeToSystemTime(ft + static_cast<uint64_t>(ticks), &st)) return;
  takeCalendar(*this, st);
}

void DateTime::convertZoneBySeconds(int newZone, int newDaylight) {
  const int32_t minutes = zone + daylight - newZone - newDaylight;
  zone = static_cast<int16_t>(newZone);
  daylight = static_cast<int16_t>(newDaylight);
  if (minutes) addSeconds(minutes * 60);
}

void DateTime::addSeconds(int32_t n) {
  int64_t t = static_cast<int64_t>(hour) * 3600 + minute * 60 + second + n;
  int64_t days = 0;
  // Whole days first, so that large n does not loop.
  if (t < 0 || t >= 86400) {
    int64_t q = t / 86400;
    // Division rounds towards zero, so a negative remainder needs one day less. One second taken
    // from 00:00:00 gives t = -1; q goes from 0 to -1 and t becomes 86399, which is 23:59:59 on
    // the day before.
    if (t < 0 && t % 86400) --q;
    days = q;
    t -= q * 86400;
  }
  second = static_cast<uint8_t>(t % 60);
  minute = static_cast<uint8_t>(t / 60 % 60);
  hour = static_cast<uint8_t>(t / 3600);
  if (!days) return;
  // Years up to 99 count from 1900 here, and a month or day of 0 is taken as 1 so that a day
  // number exists.
  int64_t y = year <= 99 ? 1900 + year : year;
  int64_t dayNumber = lx::daysFromCivil(y, month ? month : 1, day ? day : 1) + days;
  unsigned m, d, w;
  lx::civilFromDays(dayNumber, &y, &m, &d, &w);
  year = static_cast<int16_t>(y);
  month = static_cast<uint8_t>(m);
  day = static_cast<uint8_t>(d);
  weekday = static_cast<uint8_t>(w);
}

void DateTime::to12Hour() {
  // Converting twice would go wrong: 3 with 'p' would be taken for an early hour and marked 'a'.
  if (ampm == 'a' || ampm == 'p') return;
  // 15 becomes 3 with 'p', 12 stays 12 with 'p', and 0 becomes 12 with 'a'.
  if (hour >= 12 && hour <= 23) {
    ampm = 'p';
    if (hour > 12) hour = static_cast<uint8_t>(hour - 12);
  } else {
    ampm = 'a';
    if (hour == 0) hour = 12;
  }
}

void DateTime::set24Hour() {
  if (ampm == 'a' && hour == 12)
    hour = 0;
  else if (ampm == 'p' && hour != 12)
    hour = static_cast<uint8_t>(hour + 12);
  ampm = '?';
}

char* DateTime::dateText(char* b) const {
  writeThree(b, month, day, year, '/', 4);
  return b;
}

char* DateTime::shortDateText(char* b) const {
  writeThree(b, month, day, year % 100, '/', 2);
  return b;
}

char* DateTime::timeText(char* b) const {
  writeThree(b, hour, minute, second, ':', 2);
  return b;
}

char* DateTime::format(char* buffer, int size, const char* pattern) {
  if (!buffer || size <= 0) return buffer;
  // This changes the object, which stays in 12-hour form until set24Hour is called. A time of
  // 15:04 with the pattern "h:m a" gives "03:04 p".
  to12Hour();
  std::string out;
  char num[16];
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    int value = -1;
    switch (*p) {
      case 'A':
      case 'a': out += ampm; break;
      case 'D':
      case 'd': value = day; break;
      case 'H':
      case 'h': value = hour; break;
      case 'M':
      case 'm': value = minute; break;
      case 'S':
      case 's': value = second; break;
      case 'o': value = month; break;
      case 'O': out += kMonths[month <= 12 ? month : 0]; break;
      case 'W':
      case 'w': out += kDays[weekday % 7]; break;
      case 'Y':
        std::snprintf(num, sizeof num, "%4.4d", year);
        out += num;
        break;
      case 'y':
        std::snprintf(num, sizeof num, "%2.2d", year % 100);
        out += num;
        break;
      default: out += *p; break;
    }
    if (value >= 0) {
      std::snprintf(num, sizeof num, "%2.2d", value);
      out += num;
    }
  }
  // Cut to leave room for the null: a size of 5 keeps "03:0" of "03:04 p".
  size_t n = out.size() < static_cast<size_t>(size) ? out.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, out.data(), n);
  buffer[n] = 0;
  return buffer;
}

// Fields the text does not give keep their values, which lets readDateTime pass the date and the
// time in separate calls.
void DateTime::parse(const char* text) {
  if (!text) return;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  int32_t part[3];
  int32_t clock[3];
  // The engine's own form and the unzip module's, read as below.
  const bool stamp = readStampForm(text, part, clock);
  if (stamp || readMinuteForm(text, part, clock)) {
    hour = static_cast<uint8_t>(clock[0]);
    minute = static_cast<uint8_t>(clock[1]);
    if (stamp) second = static_cast<uint8_t>(clock[2]);
    month = static_cast<uint8_t>(part[0]);
    day = static_cast<uint8_t>(part[1]);
    year = static_cast<int16_t>(part[2]);
    // 95 becomes 1995; 24 becomes 1924 and then 2024.
    if (year < 1900) year = static_cast<int16_t>(year + 1900);
    if (year < 1980) year = static_cast<int16_t>(year + 100);
    return;
  }

  // This search and the one for the date both start at the beginning of the text, so time and date
  // may come in either order.
  if (const char* colon = std::strchr(text, ':')) {
    int n = readThreeNumbers(text, colon, ":", ": ", part);
    if (n > 0) hour = static_cast<uint8_t>(part[0]);
    if (n > 1) minute = static_cast<uint8_t>(part[1]);
    if (n > 2) second = static_cast<uint8_t>(part[2]);
  }

  const char* sep = std::strchr(text, '/');
  if (!sep) sep = std::strchr(text, '-');
  if (!sep) return;
  int n = readThreeNumbers(text, sep, "/-", "/- ", part);
  if (n > 0) month = static_cast<uint8_t>(part[0]);
  if (n > 1) day = static_cast<uint8_t>(part[1]);
  if (n > 2) year = static_cast<int16_t>(part[2]);
  // Also applied when the text gave no year: "3/14" read into a cleared date ends with year 2000.
  if (year < 1900) year = static_cast<int16_t>(year + 1900);
  if (year < 1980) year = static_cast<int16_t>(year + 100);
}

void appendDateTime(XString& s, const DateTime& dt) {
  // Separate buffers, since both texts may be built before either is appended.
  char d[DateTime::kTextSize], t[DateTime::kTextSize];
  s.appendText(dt.dateText(d)).appendChar(' ').appendText(dt.timeText(t));
}

void appendDateTime(DString& s, const DateTime& dt) {
  char d[DateTime::kTextSize], t[DateTime::kTextSize];
  s.appendText(dt.dateText(d)).appendChar(' ').appendText(dt.timeText(t));
}

void writeDateTime(std::ostream& out, const DateTime& dt) {
  char d[DateTime::kTextSize], t[DateTime::kTextSize];
  out << dt.dateText(d) << ' ' << dt.timeText(t);
}

void readDateTime(std::istream& in, DateTime& dt) {
  std::string a, b;
  in >> a >> b;
  // A word that could not be read is empty, and parse then changes nothing.
  dt.parse(a.c_str());
  dt.parse(b.c_str());
}
