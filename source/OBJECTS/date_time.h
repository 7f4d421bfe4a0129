// The engine's date and time value with its zone, and its conversions between
// the system time forms, the 7-byte FileDate, the 8-byte date record, FAT
// timestamps and the packed 32-bit date key of record files.
//
//   date record (8 bytes, UTC)       FAT timestamp (u32, local)
//     0 u16 year                       bits 31-25 year - 1980 (0 before 1980)
//     2 u8 month  3 u8 day             bits 24-21 month, 20-16 day
//     4 u8 hour   5 u8 minute          bits 15-11 hour, 10-5 minute
//     6 u8 second 7 u8 0               bits  4-0  second / 2
//
//   packed key (u32): y = year - 1980 held to 0..100,
//     ((((y * 13 + month) * 32 + day) * 25 + hour) * 60 + minute) * 60 + second
//   Keys sort like the dates they encode.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/win_time.h"

struct FileDate;
class XString;
class DString;

class DateTime {
 public:
  // Bytes a caller's buffer needs for dateText, shortDateText and timeText.
  static constexpr int kTextSize = 24;

  DateTime() { clear(); }
  explicit DateTime(const char* text) {  // cleared, then parse
    clear();
    parse(text);
  }

  // Date, time and flag 0, ampm '?', the process's zone and daylight figures.
  void clear();
  void assign(const DateTime& other) { *this = other; }

  // The current local time (weekday included); the zone fields stay.
  void setNow();
  // The local time of t (seconds since 1970); a time the C library cannot
  // convert clears the value.
  void setFromTimeT(int64_t t);

  // UTC values (zone 0, daylight 0).
  void setFromSystemTime(const lx::SystemTime& st);
  void setFromFileTime(uint64_t fileTime);  // an unconvertible time clears the date
  void setFromFileDate(const FileDate& fd);
  void setFromDateRecord(const uint8_t record[8]);

  // Fields as they stand; weekday and milliseconds 0.
  void toSystemTime(lx::SystemTime* st) const;
  // Through a UTC copy; 0 for an empty value or one the system cannot convert.
  uint64_t toFileTime() const;
  // Through a UTC copy in 24-hour form; the record is zeroed first.
  void toFileDate(FileDate* fd) const;
  void toDateRecord(uint8_t record[8]) const;

  uint32_t toDosDateTime() const;
  void setFromDosDateTime(uint32_t dos);  // seconds come back even
  uint32_t toPackedKey() const;
  void setFromPackedKey(uint32_t key);

  // Year to second; weekday, ampm and zone are ignored.
  bool equals(const DateTime& other) const { return compare(other) == 0; }
  // The first non-zero difference of year, month, day, hour, minute, second.
  int compare(const DateTime& other) const;
  bool isAfter(const DateTime& other) const { return compare(other) > 0; }
  bool isEmpty() const;

  // Moves the time by (zone + daylight - newZone - newDaylight) minutes and
  // stores the new figures; (0, 0) gives UTC. An empty value or one outside
  // the system's range keeps its fields and takes the new figures only.
  void convertZone(int newZone, int newDaylight);
  // The same move done with addSeconds.
  void convertZoneBySeconds(int newZone, int newDaylight);
  // Adds n seconds (n may be negative), rolling the date over the Gregorian
  // calendar; years up to 99 count as 1900 + year.
  void addSeconds(int32_t n);
  // Hours 12-23 get 'p' (above 12 lose 12), others 'a', hour 0 becomes 12. A
  // value already in 12-hour form is left alone.
  void to12Hour();

  // "%2.2d/%2.2d/%4.4d" month, day, year; "%2.2d/%2.2d/%2.2d" with year mod
  // 100; "%2.2d:%2.2d:%2.2d". REQUIRES a buffer of kTextSize bytes.
  char* dateText(char* buffer) const;
  char* shortDateText(char* buffer) const;
  char* timeText(char* buffer) const;

  // Turns the value itself into 12-hour form, then copies the pattern into
  // the buffer (clipped to size) with A/a ampm, D/d day, H/h hour, M/m
  // minute, S/s second, o month ("%2.2d" each), O month name, W/w weekday
  // name, Y year, y year mod 100; other characters are copied.
  char* format(char* buffer, int size, const char* pattern);

  // Reads the engine's fixed text form: a time hh:mm:ss and a date m/d/y (or
  // m-d-y) in either order; what is missing stays. Years: below 1900 get 1900
  // added, then below 1980 another 100 (0-79 -> 2000-2079).
  void parse(const char* text);

  // The process-wide zone figures, read once on first use.
  static int zoneMinutes();
  static int daylightAdjustment();
  // Reads the zone figures from the system again (after a change of TZ).
  static void reloadTimeZone();

  int16_t year;     // full year
  uint8_t month;    // 1-12, 0 unset
  uint8_t day;      // 1-31
  uint8_t weekday;  // 0 Sunday ... 6 Saturday
  uint8_t hour;     // 0-23; 1-12 after to12Hour
  uint8_t minute;
  uint8_t second;
  uint8_t flag;      // always 0
  char ampm;         // '?' 24-hour; 'a' or 'p' after to12Hour
  int16_t zone;      // minutes to add to reach UTC
  int16_t daylight;  // further minutes to add while daylight time is in effect

 private:
  void set24Hour();  // undoes to12Hour
};

// The engine's fixed text form of a date: date text, a blank, time text
// ("12/31/1997 09:20:15").
void appendDateTime(XString& s, const DateTime& dt);
void appendDateTime(DString& s, const DateTime& dt);
void writeDateTime(std::ostream& out, const DateTime& dt);
// Reads two blank-separated words and parses each into dt.
void readDateTime(std::istream& in, DateTime& dt);
