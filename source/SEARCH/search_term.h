// One word of a request with the modifier marks written inside it: fuzzy
// marks ("%": each allows one character error, the first one ends the exact
// prefix), phonic ("#"), stemming ("~"), synonyms ("&"), a weight (":n") and,
// in index keys and fixed-up terms, byte 4 and a field number in hexadecimal.
// The characters are the engine's current ones (search_chars.h).
#pragma once

#include <cstdint>

#include "IO/field_word.h"  // makeFieldWord, splitFieldWord
#include "OBJECTS/xstring.h"

class SearchTerm {
 public:
  static constexpr int kMaxLevel = 9;

  SearchTerm() = default;
  explicit SearchTerm(const char* text) { parse(text); }

  // Splits text into the bare word and its marks; weight 1 when none.
  void parse(const char* text);
  // Writes the word back with its marks (a range word is written unchanged).
  void format(XString& out) const;

  XString word;                // the word without its modifier marks
  int32_t fieldNumber = -1;    // -1 = none
  int32_t fuzzinessLevel = 0;  // 0 to 9, from the job or the parser
  int32_t exactPrefix = -1;    // characters that must match exactly; -1 = no fuzzy mark
  int32_t errors = 0;          // character errors allowed
  int32_t phonic = 0;          // 1 = match by Soundex
  int32_t stemming = 0;        // 1 = match by stem
  int32_t synonyms = 0;        // 1 = expand through the thesauri
  int32_t weight = 1;          // user weight, within +-kMaxWeight
  // The largest weight a request gives (a node keeps it in 16 bits); a
  // larger one is taken as this.
  static constexpr int32_t kMaxWeight = 32767;

 private:
  // The word with the run of fuzzy marks that the level or the explicit
  // marks ask for.
  void insertFuzzyMarks(XString& out) const;
};

// The fuzzy tables by level.
int32_t fuzzyExactPrefix(int32_t level);
int32_t fuzzyErrors(int32_t level);

// Soundex of the word: its first character, then up to three digits.
void soundexCode(const char* word, XString& out);

// True when s matches p with at most max - used character errors; "?" in p
// matches one character and "*" any run without counting errors.
bool editMatch(const char* s, const char* p, int used, int max);
