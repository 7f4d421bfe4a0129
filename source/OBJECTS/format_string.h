// FormatString: a printf-style pattern filled in one value at a time. The
// text starts as the pattern and becomes the result:
//   FormatString f("Index %s has %ld words");
//   f.addText("A").addNumber(12);          // "Index A has 12 words"
//
// A spec is "%", then only flags ("-+ #0"), a width, a precision and an "l",
// then one of s d u x X; a "%" at the very end of the text is a spec too.
// "%%" becomes one "%". A "%" that does not start such a spec is kept as it
// stands. The search for the next spec always starts after the value just
// inserted, so a value (a file name, a document word) is never read as a
// pattern. A value with no spec left is appended after a blank.
// The result holds at most 511 chars.
#pragma once

#include <cstdint>

#include "OBJECTS/xstring.h"

class FormatString : public XString {
 public:
  FormatString();
  explicit FormatString(const char* pattern);

  // On an empty string the text becomes the pattern; else it fills the next
  // spec (null counts as "(null)"; at most 480 chars of it are used). A spec
  // with a width or precision ending in "s" prints it that way.
  FormatString& addText(const char* text);
  // Fills the char's code into the next spec as a number; with no spec left
  // appends a blank and the char.
  FormatString& addChar(char c);
  // Fills n into the next spec (d, u, x or X; other specs print decimal).
  FormatString& addNumber(int32_t n);

  // Where the search for the next spec starts.
  int32_t scanPosition() const { return scanPos_; }

 private:
  struct Spec {
    int32_t start;  // index of the "%"
    int32_t size;   // chars of the spec in the text (the terminator not counted)
    char conversion;  // s d u x X, or 0 for a spec that ran to the end
    char body[12];  // flags, width and precision, "l" removed
  };

  // Finds the next spec from the scan position; false when none is left.
  bool nextSpec(Spec& spec);
  // Replaces the spec by value and moves the scan position past the value.
  void fillSpec(const Spec& spec, const char* value);
  // Prints n with the spec's flags, width and precision into its place.
  void fillNumber(const Spec& spec, int32_t n);

  int32_t scanPos_ = 0;  // where the next spec search starts
};
