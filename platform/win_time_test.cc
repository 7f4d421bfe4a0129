/*
 * Checks the time conversions against dates whose day numbers and file times are known, then by
 * round trips, refused input and fixed TZ strings. The zone test depends on currentTimeZone
 * reading TZ again on every call, since it changes the variable between calls.
 */
#include "platform/win_time.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace {

TEST(WinTime, DayNumbersRoundTripAndKnowLeapYears) {
  EXPECT_EQ(lx::daysFromCivil(1970, 1, 1), 0);
  // 2000 is a leap year and 1900 is not, so the same two dates lie 2 days and 1 day apart.
  EXPECT_EQ(lx::daysFromCivil(2000, 3, 1) - lx::daysFromCivil(2000, 2, 28), 2);
  EXPECT_EQ(lx::daysFromCivil(1900, 3, 1) - lx::daysFromCivil(1900, 2, 28), 1);
  // The negative numbers reach the branches that round down, and 11016 is 29 February 2000.
  for (int64_t d : {-141427LL, -1LL, 0LL, 10957LL, 11016LL, 2932896LL}) {
    int64_t y;
    unsigned m, day, w;
    lx::civilFromDays(d, &y, &m, &day, &w);
    EXPECT_EQ(lx::daysFromCivil(y, m, day), d);
  }
  unsigned w;
  lx::civilFromDays(lx::daysFromCivil(2003, 1, 2), nullptr, nullptr, nullptr, &w);
  EXPECT_EQ(w, 4u);  // a Thursday
}

TEST(WinTime, FileTimesMatchTheKnownEpochs) {
  lx::SystemTime st;
  st.year = 1970;
  st.month = 1;
  st.day = 1;
  uint64_t ft = 0;
  ASSERT_TRUE(lx::systemTimeToFileTime(st, &ft));
  // 11644473600 seconds between the epochs times 10000000 ticks.
  EXPECT_EQ(ft, 116444736000000000ULL);
  EXPECT_EQ(lx::fileTimeFromUnix(0, 0), ft);
  EXPECT_EQ(lx::unixFromFileTime(ft), 0);

  st.year = 1601;
  ASSERT_TRUE(lx::systemTimeToFileTime(st, &ft));
  EXPECT_EQ(ft, 0u);

  lx::SystemTime back;
  ASSERT_TRUE(lx::fileTimeToSystemTime(lx::fileTimeFromUnix(951825600, 250000000), &back));
  EXPECT_EQ(back.year, 2000);  // 29 February 2000 12:00:00.250, a Tuesday
  EXPECT_EQ(back.month, 2);
  EXPECT_EQ(back.day, 29);
  EXPECT_EQ(back.dayOfWeek, 2);
  EXPECT_EQ(back.hour, 12);
  EXPECT_EQ(back.minute, 0);
  EXPECT_EQ(back.milliseconds, 250);
}

TEST(WinTime, InvalidSystemTimesAreRefused) {
  lx::SystemTime st;
  st.year = 2001;
  st.month = 2;
  st.day = 29;
  // A marker that must still be there after the three refusals.
  uint64_t ft = 7;
  EXPECT_FALSE(lx::systemTimeToFileTime(st, &ft));
  st.day = 1;
  st.hour = 24;
  EXPECT_FALSE(lx::systemTimeToFileTime(st, &ft));
  st.hour = 0;
  st.year = 1600;
  EXPECT_FALSE(lx::systemTimeToFileTime(st, &ft));
  EXPECT_EQ(ft, 7u);
  EXPECT_FALSE(lx::fileTimeToSystemTime(1ULL << 63, &st));
}

TEST(WinTime, ZoneFiguresFollowTz) {
  // TZ counts hours west of UTC as positive, so 5 becomes 300 minutes and -10 becomes -600.
  lxtest::ScopedEnv tz("TZ", "EST5");
  lx::TimeZoneFigures z = lx::currentTimeZone();
  EXPECT_EQ(z.zoneMinutes, 300);
  EXPECT_EQ(z.daylightMinutes, 0);
  setenv("TZ", "AEST-10", 1);
  z = lx::currentTimeZone();
  EXPECT_EQ(z.zoneMinutes, -600);
  // Daylight time all year round: the further adjustment is one hour back.
  setenv("TZ", "XST5XDT,J1/0,J365/25", 1);
  z = lx::currentTimeZone();
  // The standard offset stays at 300 while daylight time is in effect; only the second figure
  // changes.
  EXPECT_EQ(z.zoneMinutes, 300);
  EXPECT_EQ(z.daylightMinutes, -60);
}

TEST(WinTime, MonotonicClockNeverGoesBack) {
  int64_t a = lx::monotonicMilliseconds();
  int64_t b = lx::monotonicMilliseconds();
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a);
}

}  // namespace
