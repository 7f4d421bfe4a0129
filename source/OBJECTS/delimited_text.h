// DelimitedText: one line of separated fields (comma-separated with double
// quotes, as the callers use it), built field by field or taken apart.
#pragma once

#include "OBJECTS/xstring.h"

class DelimitedText : public XString {
 public:
  DelimitedText(int capacity, char separator = ',', char quote = '"');
  using XString::operator=;

  // The separator unless the line is empty, then the number in the current
  // radix (grouping off).
  DelimitedText& addNumber(int32_t v);
  // The separator unless the line is empty, then the field; a field that
  // holds the separator, the quote char or a blank is quoted, and quote
  // chars inside it are doubled.
  DelimitedText& addField(const char* field);
  DelimitedText& appendDoubledQuotes(const char* text);
  // Takes the first field off the line into out (quotes removed, doubled
  // quotes made single). 0 when a field was taken, -1 when the line held
  // nothing but white space.
  int takeField(XString& out);

  char separator() const { return separator_; }
  char quote() const { return quote_; }

 private:
  char separator_;  // between fields
  char quote_;      // encloses fields that need it
};
