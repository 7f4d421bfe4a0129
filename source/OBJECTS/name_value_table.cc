/*
 * Sorts a static pair list once and answers lookups by binary search. Building and searching share
 * compareNoCase, so both agree on the order.
 */
#include "OBJECTS/name_value_table.h"

#include "OBJECTS/text_utils.h"

namespace {

unsigned char foldAscii(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// strcmp order with ASCII letters folded; null sorts as "".
int compareNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    unsigned char x = foldAscii(*a);
    unsigned char y = foldAscii(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace

NameValueTable::NameValueTable(const NameValuePair* pairs) : pairs_(32, 1) {
  if (!pairs) return;
  for (const NameValuePair* p = pairs; !isBlank(p->name); ++p) {
    int32_t n = pairs_.getCount();
    // A list already in ascending order is appended without a search. An equal name goes to the
    // other branch, where lowerBound places it before its equals.
    if (n == 0 || compareNoCase(p->name, pairs_.at(n - 1).name) > 0) {
      pairs_.append(*p);
    } else {
      pairs_.insertAt(*p, lowerBound(p->name));
    }
  }
}

// Keeps names below lo less than name and those from hi on not less. The result may equal
// getCount(), so lookup checks it before reading.
int32_t NameValueTable::lowerBound(const char* name) const {
  int32_t lo = 0;
  int32_t hi = pairs_.getCount();
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (compareNoCase(pairs_.at(mid).name, name) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int32_t NameValueTable::lookup(const char* name) const {
  int32_t i = lowerBound(name);
  if (i < pairs_.getCount() && compareNoCase(pairs_.at(i).name, name) == 0) return pairs_.at(i).value;
  return -1;
}
