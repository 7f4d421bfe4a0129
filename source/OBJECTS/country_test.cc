/*
 * Checks the regional texts and the date parser against settings that each test supplies itself. A
 * Regional object points the settings at a temporary directory and must exist before the
 * Win32Country, whose constructor reads them once. The tests build their own Win32Country because
 * the shared one was already built at load. Tests that depend on local time also pin the time
 * zone.
 */
#include "OBJECTS/country.h"

#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "OBJECTS/xstring.h"
#include "support/pinned_zone.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// A Win32Country built over a WIN.INI of the test's own (none when empty).
// Building one sets the engine's thousands separator, which is put back.
struct Regional {
  // The members' order matters: env takes the path of reg, so reg must be declared, and therefore
  // built, first.
  explicit Regional(const std::string& winIni = "") : env("LEXCORE_REGISTRY", reg.path().c_str()) {
    if (!winIni.empty()) reg.write("WIN.INI", winIni);
  }
  ~Regional() { setThousandsSeparator(separator); }
  lxtest::TempDir reg;
  lxtest::ScopedEnv env;
  // Read while Regional is being built, before a Win32Country made after it can change the value.
  char separator = thousandsSeparator();
};

TEST(Country, UsEnglishDefaults) {
  Regional r;
  Win32Country c;
  EXPECT_EQ(c.thousandsSeparator(), ',');
  EXPECT_EQ(c.decimalSeparator(), '.');
  EXPECT_EQ(c.timeSeparator(), ':');
  EXPECT_EQ(c.dateSeparator(), '/');
  EXPECT_EQ(c.iTime(), 0);
  EXPECT_EQ(c.monthPosition(), 0);
  EXPECT_EQ(c.dayPosition(), 1);
  EXPECT_EQ(c.yearPosition(), 2);
  EXPECT_STREQ(c.separatorSet(), "-/");
  char b[Country::kTextSize];
  c.formatDate(b, 12, 31, 1997);
  EXPECT_STREQ(b, "12/31/1997");
  c.formatTime(b, 21, 5, 9);
  EXPECT_STREQ(b, "9:05:09 PM");
}

// The '.' from the short-date picture joins the separators, so "2.1.03" splits into day 2, month 1
// and year 3, which becomes 2003.
TEST(Country, WinIniChangesSeparatorsAndOrder) {
  Regional r(
      "[Intl]\nsThousand=.\nsDecimal=,\nsTime=.\nsDate=.\niTime=1\n"
      "sShortDate=dd.MM.yyyy\nsTimeFormat=HH.mm.ss\n");
  Win32Country c;
  EXPECT_EQ(c.thousandsSeparator(), '.');
  EXPECT_EQ(thousandsSeparator(), '.');  // grouped numbers follow
  XString n;
  n.setGrouping(true).appendLong(1234567);
  EXPECT_STREQ(n.text(), "1.234.567");
  EXPECT_EQ(c.decimalSeparator(), ',');
  EXPECT_EQ(c.timeSeparator(), '.');
  EXPECT_EQ(c.iTime(), 1);
  EXPECT_EQ(c.dayPosition(), 0);
  EXPECT_EQ(c.monthPosition(), 1);
  EXPECT_EQ(c.yearPosition(), 2);
  EXPECT_STREQ(c.separatorSet(), "-/.");
  char b[Country::kTextSize];
  c.formatDate(b, 1, 2, 2003);
  EXPECT_STREQ(b, "02.01.2003");
  c.formatTime(b, 7, 8, 9);
  EXPECT_STREQ(b, "07.08.09");
  DateTime dt;
  c.parseDate("2.1.03", &dt);
  EXPECT_EQ(dt.year, 2003);
  EXPECT_EQ(dt.month, 1);
  EXPECT_EQ(dt.day, 2);
}

// 61 and 62 sit on either side of the century limit. "7/4" has no year and an empty text has no
// parts at all; both get year 2000 from the value 0.
TEST(Country, ParseDateWindowsAt62) {
  Regional r("[Intl]\nsShortDate=M/d/yy\n");
  Win32Country c;
  struct Case {
    const char* text;
    int year, month, day;
  } cases[] = {
      {"1/2/03", 2003, 1, 2},        {"1/2/85", 1985, 1, 2},   {"1/2/62", 1962, 1, 2},
      {"1/2/61", 2061, 1, 2},        {"1-2-1975", 1975, 1, 2}, {"M01/D02/Y1980", 1980, 1, 2},
      {"y2004/d03/m05", 2004, 5, 3}, {"7/4", 2000, 7, 4},      {"", 2000, 0, 0},
  };
  for (const Case& k : cases) {
    DateTime dt;
    EXPECT_EQ(c.parseDate(k.text, &dt), 0);
    EXPECT_EQ(dt.year, k.year) << k.text;
    EXPECT_EQ(dt.month, k.month) << k.text;
    EXPECT_EQ(dt.day, k.day) << k.text;
  }
}

// The year takes place 0 from the picture; month, then day, take the places left.
TEST(Country, PatternWithoutSomePartsFillsTheRestInOrder) {
  Regional r("[Intl]\nsShortDate=yyyy\n");
  Win32Country c;
  EXPECT_EQ(c.yearPosition(), 0);
  EXPECT_EQ(c.monthPosition(), 1);
  EXPECT_EQ(c.dayPosition(), 2);
}

// EST5 lies five hours behind UTC, so 3:04:05 on 1 January becomes 22:04:05 on the day before, and
// day, month and year all change.
TEST(Country, TextsOfADateAreInLocalTime) {
  lxtest::PinnedZone zone("EST5");
  Regional r;
  Win32Country c;
  DateTime utc("1/1/2000 3:04:05");
  utc.zone = 0;
  utc.daylight = 0;
  char b[Country::kTextSize];
  EXPECT_STREQ(c.dateText(b, utc), "12/31/1999");
  EXPECT_STREQ(c.timeText(b, utc), "10:04:05 PM");
  EXPECT_STREQ(c.genericDateText(b, utc), "M12/D31/Y1999");
  DateTime back;
  // The buffer still holds the generic text of the last call, which is read back here although the
  // regional order is month first.
  c.parseDate(b, &back);
  EXPECT_EQ(back.year, 1999);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.day, 31);
}

// The clock moves between the calls, so only the shape of each text is checked. The leading "at "
// shows that the method appends.
TEST(Country, DateTimeTextOfNow) {
  lxtest::PinnedZone zone("UTC0");
  Regional r("[Intl]\nsShortDate=yyyy-MM-dd\nsTimeFormat=HH:mm:ss\n");
  Win32Country c;
  XString both("at "), date, time;
  c.dateTimeText(both, true, true);
  c.dateTimeText(date, true, false);
  c.dateTimeText(time, false, true);
  EXPECT_TRUE(std::regex_match(both.text(), std::regex(R"(at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << both.text();
  EXPECT_TRUE(std::regex_match(date.text(), std::regex(R"(\d{4}-\d\d-\d\d)"))) << date.text();
  EXPECT_TRUE(std::regex_match(time.text(), std::regex(R"(\d\d:\d\d:\d\d)"))) << time.text();
}

// Comparing the whole output also shows that no failure line was written before the final one.
TEST(Country, SelfTestPasses) {
  std::ostringstream out;
  EXPECT_EQ(dateSelfTest(out), 0);
  EXPECT_EQ(out.str(), "Date tests PASSED\n");
}

}  // namespace
