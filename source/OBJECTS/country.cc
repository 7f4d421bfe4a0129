/*
 * Turns dates and times into texts in the user's regional format and reads dates back. The
 * Win32Country constructor takes the settings once and derives from the short-date picture the
 * place of each date part and the separator characters, both of which parseDate depends on. The
 * text methods of Country shift a copy of the given time to local time, then call the virtual
 * formatters, which write into a caller's buffer of kTextSize bytes. dateSelfTest checks the date
 * arithmetic and year rules with fixed values and stops at the first failure.
 */
#include "OBJECTS/country.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/xstring.h"
#include "platform/profile_ini.h"

namespace {

// The pictures come from user settings and can give a text of any length; it is cut to 39
// characters and the NUL.
void copyOut(char* buffer, const std::string& text) { std::snprintf(buffer, Country::kTextSize, "%s", text.c_str()); }

// Converts a copy, so the caller's value keeps its own zone and fields.
DateTime localCopy(const DateTime& dt) {
  DateTime local = dt;
  local.convertZone(DateTime::zoneMinutes(), DateTime::daylightAdjustment());
  return local;
}

}  // namespace

char* Country::dateText(char* buffer, const DateTime& dt) {
  DateTime local = localCopy(dt);
  formatDate(buffer, local.month, local.day, local.year);
  return buffer;
}

char* Country::timeText(char* buffer, const DateTime& dt) {
  DateTime local = localCopy(dt);
  formatTime(buffer, local.hour, local.minute, local.second);
  return buffer;
}

// Needs no regional setting, and parseDate knows the form by its letters, so the text can be read
// back under any date order.
char* Country::genericDateText(char* buffer, const DateTime& dt) {
  DateTime local = localCopy(dt);
  std::snprintf(buffer, kTextSize, "M%2.2d/D%2.2d/Y%4.4d", local.month, local.day, local.year);
  return buffer;
}

// Existing text in s is kept. The fields are used as setNow leaves them, without a further shift
// by localCopy.
void Country::dateTimeText(XString& s, bool withDate, bool withTime) {
  DateTime now;
  now.setNow();
  char b[kTextSize];
  if (withDate) {
    formatDate(b, now.month, now.day, now.year);
    s.appendText(b);
  }
  if (withDate && withTime) s.appendChar(' ');
  if (withTime) {
    formatTime(b, now.hour, now.minute, now.second);
    s.appendText(b);
  }
}

Win32Country::Win32Country() {
  lx::IniFile ini;
  ini.load(lx::winIniPath());
  // Only the first character of a setting counts; a missing or empty value gives the fallback.
  auto first = [&ini](const char* key, char fallback) {
    std::string v;
    return ini.get("Intl", key, &v) && !v.empty() ? v[0] : fallback;
  };
  thousands_ = first("sThousand", ',');
  // This setting is shared by the whole engine, so building another Win32Country replaces it.
  setThousandsSeparator(thousands_);
  decimal_ = first("sDecimal", '.');
  time_ = first("sTime", ':');
  date_ = first("sDate", '/');
  std::string v;
  iTime_ = ini.get("Intl", "iTime", &v) ? static_cast<int16_t>(std::strtol(v.c_str(), nullptr, 10)) : 0;
  formats_ = lx::loadRegionalFormats();

  // These two always cut a date, so "1-2-1975" and the generic form with '/' are readable whatever
  // the picture holds.
  std::strcpy(separators_, "-/");
  int next = 0;
  // For "dd.MM.yyyy" the first d takes place 0, the second changes nothing, '.' joins the
  // separators, then M takes 1 and y takes 2.
  for (char c : formats_.shortDate) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == 'D' || u == 'M' || u == 'Y') {
      int32_t* pos = u == 'D' ? &dayPos_ : u == 'M' ? &monthPos_ : &yearPos_;
      if (*pos < 0 && next < 3) *pos = next++;
    } else if (!std::strchr(separators_, c) && std::strlen(separators_) < sizeof separators_ - 1) {
      size_t n = std::strlen(separators_);
      separators_[n] = c;
      separators_[n + 1] = 0;
    }
  }
  // Parts that the picture lacks get the places left over: "yyyy" gives year 0, month 1, day 2.
  // The three places are thus always 0, 1 and 2 in some order, which parseDate needs to index its
  // tokens.
  for (int32_t* pos : {&monthPos_, &dayPos_, &yearPos_})
    if (*pos < 0) *pos = next++;
  debugLog("Win32Country::Win32Country()... Done");
}

void Win32Country::formatDate(char* buffer, int month, int day, int year) {
  int weekday = 0;
  // The casts to unsigned would turn negative values into huge ones, so such dates skip the
  // calendar and keep weekday 0.
  if (month >= 1 && month <= 12 && day >= 1) {
    unsigned w;
    lx::civilFromDays(lx::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)), nullptr,
                      nullptr, nullptr, &w);
    weekday = static_cast<int>(w);
  }
  copyOut(buffer, lx::formatDatePicture(formats_.shortDate, year, month, day, weekday));
}

void Win32Country::formatTime(char* buffer, int hour, int minute, int second) {
  copyOut(buffer, lx::formatTimePicture(formats_.timeFormat, hour, minute, second, formats_.am, formats_.pm));
}

// Sets only year, month and day of out and does not check their range: an empty text gives year
// 2000 with month and day 0.
int Win32Country::parseDate(const char* text, DateTime* out) {
  char buf[256];
  // strtok_r writes into the text it cuts, hence the copy; null is read as an empty text.
  std::snprintf(buf, sizeof buf, "%s", text ? text : "");
  const char* tokens[3] = {nullptr, nullptr, nullptr};
  char* save = nullptr;
  int n = 0;
  for (char* t = strtok_r(buf, separators_, &save); t && n < 3; t = strtok_r(nullptr, separators_, &save))
    tokens[n++] = t;

  int year = 0, month = 0, day = 0;
  // The generic form needs three tokens that all begin with a letter; otherwise the tokens are
  // read by the user's date order.
  bool generic = n == 3;
  for (int i = 0; i < n && generic; ++i) generic = std::isalpha(static_cast<unsigned char>(tokens[i][0])) != 0;
  if (generic) {
    // The letter decides, not the place: "y2004/d03/m05" is 3 May 2004.
    for (const char* t : tokens) {
      int value = static_cast<int>(std::strtol(t + 1, nullptr, 10));
      switch (std::toupper(static_cast<unsigned char>(t[0]))) {
        case 'D': day = value; break;
        case 'M': month = value; break;
        case 'Y': year = value; break;
        default: break;
      }
    }
  } else {
    // A missing token counts as 0, so "7/4" in month-day-year order has year 0, which becomes 2000
    // below.
    auto at = [&tokens](int pos) { return tokens[pos] ? static_cast<int>(std::strtol(tokens[pos], nullptr, 10)) : 0; };
    year = at(yearPos_);
    month = at(monthPos_);
    day = at(dayPos_);
  }
  // 61 becomes 2061 and 62 becomes 1962, while 1975 stays as it is.
  if (year < 100) year += year < 62 ? 2000 : 1900;
  out->year = static_cast<int16_t>(year);
  out->month = static_cast<uint8_t>(month);
  out->day = static_cast<uint8_t>(day);
  return 0;
}

// Being local to the function, the object is ready even for a static initialiser that runs before
// those of this file.
Win32Country& theCountry() {
  static Win32Country country;
  return country;
}

namespace {
// Built with the library, before any export runs.
[[maybe_unused]] const Win32Country& gLoadedCountry = theCountry();

bool sameTime(const DateTime& dt, int y, int mo, int d, int h, int mi, int s) {
  return dt.year == y && dt.month == mo && dt.day == d && dt.hour == h && dt.minute == mi && dt.second == s;
}
}  // namespace

int dateSelfTest(std::ostream& out) {
  // Zone and daylight are minutes whose sum is added to reach zone 0. From 9:20:15, 300 gives
  // 14:20:15, 300 - 60 = 240 gives 13:20:15, and -600 goes back to 23:20:15 on the day before.
  struct Shift {
    int zone, daylight, y, mo, d, h, mi, s;
  } shifts[] = {{300, 0, 1997, 12, 31, 14, 20, 15},
                {300, -60, 1997, 12, 31, 13, 20, 15},
                {-600, 0, 1997, 12, 30, 23, 20, 15},
                {-600, -60, 1997, 12, 30, 22, 20, 15}};
  int failed = 0;
  for (int i = 0; i < 4 && !failed; ++i) {
    const Shift& c = shifts[i];
    for (int bySeconds = 0; bySeconds < 2 && !failed; ++bySeconds) {
      DateTime dt("12/31/1997 9:20:15");
      dt.zone = static_cast<int16_t>(c.zone);
      dt.daylight = static_cast<int16_t>(c.daylight);
      if (bySeconds)
        dt.convertZoneBySeconds(0, 0);
      else
        dt.convertZone(0, 0);
      // convertZone reports its row as 1 to 4; the conversion by seconds reports 5 for any row.
      if (!sameTime(dt, c.y, c.mo, c.d, c.h, c.mi, c.s)) failed = bySeconds ? 5 : i + 1;
    }
  }
  if (!failed) {
    DateTime start("6/15/2001 23:59:30"), dt = start;
    dt.convertZone(0, 0);
    dt.convertZone(DateTime::zoneMinutes(), DateTime::daylightAdjustment());
    if (!dt.equals(start)) failed = 6;
  }
  // 2000 is divisible by 400 and so a leap year: one day of 86400 seconds must reach 29 February,
  // the next 1 March.
  if (!failed) {
    DateTime dt("2/28/2000 12:00:00");
    dt.addSeconds(86400);
    bool ok = sameTime(dt, 2000, 2, 29, 12, 0, 0);
    dt.addSeconds(86400);
    if (!ok || !sameTime(dt, 2000, 3, 1, 12, 0, 0)) failed = 7;
  }
  if (!failed) {
    DateTime dt("12/31/1999 23:59:59");
    dt.addSeconds(1);
    if (!sameTime(dt, 2000, 1, 1, 0, 0, 0)) failed = 8;
  }
  if (!failed) {
    DateTime dt("1/1/1980 0:00:00"), back;
    back.setFromPackedKey(dt.toPackedKey());
    // The fixed key is compared too, because errors that cancel out in both directions would pass
    // the round trip.
    if (dt.toPackedKey() != 2970000 || !back.equals(dt)) failed = 9;
  }
  // DOS times store seconds in steps of two, so 31 comes back as 30.
  if (!failed) {
    DateTime dt("7/4/2006 13:45:31"), back;
    back.setFromDosDateTime(dt.toDosDateTime());
    if (!sameTime(back, 2006, 7, 4, 13, 45, 30)) failed = 10;
  }
  if (failed) {
    out << "Date test " << failed << " failed\n";
    return -1;
  }

  // The regional row uses the lettered form, so its result does not depend on the date order of
  // the user running the test.
  struct Window {
    const char* text;
    int year;
    bool regional;
  } windows[] = {
      {"1/2/03", 2003, false}, {"1/2/85", 1985, false}, {"1/2/1975", 2075, false}, {"M01/D02/Y62", 1962, true}};
  for (int i = 0; i < 4; ++i) {
    DateTime dt;
    if (windows[i].regional)
      theCountry().parseDate(windows[i].text, &dt);
    else
      dt.parse(windows[i].text);
    if (dt.year != windows[i].year || dt.month != 1 || dt.day != 2) {
      out << "Y2kInternal " << i + 1 << " failed";
      return -1;
    }
  }
  out << "Date tests PASSED\n";
  return 0;
}
