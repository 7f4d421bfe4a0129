// FormatString: a printf-style pattern filled in one value at a time. The
// text starts as the pattern and becomes the result:
//   FormatString f("Index %s has %ld words");
//   f.addText("A").addNumber(12);          // "Index A has 12 words"
//
// A placeholder is "%", then only flags ("-+ #0"), a width, a precision and
// an "l", then one of s d u x X; a "%" at the very end of the text is one
// too. "%%" becomes one "%". A "%" that does not start such a placeholder is
// kept as it stands. The search for the next placeholder always starts after
// the value just inserted, so a value (a file name, a document word) is never
// read as a pattern. A value with no placeholder left is appended after a
// blank. The result holds at most 511 chars.
#pragma once

#include <cstdint>

#include "OBJECTS/xstring.h"

class FormatString : public XString {
 public:
  FormatString();
  explicit FormatString(const char* pattern);

  // On an empty string the text becomes the pattern; else it fills the next
  // placeholder (null counts as "(null)"; at most 480 chars of it are used).
  // A placeholder with a width or precision ending in "s" prints it so.
  FormatString& addText(const char* text);
  // Fills the char's code into the next placeholder as a number; with none
  // left appends a blank and the char.
  FormatString& addChar(char c);
  // Fills n into the next placeholder (d, u, x or X; others print decimal).
  FormatString& addNumber(int32_t n);

  // Where the search for the next placeholder starts.
  int32_t scanPosition() const { return scanPos_; }

 private:
  struct Placeholder {
    int32_t start;    // index of the "%"
    int32_t size;     // chars it takes in the text (no terminator counted)
    char conversion;  // s d u x X, or 0 for one that ran to the end
    char body[12];    // flags, width and precision, "l" removed
  };

  // Finds the next placeholder from the scan position; false when none is left.
  bool nextPlaceholder(Placeholder& ph);
  // Replaces the placeholder by value; the scan position moves past it.
  void fillPlaceholder(const Placeholder& ph, const char* value);
  // Prints n with the placeholder's flags, width and precision into its place.
  void fillNumber(const Placeholder& ph, int32_t n);

  int32_t scanPos_ = 0;  // where the next placeholder search starts
};
