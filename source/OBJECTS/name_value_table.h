// NameValueTable: a table of (name, value) pairs built once from a static
// list and kept sorted by name without regard to ASCII case, for lookups by
// binary search. The names are not copied: they must outlive the table.
#pragma once

#include <cstdint>

#include "OBJECTS/array_v.h"

struct NameValuePair {
  const char* name;  // static text; a blank name ends a list
  int32_t value;
};

class NameValueTable {
 public:
  // The pairs up to (not including) the first one whose name is blank.
  explicit NameValueTable(const NameValuePair* pairs);

  // The value of the first pair whose name equals name (ASCII case folded);
  // -1 when there is none.
  int32_t lookup(const char* name) const;
  int32_t getCount() const { return pairs_.getCount(); }
  const NameValuePair& at(int32_t i) const { return pairs_.at(i); }

 private:
  // Index of the first pair whose name is not less than name.
  int32_t lowerBound(const char* name) const;

  ArrayV<NameValuePair> pairs_;  // sorted by name, blocks of 32
};
