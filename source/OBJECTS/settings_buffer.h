// DSettingsBuffer: a small store of named text values, written to and read
// back from a text file. Names are matched without case (ASCII letters
// folded) and occur at most once; pairs keep the order they were set in.
//
// File form, one pair after another:
//
//   name = value                      a value on one line
//   name = |                          a value that spans lines (or starts
//   first line                        with a bar): between the bar and
//   second line                       the next "|||"
//   |||
//
// Reading trims names and values of white space at both ends, so a value
// survives a round trip unless it has white space at an end or holds "|||"
// across lines. Lines end in a line feed.
#pragma once

#include <cstdint>

#include "OBJECTS/dstring_list.h"

class DString;

class DSettingsBuffer {
 public:
  DSettingsBuffer() = default;
  DSettingsBuffer(const DSettingsBuffer&) = delete;
  DSettingsBuffer& operator=(const DSettingsBuffer&) = delete;

  // Removes all pairs.
  void clear();
  // Removes the pair of that name, if any, then appends (name, value). A
  // null or empty value is stored as one blank.
  void set(const char* name, const char* value);
  // out = the value of name: nonzero; 0 when there is none (out unchanged).
  int32_t get(const char* name, DString& out) const;
  int32_t count() const { return count_; }
  const char* nameAt(int32_t i) const { return pairs_.at(2 * i); }  // 0 <= i < count
  const char* valueAt(int32_t i) const { return pairs_.at(2 * i + 1); }

  // Creates or truncates the file and writes every pair in order; nothing
  // is written when it cannot be opened. 0, or -1 when it could not be
  // opened or written.
  int32_t write(const char* fileName) const;
  // Clears, then loads a file written by write; a file that cannot be
  // opened leaves the buffer empty (-1).
  int32_t read(const char* fileName);

 private:
  int32_t find(const char* name) const;  // pair index, -1 when absent

  DStringList pairs_;  // name, value, name, value, ... in the order set
  int32_t count_ = 0;  // pairs
};
