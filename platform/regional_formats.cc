/*
 * Turns dates and times into text by a picture. formatPicture does the walking: it copies quoted
 * text and hands each run of one repeated character to a callback, and the date and time functions
 * differ only in that callback. The run's length picks the form, such as a number, a short name or
 * a full name. loadRegionalFormats supplies the pictures and designators from WIN.INI, reading the
 * file on each call.
 */
#include "platform/regional_formats.h"

#include <cstdio>

#include "platform/profile_ini.h"

namespace lx {
namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Length of the run of the character at i.
size_t runLength(const std::string& p, size_t i) {
  size_t n = 1;
  while (i + n < p.size() && p[i + n] == p[i]) ++n;
  return n;
}

// width is a minimum filled with zeros: 3 with width 2 gives "03", while 12 with width 1 still
// gives "12".
void number(std::string* out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  *out += buf;
}

// Copies a quoted run starting at p[i] == '\''; returns the index past it.
size_t quoted(const std::string& p, size_t i, std::string* out) {
  ++i;
  while (i < p.size()) {
    if (p[i] == '\'') {
      // A doubled quote inside the run stands for one quote and does not end it.
      if (i + 1 < p.size() && p[i + 1] == '\'') {
        *out += '\'';
        i += 2;
        continue;
      }
      return i + 1;
    }
    *out += p[i++];
  }
  // Without a closing quote the rest of the picture is copied as text.
  return i;
}

}  // namespace

RegionalFormats loadRegionalFormats() {
  RegionalFormats f;
  IniFile ini;
  if (!ini.load(winIniPath())) return f;
  std::string v;
  // An empty picture would format to nothing, so the default stays; the designators below may be
  // set to empty.
  if (ini.get("Intl", "sShortDate", &v) && !v.empty()) f.shortDate = v;
  if (ini.get("Intl", "sTimeFormat", &v) && !v.empty()) f.timeFormat = v;
  if (ini.get("Intl", "s1159", &v)) f.am = v;
  if (ini.get("Intl", "s2359", &v)) f.pm = v;
  return f;
}

namespace {

// Walks a picture: quoted runs are copied without their quotes ("''" gives one
// quote), and each run of one letter goes to field (letter, run length, out).
template <typename Field>
std::string formatPicture(const std::string& p, Field field) {
  std::string out;
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\'') {
      // Tested before quoted is called, which would otherwise take the first quote as an opening
      // one.
      if (i + 1 < p.size() && p[i + 1] == '\'') {
        out += '\'';
        i += 2;
      } else {
        i = quoted(p, i, &out);
      }
      continue;
    }
    size_t n = runLength(p, i);
    // The callback gets the whole run at once, so "MMMM" is one month name and not four numbers.
    field(c, n, &out);
    i += n;
  }
  return out;
}

}  // namespace

std::string formatDatePicture(const std::string& p, int year, int month, int day, int weekday) {
  return formatPicture(p, [&](char c, size_t n, std::string* out) {
    if (c == 'd') {
      // One or two letters give the number, three the first three letters of the name, more the
      // full name. A weekday outside 0 to 6 adds nothing.
      if (n <= 2)
        number(out, day, static_cast<int>(n));
      else if (weekday >= 0 && weekday < 7)
        *out += n == 3 ? std::string(kDayNames[weekday], 3) : kDayNames[weekday];
    } else if (c == 'M') {
      if (n <= 2)
        number(out, month, static_cast<int>(n));
      else if (month >= 1 && month <= 12)
        *out += n == 3 ? std::string(kMonthNames[month - 1], 3) : kMonthNames[month - 1];
    } else if (c == 'y') {
      // For 2003, y gives "3", yy "03", and three or more letters "2003".
      if (n == 1)
        number(out, year % 100, 1);
      else if (n == 2)
        number(out, year % 100, 2);
      else
        number(out, year, 4);
    } else {
      out->append(n, c);
    }
  });
}

std::string formatTimePicture(const std::string& p, int hour, int minute, int second, const std::string& am,
                              const std::string& pm) {
  const std::string& mark = hour < 12 ? am : pm;
  // Hours 0 and 12 both show as 12, and 21 as 9; the mark tells them apart.
  int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return formatPicture(p, [&](char c, size_t n, std::string* out) {
    int w = n >= 2 ? 2 : 1;
    if (c == 'h')
      number(out, h12, w);
    else if (c == 'H')
      number(out, hour, w);
    else if (c == 'm')
      number(out, minute, w);
    else if (c == 's')
      number(out, second, w);
    else if (c == 't')
      *out += n == 1 ? mark.substr(0, 1) : mark;
    else
      out->append(n, c);
  });
}

}  // namespace lx
