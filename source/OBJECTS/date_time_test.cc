/*
 * Parses literal texts into DateTime values, converts or shifts them, and compares the fixed text
 * form, single fields or encoded bytes with known results. Where the process's zone figures matter
 * a PinnedZone sets them first; elsewhere the tests write zone and daylight into the value, so the
 * expected UTC does not depend on the machine. Parsing moves years below 1980 up, so tests that
 * need an earlier year assign the field afterwards.
 */
#include "OBJECTS/date_time.h"

#include <cstdio>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "API/file_date.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/xstring.h"
#include "support/pinned_zone.h"

namespace {

using lxtest::PinnedZone;

// Goes through writeDateTime, so each comparison made with this helper checks that writer along
// with the value.
std::string text(const DateTime& dt) {
  std::ostringstream s;
  writeDateTime(s, dt);
  return s.str();
}

TEST(DateTime, ClearedValuesCarryTheProcessZone) {
  PinnedZone z("EST5EDT,M3.2.0,M11.1.0");
  DateTime dt;
  EXPECT_TRUE(dt.isEmpty());
  EXPECT_EQ(dt.ampm, '?');
  EXPECT_EQ(dt.zone, 300);
  // Either figure is right: the pinned rule has daylight time from March to November, so the
  // result depends on the day the test runs.
  EXPECT_TRUE(dt.daylight == 0 || dt.daylight == -60);
  EXPECT_EQ(dt.daylight, DateTime::daylightAdjustment());

  PinnedZone utc("UTC0");
  DateTime u;
  EXPECT_EQ(u.zone, 0);
  EXPECT_EQ(u.daylight, 0);
}

// Both conversion routes must agree on every row. The minutes added are zone + daylight: 300 - 60
// = 240 takes 09:20 to 13:20, and -600 - 60 = -660 takes it back eleven hours to 22:20 of the day
// before.
TEST(DateTime, ZoneShiftsToUtc) {
  struct Case {
    int zone, daylight;
    const char* utc;
  } cases[] = {
      {300, 0, "12/31/1997 14:20:15"},
      {300, -60, "12/31/1997 13:20:15"},
      {-600, 0, "12/30/1997 23:20:15"},
      {-600, -60, "12/30/1997 22:20:15"},
  };
  for (const Case& c : cases) {
    for (bool bySeconds : {false, true}) {
      DateTime dt("12/31/1997 9:20:15");
      dt.zone = static_cast<int16_t>(c.zone);
      dt.daylight = static_cast<int16_t>(c.daylight);
      if (bySeconds)
        dt.convertZoneBySeconds(0, 0);
      else
        dt.convertZone(0, 0);
      EXPECT_EQ(text(dt), c.utc) << c.zone << " " << c.daylight << " " << bySeconds;
      EXPECT_EQ(dt.zone, 0);
      EXPECT_EQ(dt.daylight, 0);
    }
  }
}

TEST(DateTime, UtcAndBackGivesTheStartingValue) {
  PinnedZone z("AEST-10AEDT,M10.1.0,M4.1.0/3");
  DateTime start("1/1/2001 0:30:00"), dt = start;
  dt.convertZone(0, 0);
  // The process's figures of the present moment apply, daylight time or not.
  EXPECT_EQ(text(dt), DateTime::daylightAdjustment() ? "12/31/2000 13:30:00" : "12/31/2000 14:30:00");
  // The way back needs the same two figures that the value carried before the move to UTC; other
  // figures would leave it off by their difference.
  dt.convertZone(DateTime::zoneMinutes(), DateTime::daylightAdjustment());
  EXPECT_TRUE(dt.equals(start));
  EXPECT_EQ(dt.zone, -600);
}

// Covers a leap day, a year's end and a century year in both directions. The largest step, 366 *
// 86400 = 31622400 seconds, is exactly the length of the leap year 2000 and fits the int32_t
// argument.
TEST(DateTime, AddSecondsRollsOverTheCalendar) {
  DateTime dt("2/28/2000 12:00:00");
  dt.addSeconds(86400);
  EXPECT_EQ(text(dt), "02/29/2000 12:00:00");
  dt.addSeconds(86400);
  EXPECT_EQ(text(dt), "03/01/2000 12:00:00");
  dt.addSeconds(-2 * 86400);
  EXPECT_EQ(text(dt), "02/28/2000 12:00:00");

  DateTime m("12/31/1999 23:59:59");
  m.addSeconds(1);
  EXPECT_EQ(text(m), "01/01/2000 00:00:00");
  EXPECT_EQ(m.weekday, 6);  // a Saturday
  m.addSeconds(-1);
  EXPECT_EQ(text(m), "12/31/1999 23:59:59");

  DateTime far("3/1/2000 0:00:00");
  // Set after parsing, because the text "3/1/1900" would come out as the year 2000.
  far.year = 1900;
  far.addSeconds(-1);  // 1900 was no leap year
  EXPECT_EQ(text(far), "02/28/1900 23:59:59");
  DateTime big("1/1/2000 0:00:00");
  big.addSeconds(366 * 86400);
  EXPECT_EQ(text(big), "01/01/2001 00:00:00");
}

// The year rule runs in two steps. 79 becomes 1979, which is still below 1980, and so 2079; 80
// stops at 1980; 1899 becomes 3799, while 1900 skips the first step and takes only the second.
TEST(DateTime, ParseTakesTimeAndDateInEitherOrder) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"12/31/1997 9:20:15", "12/31/1997 09:20:15"},
      {"  9:20:15 12/31/1997", "12/31/1997 09:20:15"},
      {"1-2-2003", "01/02/2003 00:00:00"},
      {"1/2/03", "01/02/2003 00:00:00"},
      {"1/2/85", "01/02/1985 00:00:00"},
      {"1/2/1975", "01/02/2075 00:00:00"},
      {"1/2/79", "01/02/2079 00:00:00"},
      {"1/2/80", "01/02/1980 00:00:00"},
      {"7/4/2006 at 13:45", "07/04/2006 13:45:00"},
      {"1/1/1900", "01/01/2000 00:00:00"},  // four-digit years move up a century too
      // The fixed form itself, and texts that only start like it.
      {"12/31/1997 09:20:15", "12/31/1997 09:20:15"},
      {" 01/02/0079 23:59:58 1234 /a/b", "01/02/2079 23:59:58"},
      {"01/02/1899 00:00:00", "01/02/3799 00:00:00"},    // below 1900: 1900 added
      {"12/31/1997 09:20:159", "12/31/1997 09:20:159"},  // a third digit is the second's
      {"12/31/1997 09:20:15x", "12/31/1997 09:20:15"},
      {"12/31/1997 09:20", "12/31/1997 09:20:00"},
      {"01/02/0079 23:59", "01/02/2079 23:59:00"},
      {"01/02/2020 10:30 x:5", "01/02/2020 10:30:05"},  // more after the minute: read as any text
      {"01/02/2020 10:3", "01/02/2020 10:03:00"},
      {"12-31-1997 09:20:15", "12/31/1997 09:20:15"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(DateTime(c.text)), c.expected) << c.text;

  // One value is parsed into repeatedly to show that parse does not clear it: parts absent from
  // the text keep what the previous call left.
  DateTime dt("5/6/2007 1:02:03");
  dt.parse("10:11");  // only the hour and minute change
  EXPECT_EQ(text(dt), "05/06/2007 10:11:03");
  dt.parse("no date here");
  EXPECT_EQ(text(dt), "05/06/2007 10:11:03");
  dt.parse("08/09/2010 12:13");  // the second stays
  EXPECT_EQ(text(dt), "08/09/2010 12:13:03");
}

TEST(DateTime, AppendDateTimeIsTheFixedForm) {
  XString s("at ");
  appendDateTime(s, DateTime("12/31/1997 9:20:15"));
  EXPECT_STREQ(s.text(), "at 12/31/1997 09:20:15");
  // A capacity of 12 leaves room for 11 characters and the terminator, so the text ends just after
  // the blank. The DString below starts smaller still but grows to hold everything.
  XString small(12);
  appendDateTime(small, DateTime("12/31/1997 9:20:15"));
  EXPECT_STREQ(small.text(), "12/31/1997 ");  // clipped
  DString grows(4);
  appendDateTime(grows, DateTime("1/2/2003 4:05:06"));
  EXPECT_STREQ(grows.text(), "01/02/2003 04:05:06");
}

// The time comes first here, so the reader has to accept either word order, and it must leave the
// third word in the stream.
TEST(DateTime, ReadDateTimeTakesTwoWords) {
  std::istringstream in("10:20:30 11/12/2013 rest");
  DateTime dt;
  readDateTime(in, dt);
  EXPECT_EQ(text(dt), "11/12/2013 10:20:30");
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "rest");
}

TEST(DateTime, TextsAndPatterns) {
  DateTime dt("3/4/2005 0:07:09");
  dt.weekday = 5;
  char b[DateTime::kTextSize];
  EXPECT_STREQ(dt.dateText(b), "03/04/2005");
  EXPECT_STREQ(dt.shortDateText(b), "03/04/05");
  EXPECT_STREQ(dt.timeText(b), "00:07:09");

  // Values outside the calendar are written as the printf forms write them.
  const struct {
    int year, month, day, hour;
  } odd[] = {{-5, 0, 0, 0}, {12345, 255, 100, 255}, {-32768, 9, 31, 24}, {0, 1, 1, 99}, {99, 10, 10, 10}};
  // Here snprintf is the reference for the three text functions. The remainder keeps the sign of
  // the year, so -32768 % 100 is -68. The longest date text, "255/100/12345", still fits the
  // kTextSize buffer.
  for (const auto& o : odd) {
    DateTime v;
    v.year = static_cast<int16_t>(o.year);
    v.month = static_cast<uint8_t>(o.month);
    v.day = static_cast<uint8_t>(o.day);
    v.hour = v.minute = v.second = static_cast<uint8_t>(o.hour);
    char want[64];
    std::snprintf(want, sizeof want, "%2.2d/%2.2d/%4.4d", v.month, v.day, v.year);
    EXPECT_STREQ(v.dateText(b), want) << o.year;
    std::snprintf(want, sizeof want, "%2.2d/%2.2d/%2.2d", v.month, v.day, v.year % 100);
    EXPECT_STREQ(v.shortDateText(b), want) << o.year;
    std::snprintf(want, sizeof want, "%2.2d:%2.2d:%2.2d", v.hour, v.minute, v.second);
    EXPECT_STREQ(v.timeText(b), want) << o.hour;
  }

  char f[64];
  // Format leaves the value in 12-hour form, so this call changes dt for the ones after it: hour 0
  // becomes 12 with 'a'.
  EXPECT_STREQ(dt.format(f, sizeof f, "H:Ma w d O y"), "12:07a Fri 04 Mar 05");
  EXPECT_EQ(dt.ampm, 'a');
  // A second call must not move midnight to noon.
  EXPECT_STREQ(dt.format(f, sizeof f, "h:m:s A o/D/Y"), "12:07:09 a 03/04/2005");
  // The size counts the terminator, so 6 leaves five characters of "2005-03-04".
  EXPECT_STREQ(dt.format(f, 6, "Y-o-D"), "2005-");

  DateTime pm("3/4/2005 23:00:00");
  EXPECT_STREQ(pm.format(f, sizeof f, "HA"), "11p");
  DateTime noon("3/4/2005 12:00:00");
  EXPECT_STREQ(noon.format(f, sizeof f, "Ha"), "12p");
  DateTime unset;
  EXPECT_STREQ(unset.format(f, sizeof f, "O"), "???");
}

// The value is put into 12-hour form on purpose: 9 with 'p' must first become 21 again, and the
// 300 minutes then carry it to 02:20 of the next day. The year 1998 is 0x07CE, stored low byte
// first.
TEST(DateTime, DateRecordsAreUtcAndUndoTwelveHourForm) {
  DateTime dt("12/31/1997 21:20:15");
  dt.zone = 300;
  dt.daylight = 0;
  dt.to12Hour();
  uint8_t r[8];
  dt.toDateRecord(r);
  const uint8_t expected[8] = {0xCE, 0x07, 1, 1, 2, 20, 15, 0};  // 1 January 1998 02:20:15
  // The explicit length of 8 makes the comparison cover the zero byte at the end as well.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r), 8), std::string(reinterpret_cast<const char*>(expected), 8));

  DateTime back;
  back.setFromDateRecord(r);
  EXPECT_EQ(text(back), "01/01/1998 02:20:15");
  EXPECT_EQ(back.zone, 0);
}

TEST(DateTime, FileDatesAreUtcAndUndoTwelveHourForm) {
  struct Case {
    const char* local;
    bool twelveHour;
    const char* utc;
  } cases[] = {
      {"12/31/1997 21:20:15", false, "01/01/1998 02:20:15"},
      {"12/31/1997 21:20:15", true, "01/01/1998 02:20:15"},
      {"12/31/1997 0:20:15", true, "12/31/1997 05:20:15"},   // 12 with 'a' is midnight
      {"12/31/1997 12:20:15", true, "12/31/1997 17:20:15"},  // 12 with 'p' is noon
  };
  for (const Case& c : cases) {
    DateTime dt(c.local);
    dt.zone = 300;
    dt.daylight = 0;
    if (c.twelveHour) dt.to12Hour();
    FileDate fd;
    // Filled with a value no time has, so a conversion that left the second untouched would show
    // up in the text.
    fd.second = 99;
    dt.toFileDate(&fd);
    DateTime back;
    back.setFromFileDate(fd);
    EXPECT_EQ(text(back), c.utc) << c.local << " " << c.twelveHour;
    EXPECT_EQ(back.zone, 0);
    EXPECT_EQ(back.daylight, 0);
  }
  DateTime empty;
  FileDate fd;
  empty.toFileDate(&fd);
  EXPECT_EQ(fd.year, 0);
  EXPECT_EQ(fd.month, 0);
}

// 951825600 is noon UTC on 29 February 2000, a Tuesday, which gives weekday 2. The local value at
// 07:00 with zone 300 names the same instant, so both must yield the same file time.
TEST(DateTime, FileTimesAndSystemTimes) {
  DateTime dt;
  EXPECT_EQ(dt.toFileTime(), 0u);  // empty
  dt.setFromFileTime(lx::fileTimeFromUnix(951825600, 0));
  EXPECT_EQ(text(dt), "02/29/2000 12:00:00");
  EXPECT_EQ(dt.weekday, 2);
  EXPECT_EQ(dt.zone, 0);
  EXPECT_EQ(dt.toFileTime(), lx::fileTimeFromUnix(951825600, 0));

  DateTime local("2/29/2000 7:00:00");
  local.zone = 300;
  local.daylight = 0;
  EXPECT_EQ(local.toFileTime(), lx::fileTimeFromUnix(951825600, 0));
  EXPECT_EQ(local.hour, 7);  // converted on a copy

  lx::SystemTime st;
  dt.toSystemTime(&st);
  EXPECT_EQ(st.year, 2000);
  // Zero although dt.weekday is 2, since toSystemTime does not pass the weekday on.
  EXPECT_EQ(st.dayOfWeek, 0);
  DateTime again;
  again.setFromSystemTime(st);
  EXPECT_TRUE(again.equals(dt));
}

// Second 0 of 1970 is 09:00 on a Thursday in a zone nine hours ahead of UTC. That zone is stored
// as -540, the minutes to add to get back to midnight UTC.
TEST(DateTime, SetNowAndTimeTFollowTheLocalZone) {
  PinnedZone z("JST-9");
  DateTime dt;
  dt.setFromTimeT(0);
  EXPECT_EQ(text(dt), "01/01/1970 09:00:00");
  EXPECT_EQ(dt.weekday, 4);
  EXPECT_EQ(dt.zone, -540);
  dt.convertZone(0, 0);
  EXPECT_EQ(text(dt), "01/01/1970 00:00:00");

  DateTime now;
  now.setNow();
  EXPECT_GE(now.year, 2020);
  EXPECT_FALSE(now.isEmpty());
}

// Second 31 is stored as 31 / 2 = 15 and comes back as 30.
TEST(DateTime, FatTimestampsKeepEvenSeconds) {
  DateTime dt("7/4/2006 13:45:31");
  uint32_t dos = dt.toDosDateTime();
  EXPECT_EQ(dos >> 16, (26u << 9) | (7u << 5) | 4u);
  EXPECT_EQ(dos & 0xFFFF, (13u << 11) | (45u << 5) | 15u);
  DateTime back;
  back.setFromDosDateTime(dos);
  EXPECT_EQ(text(back), "07/04/2006 13:45:30");

  DateTime old("1/1/1975 1:00:00");
  old.year = 1975;
  // Before 1980 the whole date half is 0, month and day included; holding back the year alone
  // would leave (1 << 5) | 1 = 33 here.
  EXPECT_EQ(old.toDosDateTime() >> 16, 0u);
}

// The first key is ((0 * 13 + 1) * 32 + 1) * 25 * 3600 = 33 * 90000 = 2970000. The last date of
// the list gives 3743996399, which is above the signed 32-bit range, so keys must be compared
// unsigned.
TEST(DateTime, PackedKeysOrderLikeDates) {
  DateTime dt("1/1/1980 0:00:00");
  EXPECT_EQ(dt.toPackedKey(), 2970000u);
  DateTime back;
  back.setFromPackedKey(2970000);
  EXPECT_TRUE(back.equals(dt));

  const char* ordered[] = {"1/1/1980 0:00:00", "1/1/1980 0:00:01",   "12/31/1999 23:59:59",
                           "1/1/2000 0:00:00", "2/29/2000 12:00:00", "12/31/2079 23:59:59"};
  uint32_t last = 0;
  for (const char* t : ordered) {
    DateTime d(t);
    uint32_t k = d.toPackedKey();
    EXPECT_GT(k, last) << t;
    last = k;
    DateTime r;
    r.setFromPackedKey(k);
    EXPECT_TRUE(r.equals(d)) << t;
  }
  DateTime early("1/1/1980 0:00:00");
  early.year = 1970;  // held to 1980
  EXPECT_EQ(early.toPackedKey(), 2970000u);
}

// Zone and weekday differ between a and a2 without affecting equality, yet assign must still copy
// them, which the last check shows through the zone.
TEST(DateTime, CompareGoesFromYearToSecond) {
  DateTime a("1/2/2003 4:05:06"), b("1/2/2003 4:05:07"), c("1/3/2003 0:00:00");
  EXPECT_LT(a.compare(b), 0);
  EXPECT_GT(c.compare(b), 0);
  EXPECT_TRUE(c.isAfter(a));
  EXPECT_FALSE(a.isAfter(a));
  DateTime a2 = a;
  a2.zone = 123;
  a2.weekday = 3;
  EXPECT_TRUE(a2.equals(a));
  DateTime copy;
  copy.assign(a2);
  EXPECT_EQ(copy.zone, 123);
}

}  // namespace
