/*
 * Runs tables of pictures against one fixed date and time, then checks that loadRegionalFormats
 * takes its defaults without a WIN.INI and its settings from one.
 */
#include "platform/regional_formats.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/profile_ini.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// Day, month and two-digit year are all below 10, so each expected text shows whether a leading
// zero was added.
TEST(RegionalFormats, DatePictures) {
  struct Case {
    const char* picture;
    const char* expected;
  } cases[] = {
      {"M/d/yyyy", "1/2/2003"},
      {"MM/dd/yy", "01/02/03"},
      {"dd.MM.yyyy", "02.01.2003"},
      {"d-MMM-y", "2-Jan-3"},
      {"dddd, MMMM d", "Thursday, January 2"},
      {"ddd 'd' ''yy", "Thu d '03"},
  };
  // Weekday 4 is Thursday, counted from Sunday as 0; the function does not work it out from the
  // date.
  for (const Case& c : cases) EXPECT_EQ(lx::formatDatePicture(c.picture, 2003, 1, 2, 4), c.expected) << c.picture;
}

// Hours 0 and 12 are the two where the 12-hour clock shows 12.
TEST(RegionalFormats, TimePictures) {
  struct Case {
    const char* picture;
    int hour;
    const char* expected;
  } cases[] = {
      {"h:mm:ss tt", 9, "9:20:05 AM"}, {"h:mm:ss tt", 0, "12:20:05 AM"}, {"h:mm:ss tt", 12, "12:20:05 PM"},
      {"hh:mm t", 21, "09:20 P"},      {"HH:mm:ss", 7, "07:20:05"},      {"H.m.s", 7, "7.20.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lx::formatTimePicture(c.picture, c.hour, 20, 5, "AM", "PM"), c.expected) << c.picture << " " << c.hour;
}

TEST(RegionalFormats, DefaultsAreUsEnglishAndWinIniOverrides) {
  lxtest::TempDir dir;
  // Sends winIniPath to the temporary folder, so the user's own WIN.INI plays no part.
  lxtest::ScopedEnv reg("LEXCORE_REGISTRY", dir.path().c_str());

  lx::RegionalFormats f = lx::loadRegionalFormats();
  EXPECT_EQ(f.shortDate, "M/d/yyyy");
  EXPECT_EQ(f.timeFormat, "h:mm:ss tt");
  EXPECT_EQ(f.am, "AM");
  EXPECT_EQ(f.pm, "PM");

  // Written after the first load; the second sees it because nothing is cached. s2359 is not in
  // it, so pm keeps its default.
  dir.write("WIN.INI", "[Intl]\nsShortDate=dd.MM.yyyy\nsTimeFormat=HH:mm:ss\ns1159=\n");
  f = lx::loadRegionalFormats();
  EXPECT_EQ(f.shortDate, "dd.MM.yyyy");
  EXPECT_EQ(f.timeFormat, "HH:mm:ss");
  EXPECT_EQ(f.am, "");
  EXPECT_EQ(f.pm, "PM");
}

}  // namespace
