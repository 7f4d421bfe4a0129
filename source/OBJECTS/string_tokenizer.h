// StringTokenizer: cuts a copy of a text into tokens in place. Separator
// chars are skipped; a token that begins with the quote char runs to the
// next quote char.
#pragma once

#include "OBJECTS/xstring.h"

class StringTokenizer : public XString {
 public:
  // REQUIRES: separators outlives the tokenizer (it is not copied).
  StringTokenizer(const char* text, const char* separators, char quote = '"');
  StringTokenizer(const StringTokenizer&) = delete;
  StringTokenizer& operator=(const StringTokenizer&) = delete;

  // The next token (inside the copy, valid as long as the tokenizer), or
  // null when none is left.
  const char* next();

 private:
  int32_t position_ = 0;    // where the scan goes on
  char quote_;              // opens and closes a quoted token
  const char* separators_;  // the caller's separator set
};
