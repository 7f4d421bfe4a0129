// The user's regional formats. There is no system locale service behind the
// engine here: the formats are those of US English unless the "Intl" section
// of WIN.INI (profile_ini.h) names others, under the keys the Windows control
// panel wrote there:
//   sShortDate   short-date picture, default "M/d/yyyy"
//   sTimeFormat  time picture, default "h:mm:ss tt"
//   s1159, s2359 the morning and afternoon designators, default "AM", "PM"
#pragma once

#include <string>

namespace lx {

struct RegionalFormats {
  std::string shortDate = "M/d/yyyy";
  std::string timeFormat = "h:mm:ss tt";
  std::string am = "AM";
  std::string pm = "PM";
};

// Reads the pictures from WIN.INI, each key falling back to its default.
RegionalFormats loadRegionalFormats();

// A date by a picture: d, dd (day), ddd, dddd (weekday name), M, MM (month),
// MMM, MMMM (month name), y (year mod 100, no leading zero), yy, yyyy; text in
// single quotes is copied ('' is a quote); everything else is copied.
// weekday 0 is Sunday.
std::string formatDatePicture(const std::string& picture, int year, int month, int day, int weekday);

// A time by a picture: h, hh (12-hour), H, HH (24-hour), m, mm, s, ss, t (first
// character of the designator), tt (the designator); quotes as above.
std::string formatTimePicture(const std::string& picture, int hour, int minute, int second, const std::string& am,
                              const std::string& pm);

}  // namespace lx
