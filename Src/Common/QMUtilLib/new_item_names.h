// Free names for the host's new items: a name with a numbering suffix in
// the user's style, the name of a freshly scanned document built from the
// user's patterns with a running number and dates in the user's language,
// and the next "copy" name of an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Month and day names of the user's language. A name it does not have (an
// empty answer) is taken from the English names.
class ItemDateNames {
 public:
  virtual ~ItemDateNames() = default;
  // month 1 to 13.
  virtual std::u16string MonthName(int32_t month, bool abbreviated) const = 0;
  // day 1 (Monday) to 7 (Sunday).
  virtual std::u16string DayName(int32_t day, bool abbreviated) const = 0;
};

struct ItemDate {
  int32_t year = 0;
  int32_t month = 0;      // 1 to 12 (13 in calendars that have one)
  int32_t dayOfWeek = 0;  // 0 Sunday to 6 Saturday
  int32_t day = 0;        // of the month
};

// The current local date.
ItemDate CurrentItemDate();

// The suffix of the n-th collision: styles 1 to 4 " %.2d" to " %.5d", any
// other nothing below 2 and " (%d)" from 2 on.
std::u16string FormatNumberSuffix(int32_t style, int32_t n);

// Puts the user's numbering suffix after the name in its buffer (of nameSize
// units) until folder + name + extension names nothing that exists. False,
// with the name unchanged, when an argument is missing or the suffix does not
// fit the buffer.
bool MakeUniqueNewItemName(const char16_t* folder, char16_t* name, size_t nameSize, const char16_t* extension);

// The same on a whole path in a buffer of size units.
bool MakeUniqueFilePath(char16_t* path, size_t size);

// The first free name of a scanned document in folder (which ends in its
// separator): the user's prefix, document name and suffix patterns with a
// running number, joined by the user's separator. False when none is free.
bool MakeNewScanDocName(const std::u16string& folder, std::u16string* path, const std::u16string& extension,
                        const ItemDateNames* names = nullptr);

// The pattern filled from the date (tokens yyyy yy y MMMM MMM MM M dddd ddd dd
// d and 'quoted text'; every '/' of copied text becomes '-'), with " (n)"
// after it when n is 2 or more.
std::u16string FormatItemDate(const std::u16string& pattern, int32_t n, const ItemDate& date,
                              const ItemDateNames* names = nullptr);

// The four texts of copy names: the first-copy pattern (one text: the name),
// the numbered-copy pattern (a number and the rest), the copy prefix and a
// connector, which may be empty.
struct CopyNameTexts {
  std::u16string firstCopy;
  std::u16string numberedCopy;
  std::u16string prefix;
  std::u16string connector;
};

// The next copy name of name into *out: 1, or 0 for an empty name.
int32_t NextCopyName(const std::u16string& name, const CopyNameTexts& texts, std::u16string* out);
// The same with the four texts from the program's resource library.
int32_t NextCopyName(const std::u16string& name, const uint32_t textIds[4], std::u16string* out);

// Positions in a path: of the last '.' (0 when there is none) as *dot, after
// the last '/' as *nameStart, and that again moved right by one for every
// digit of n beyond the first as *end.
void FindNamePositions(const std::u16string& path, int32_t n, int32_t* nameStart, int32_t* dot, int32_t* end);

// Copies at most n units and always ends destination at index n - 1;
// nothing for n = 0.
void CopyTerminated(char16_t* destination, const char16_t* source, size_t n);

// Case-sensitive prefix test.
bool StartsWith(const std::u16string& text, const std::u16string& prefix);
