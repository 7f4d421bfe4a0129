// The engine-wide special characters of the request language. The modifier
// characters are the options' (lx::optionGlobals, set by every options
// load); a NUL character switches its modifier off.
#pragma once

#include "IO/field_word.h"  // lx::kFieldSeparator

namespace lx {

struct SearchSpecialChars {
  char stemming = '~';  // also doubled as the numeric range marker "~~"
  char phonic = '#';
  char fuzzy = '%';
  char synonym = '&';
  char weight = ':';
  char macro = '@';
  char wordChars[16] = "?*~#%&:";  // extra characters that belong to words
};

constexpr char kWildcardOne = '?';
constexpr char kWildcardAny = '*';

// The current characters; the word characters follow a change of the
// options without waiting for updateSearchSpecialChars.
const SearchSpecialChars& searchChars();

// The numeric range marker: the stemming character twice ("~~").
void rangeMarker(char out[3]);

// True when text holds the numeric range marker.
bool hasRangeMarker(const char* text);

}  // namespace lx

// Rebuilds the word characters: "?", "*", then the stemming, phonic, fuzzy,
// synonym and weight characters in this order (NULs left out).
void updateSearchSpecialChars();
