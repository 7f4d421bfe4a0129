// Regional date and time texts: the abstract Country and its one
// implementation Win32Country over the user's regional formats (US English
// unless WIN.INI "Intl" says otherwise, platform/regional_formats.h).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "OBJECTS/date_time.h"

class XString;
#include "platform/regional_formats.h"

class Country {
 public:
  // Bytes a caller's buffer needs for every text of this class.
  static constexpr int kTextSize = 40;

  virtual ~Country() = default;

  virtual void formatDate(char* buffer, int month, int day, int year) = 0;
  virtual void formatTime(char* buffer, int hour, int minute, int second) = 0;
  // Reads a date in the user's short-date order or the generic "M01/D02/Y2003"
  // form into out's year, month and day. 0.
  virtual int parseDate(const char* text, DateTime* out) = 0;

  // The date (time) of dt moved to local time, in the regional format.
  char* dateText(char* buffer, const DateTime& dt);
  char* timeText(char* buffer, const DateTime& dt);
  // "M%2.2d/D%2.2d/Y%4.4d" of dt moved to local time.
  char* genericDateText(char* buffer, const DateTime& dt);
  // Appends the current local date and/or time in the regional formats, a
  // blank between them when both are asked for.
  void dateTimeText(XString& s, bool withDate, bool withTime);
};

class Win32Country : public Country {
 public:
  // Reads the separators, "iTime" and the short-date picture from the user's
  // regional formats and works out the order of year, month and day. The
  // thousands separator becomes that of the engine's grouped numbers.
  Win32Country();

  void formatDate(char* buffer, int month, int day, int year) override;
  void formatTime(char* buffer, int hour, int minute, int second) override;
  // Two-digit years below 62 mean 20xx, the others 19xx.
  int parseDate(const char* text, DateTime* out) override;

  char thousandsSeparator() const { return thousands_; }
  char decimalSeparator() const { return decimal_; }
  char timeSeparator() const { return time_; }
  char dateSeparator() const { return date_; }
  int16_t iTime() const { return iTime_; }
  const char* separatorSet() const { return separators_; }
  int yearPosition() const { return yearPos_; }
  int monthPosition() const { return monthPos_; }
  int dayPosition() const { return dayPos_; }

 private:
  char thousands_;        // "sThousand", default ','
  char decimal_;          // "sDecimal", default '.'
  char time_;             // "sTime", default ':'
  char date_;             // "sDate", default '/'
  int16_t iTime_;         // "iTime", default 0
  char separators_[40];   // characters that cut a date into its parts
  int32_t yearPos_ = -1;  // 0, 1 or 2: place of the year in the short date
  int32_t monthPos_ = -1;
  int32_t dayPos_ = -1;
  lx::RegionalFormats formats_;  // the pictures behind formatDate and formatTime
};

// The engine's regional settings, built when the library is loaded.
Win32Country& theCountry();

// The self-test entry "7 Date Test": 0 after writing "Date tests PASSED\n",
// or -1 after writing the line of the first check that failed.
int dateSelfTest(std::ostream& out);
