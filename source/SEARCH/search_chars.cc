#include "SEARCH/search_chars.h"

#include <cstring>

namespace lx {
namespace {

SearchSpecialChars& mutableChars() {
  static SearchSpecialChars chars;
  return chars;
}

}  // namespace

const SearchSpecialChars& searchChars() { return mutableChars(); }

void setSearchOptionChars(char stemming, char phonic, char fuzzy, char synonym, char weight,
                          char macro) {
  SearchSpecialChars& c = mutableChars();
  c.stemming = stemming;
  c.phonic = phonic;
  c.fuzzy = fuzzy;
  c.synonym = synonym;
  c.weight = weight;
  c.macro = macro;
}

void rangeMarker(char out[3]) {
  out[0] = searchChars().stemming;
  out[1] = out[0];
  out[2] = 0;
}

bool hasRangeMarker(const char* text) {
  if (text == nullptr || searchChars().stemming == 0) return false;
  char marker[3];
  rangeMarker(marker);
  return std::strstr(text, marker) != nullptr;
}

}  // namespace lx

void updateSearchSpecialChars() {
  lx::SearchSpecialChars& c = lx::mutableChars();
  const char order[] = {lx::kWildcardOne, lx::kWildcardAny, c.stemming, c.phonic,
                        c.fuzzy,          c.synonym,        c.weight};
  int n = 0;
  for (char ch : order) {
    if (ch != 0) c.wordChars[n++] = ch;
  }
  c.wordChars[n] = 0;
}
