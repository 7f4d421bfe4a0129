// Suffix-replacement rules that reduce words to stems, read from a text file
// ("STEMMING.DAT" by default):
//
//   * comment                 lines beginning with "*", and lines of 4
//                             characters or fewer, are skipped
//   ies -> y                  suffix, blank, "->", replacement
//   3+ing ->                  minimum stem length, "+", then the rule
//   -----                     ends the rules; nothing after it is read
//
// The suffix is the text before the character in front of "->" (a blank in
// well-formed lines), trimmed; the replacement the text after "->", trimmed.
// Rules apply in file order; without rules stemming changes nothing.
#pragma once

#include <cstdint>

class XString;

struct StemRule {
  static constexpr int kTextSize = 10;  // suffix and replacement bytes, NUL included

  int16_t minStem = 0;          // shortest stem left by the rule
  char suffix[kTextSize] = {};  // cut from the end of the word
  int16_t suffixLength = 0;
  char replacement[kTextSize] = {};  // appended in its place
  int16_t replacementLength = 0;

  // 0 when the word ends with the suffix and keeps at least minStem
  // characters (the word is changed), else -1 (unchanged).
  int apply(XString& word) const;
  // The rule with suffix and replacement exchanged; -1 for an empty
  // replacement.
  int applyReversed(XString& word) const;
};

class StemmingRules {
 public:
  static constexpr int kMaxRules = 511;
  static constexpr int kMaxUses = 513;  // one rule applied this often ends stemming

  StemmingRules();
  StemmingRules(const StemmingRules&) = delete;
  StemmingRules& operator=(const StemmingRules&) = delete;

  // Replaces the rules with those of the file. 0 when at least one rule was
  // read; -1 when the file cannot be read, holds none, or has a rule line
  // without "->" (then no rules are kept).
  int read(const char* fileName);

  // Reduces the word in place. 0, or -1 (unchanged) when no rule can apply
  // to a word of its length and last character.
  int stem(XString& word) const;
  // Cuts the word to the prefix that every word of its stem's family shares;
  // the prefix length.
  int stemPrefix(XString& word) const;

  int32_t ruleCount() const { return count_; }
  const StemRule& rule(int i) const { return rules_[i]; }  // 0 <= i < ruleCount
  const char* fileName() const { return fileName_; }

 private:
  int parseLine(const char* line);  // 0 added, 1 skipped, -1 no "->"
  void buildLengthTable();

  char fileName_[80] = {};       // the file last read
  uint8_t minLength_[256] = {};  // per last character: shortest word a rule needs; 0xFF none
  StemRule rules_[kMaxRules];    // in file order
  int32_t count_ = 0;
};
