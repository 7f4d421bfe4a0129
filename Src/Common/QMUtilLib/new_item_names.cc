/*
 * Makes names for new, scanned and copied items. The functions that look for a free name count
 * upwards and take the first candidate for which PathExists is false; they create nothing, so
 * making the file is left to the caller. MakeUniqueFilePath splits a path and leaves the search to
 * MakeUniqueNewItemName, while MakeNewScanDocName builds its parts with FormatItemDate.
 * NextCopyName works on the text alone and does not look at the disk. A failed search leaves the
 * caller's buffer or string as it was.
 */
#include "new_item_names.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "host_config.h"
#include "path_helpers.h"
#include "platform/resource_strings.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"

namespace {

constexpr const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr const char16_t* kShortMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr const char16_t* kDays[] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                     u"Friday", u"Saturday", u"Sunday"};
constexpr const char16_t* kShortDays[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};

// An empty answer from names falls back to the English tables; the range check comes before them
// because month - 1 is used as an index.
std::u16string monthName(int32_t month, bool abbreviated, const ItemDateNames* names) {
  std::u16string name = names ? names->MonthName(month, abbreviated) : std::u16string();
  if (!name.empty()) return name;
  if (month < 1 || month > 12) return u"XXX";
  return abbreviated ? kShortMonths[month - 1] : kMonths[month - 1];
}

std::u16string dayName(int32_t dayOfWeek, bool abbreviated, const ItemDateNames* names) {
  // Sunday is 0 in tm_wday but last in the tables: 0 becomes 7 and picks kDays[6].
  int32_t day = dayOfWeek == 0 ? 7 : dayOfWeek;  // 1 is Monday
  std::u16string name = names ? names->DayName(day, abbreviated) : std::u16string();
  if (!name.empty()) return name;
  if (day < 1 || day > 7) return std::u16string();
  return abbreviated ? kShortDays[day - 1] : kDays[day - 1];
}

std::u16string number(int32_t value, const char16_t* pattern) { return lx::formatText(pattern, {value}); }

// 7 with 3 digits gives "007"; a longer number is not cut, so 1000 stays "1000".
std::u16string zeroPadded(int32_t value, size_t digits) {
  return lx::formatText(u"%." + lx::utf8ToUtf16(std::to_string(digits)) + u"d", {value});
}

// A "/" would split the name into folders, so 03/05 becomes 03-05.
void copyText(std::u16string* out, char16_t c) { out->push_back(c == u'/' ? u'-' : c); }

size_t length(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// The run of decimal digits at the start of text: its length, and its value
// (at most INT64_MAX / 10, so that any run too long reads as too large).
size_t leadingNumber(const std::u16string& text, int64_t* value) {
  size_t n = 0;
  *value = 0;
  while (n < text.size() && text[n] >= u'0' && text[n] <= u'9') {
    // Checked before multiplying: the largest value let through, 922337203685477579, gives at most
    // 9223372036854775799, which still fits. Later digits only add to the length.
    if (*value < INT64_MAX / 10) *value = *value * 10 + (text[n] - u'0');
    ++n;
  }
  return n;
}

// 1 is no copy number, since the text of a first copy is given none; the upper bound keeps k + 1
// within 32 bits.
bool validCopyNumber(int64_t k) { return k >= 2 && k < 1073741825; }

}  // namespace

ItemDate CurrentItemDate() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return ItemDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_wday, local.tm_mday};
}

std::u16string FormatNumberSuffix(int32_t style, int32_t n) {
  switch (style) {
    case 1: return number(n, u" %.2d");
    case 2: return number(n, u" %.3d");
    case 3: return number(n, u" %.4d");
    case 4: return number(n, u" %.5d");
    // n = 1 gives no suffix here, so numbers start at " (2)"; the other styles show 1 as well, as
    // in " 01".
    default: return n < 2 ? std::u16string() : number(n, u" (%d)");
  }
}

bool MakeUniqueNewItemName(const char16_t* folder, char16_t* name, size_t nameSize, const char16_t* extension) {
  if (!folder || !name || !extension) return false;
  HostUserPreferences prefs;
  int32_t style = prefs.ItemNumbering.Get();
  std::u16string base = name;
  // An empty folder is the current one, not the root.
  std::u16string dir = *folder ? AppendBackslash(std::u16string(folder)) : std::u16string();
  std::u16string candidate = base;
  // The number is added to base, not to the last candidate. In the default style n = 1 yields base
  // once more before " (2)" is tried.
  for (int32_t n = 1; PathExists(dir + candidate + extension); ++n) {
    if (n == INT32_MAX) return false;
    candidate = base + FormatNumberSuffix(style, n);
  }
  // A name that is too long fails rather than being cut, since the cut one would not have been
  // checked.
  if (candidate.size() + 1 > nameSize) return false;
  std::memcpy(name, candidate.c_str(), (candidate.size() + 1) * sizeof(char16_t));
  return true;
}

bool MakeUniqueFilePath(char16_t* path, size_t size) {
  if (!path) return false;
  std::u16string whole = path;
  std::u16string folder = StripFileName(whole);
  std::u16string file = whole.substr(folder.size());
  // Searched in the file part only, so a dot in a folder's name starts no extension; "x.tar.gz"
  // splits into "x.tar" and ".gz".
  size_t dot = file.find_last_of(u'.');
  std::u16string extension = dot == std::u16string::npos ? std::u16string() : file.substr(dot);
  std::u16string name = file.substr(0, file.size() - extension.size());
  // The name may grow into what the buffer has beyond the folder and the
  // extension.
  if (folder.size() + extension.size() + name.size() + 1 > size) return false;
  // The check above keeps this subtraction from wrapping. With 260 units, a folder of 10 and an
  // extension of 4 leave 246: 245 for the name and one for the null that ends the whole path.
  std::vector<char16_t> buffer(size - folder.size() - extension.size(), u'\0');
  std::memcpy(buffer.data(), name.c_str(), (name.size() + 1) * sizeof(char16_t));
  if (!MakeUniqueNewItemName(folder.c_str(), buffer.data(), buffer.size(), extension.c_str())) return false;
  std::u16string result = folder + buffer.data() + extension;
  std::memcpy(path, result.c_str(), (result.size() + 1) * sizeof(char16_t));
  return true;
}

bool MakeNewScanDocName(const std::u16string& folder, std::u16string* path, const std::u16string& extension,
                        const ItemDateNames* names) {
  if (!path) return false;
  HostUserPreferences prefs;
  std::u16string prefix = prefs.ScanPrefixName.Get();
  std::u16string suffix = prefs.ScanSuffixName.Get();
  std::u16string separator = prefs.ScanSeparatorName.Get();
  std::u16string document = prefs.ScanDocName.Get();
  bool custom = prefs.ScanDocNameIsCustom.Get() != 0;
  ItemDate today = CurrentItemDate();

  // A prefix made of "n" alone, such as "nnn", is the number itself, and the suffix is then read
  // as a date pattern. Otherwise the prefix is the date pattern and the number goes to the suffix.
  bool numberedPrefix = !prefix.empty() && prefix.find_first_not_of(u'n') == std::u16string::npos;
  std::u16string prefixPart = numberedPrefix ? std::u16string() : FormatItemDate(prefix, 0, today, names);
  std::u16string suffixPattern = numberedPrefix ? FormatItemDate(suffix, 0, today, names) : std::u16string();
  // The number takes the place of the suffix's first "n", with as many
  // digits as it has letters "n".
  size_t firstN = suffix.find(u'n');
  std::u16string suffixRest;
  size_t suffixDigits = 0;
  // Letters "n" count wherever they stand: "a nn" gives the rest "a ", 2 digits and firstN 2, so
  // number 7 makes "a 07". No "n" comes before firstN, so it is a valid place in the shortened
  // text too.
  for (char16_t c : suffix) {
    if (c == u'n')
      ++suffixDigits;
    else
      suffixRest.push_back(c);
  }
  std::u16string docPart = custom ? document : FormatItemDate(document, 0, today, names);

  for (int32_t n = 1; n < INT32_MAX; ++n) {
    std::u16string first = prefixPart, last = suffixPattern;
    if (numberedPrefix) {
      first = zeroPadded(n, prefix.size());
    } else if (suffixDigits) {
      last = suffixRest;
      last.insert(firstN, zeroPadded(n, suffixDigits));
    } else {
      last = lx::formatText(u"%d", {n}) + suffix;
    }
    // Nothing is put between folder and name, so folder must bring its closing separator and
    // extension its dot.
    std::u16string name = folder;
    if (!first.empty()) name += first + separator;
    name += docPart;
    if (!last.empty()) name += separator + last;
    name += extension;
    if (!PathExists(name)) {
      *path = name;
      return true;
    }
  }
  return false;
}

std::u16string FormatItemDate(const std::u16string& pattern, int32_t n, const ItemDate& date,
                              const ItemDateNames* names) {
  std::u16string out;
  size_t i = 0;
  auto at = [&](const char16_t* token) {
    size_t len = length(token);
    if (pattern.compare(i, len, token) != 0) return false;
    i += len;
    return true;
  };
  while (i < pattern.size()) {
    // Longer tokens are tried first, or "yyyy" would be taken as four times "y". An odd run is
    // split: "yyy" in 2024 gives "24" twice.
    if (at(u"yyyy")) {
      out += number(date.year, u"%d");
    } else if (at(u"yy")) {
      out += number(date.year % 100, u"%02d");
    } else if (at(u"y")) {
      out += number(date.year % 100, u"%d");
    } else if (at(u"MMMM")) {
      out += monthName(date.month, false, names);
    } else if (at(u"MMM")) {
      out += monthName(date.month, true, names);
    } else if (at(u"MM")) {
      out += number(date.month, u"%02d");
    } else if (at(u"M")) {
      out += number(date.month, u"%d");
    } else if (at(u"dddd")) {
      out += dayName(date.dayOfWeek, false, names);
    } else if (at(u"ddd")) {
      out += dayName(date.dayOfWeek, true, names);
    } else if (at(u"dd")) {
      out += number(date.day, u"%02d");
    } else if (at(u"d")) {
      out += number(date.day, u"%d");
    } else if (at(u"'")) {
      // Quoted text is taken literally, except that "/" still becomes "-"; without a closing quote
      // it runs to the end.
      size_t close = pattern.find(u'\'', i);
      size_t end = close == std::u16string::npos ? pattern.size() : close;
      for (; i < end; ++i) copyText(&out, pattern[i]);
      if (close != std::u16string::npos) ++i;
    } else {
      copyText(&out, pattern[i++]);
    }
  }
  if (n >= 2) out += number(n, u" (%d)");
  return out;
}

// With the prefix "Copy " and the connector "of ", "a" gets the first-copy text, "Copy of a"
// becomes number 2 of "a" and "Copy 2 of a" number 3.
int32_t NextCopyName(const std::u16string& name, const CopyNameTexts& texts, std::u16string* out) {
  if (name.empty() || !out) return 0;
  auto first = [&] { return lx::formatText(texts.firstCopy, {name}); };
  auto numbered = [&](int64_t k, const std::u16string& rest) { return lx::formatText(texts.numberedCopy, {k, rest}); };
  if (!lx::startsWithNoCase(name, texts.prefix)) {
    *out = first();
    return 1;
  }
  std::u16string rest = name.substr(texts.prefix.size());
  int64_t k = 0;
  size_t digits = leadingNumber(rest, &k);
  bool numberThenBlank = digits > 0 && digits < rest.size() && rest[digits] == u' ';
  if (texts.connector.empty()) {
    // Without a connector the prefix alone marks a copy: "Copy 2 a" becomes number 3 of "a", while
    // "Copy 1 a" becomes number 2 of "1 a" because 1 is not accepted.
    if (numberThenBlank && validCopyNumber(k))
      *out = numbered(k + 1, rest.substr(digits + 1));
    else
      *out = numbered(2, rest);
    return 1;
  }
  if (lx::startsWithNoCase(rest, texts.connector)) {
    *out = numbered(2, rest.substr(texts.connector.size()));
    return 1;
  }
  std::u16string afterNumber = numberThenBlank ? rest.substr(digits + 1) : std::u16string();
  // A name with the prefix but neither form, such as "Copy shop", counts as an ordinary one and
  // gets the first-copy text.
  if (numberThenBlank && validCopyNumber(k) && lx::startsWithNoCase(afterNumber, texts.connector)) {
    *out = numbered(k + 1, afterNumber.substr(texts.connector.size()));
    return 1;
  }
  *out = first();
  return 1;
}

int32_t NextCopyName(const std::u16string& name, const uint32_t textIds[4], std::u16string* out) {
  CopyNameTexts texts;
  std::u16string* fields[4] = {&texts.firstCopy, &texts.numberedCopy, &texts.prefix, &texts.connector};
  for (int i = 0; i < 4; ++i) lx::loadResourceString(textIds[i], fields[i]);
  return NextCopyName(name, texts, out);
}

void FindNamePositions(const std::u16string& path, int32_t n, int32_t* nameStart, int32_t* dot, int32_t* end) {
  size_t lastDot = path.find_last_of(u'.');
  size_t lastSeparator = path.find_last_of(u'/');
  int32_t start = lastSeparator == std::u16string::npos ? 0 : static_cast<int32_t>(lastSeparator + 1);
  // end is the place of the last digit when n is written at the name's start: for "/a/doc.txt" and
  // 12 the start is 3 and the end 4. Widening before the minus keeps INT32_MIN from overflowing;
  // the sign is not counted.
  int32_t digits = static_cast<int32_t>(std::to_string(n < 0 ? -static_cast<int64_t>(n) : n).size());
  if (dot) *dot = lastDot == std::u16string::npos ? 0 : static_cast<int32_t>(lastDot);
  if (nameStart) *nameStart = start;
  if (end) *end = start + digits - 1;
}

// n counts the destination's units with the null: "abcdef" into 4 leaves "abc". A null source
// gives an empty text.
void CopyTerminated(char16_t* destination, const char16_t* source, size_t n) {
  if (!destination || n == 0) return;
  for (size_t i = 0; i < n; ++i) {
    destination[i] = source ? source[i] : 0;
    if (destination[i] == 0) break;
  }
  destination[n - 1] = 0;
}

// Case counts here, unlike in lx::startsWithNoCase; an empty prefix matches.
bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
