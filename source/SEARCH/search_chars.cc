/*
 * Keeps one shared copy of the options' special characters and the word-character string built
 * from them. searchChars compares the copy with the options on every call and rebuilds it on a
 * difference, so a reference taken earlier sees the new characters too.
 */
#include "SEARCH/search_chars.h"

#include <cstring>

#include "OBJECTS/option_globals.h"

namespace lx {
namespace {

SearchSpecialChars& mutableChars() {
  static SearchSpecialChars chars;
  return chars;
}

void rebuild(SearchSpecialChars& c) {
  const OptionGlobals& g = optionGlobals();
  c.stemming = g.stemmingChar;
  c.phonic = g.phoneticChar;
  c.fuzzy = g.fuzzyChar;
  c.synonym = g.synonymChar;
  c.weight = g.weightChar;
  c.macro = g.macroChar;
  const char order[] = {kWildcardOne, kWildcardAny, c.stemming, c.phonic, c.fuzzy, c.synonym, c.weight};
  int n = 0;
  for (char ch : order) {
    // A NUL copied here would end the string early and hide the characters after it.
    if (ch != 0) c.wordChars[n++] = ch;
  }
  c.wordChars[n] = 0;
}

}  // namespace

const SearchSpecialChars& searchChars() {
  SearchSpecialChars& c = mutableChars();
  const OptionGlobals& g = optionGlobals();
  if (c.stemming != g.stemmingChar || c.phonic != g.phoneticChar || c.fuzzy != g.fuzzyChar ||
      c.synonym != g.synonymChar || c.weight != g.weightChar || c.macro != g.macroChar) {
    rebuild(c);
  }
  return c;
}

void rangeMarker(char out[3]) {
  out[0] = searchChars().stemming;
  out[1] = out[0];
  out[2] = 0;
}

bool hasRangeMarker(const char* text) {
  // With stemming off the marker would be an empty string, which strstr finds in any text.
  if (text == nullptr || searchChars().stemming == 0) return false;
  char marker[3];
  rangeMarker(marker);
  return std::strstr(text, marker) != nullptr;
}

}  // namespace lx

void updateSearchSpecialChars() { lx::rebuild(lx::mutableChars()); }
