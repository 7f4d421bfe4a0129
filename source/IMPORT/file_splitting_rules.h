// The rules that decide which text files are split into segments, and at
// which lines, read from the rules file "fileseg.dat":
//
//   Lexhound File Splitting Rules                 (heading, skipped)
//   <name>,<marker>,<patterns>,<mode>             one rule a line
//
// Fields are separated by commas; an apostrophe quotes a field (two stand
// for one inside it), so a marker may hold commas or end in a blank. The
// patterns are file-name patterns separated by blanks, commas or
// semicolons, matched with case ignored: one holding '/' names a folder
// (its files only, not those of its subfolders), any other a file name. Mode bits: 0x2 compare ignoring
// case, and exactly one of 0x1 (the trimmed line is the marker), 0x4 (the
// marker is a regular expression found in the trimmed line), 0x8 (the
// trimmed line begins with the marker); any other mode matches no line. A
// line with fewer fields leaves the missing ones empty (mode 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OBJECTS/array_v.h"
#include "OBJECTS/string_list.h"

struct SplittingRule {
  static constexpr int32_t kIgnoreCase = 0x2;
  static constexpr int32_t kWholeLine = 0x1;
  static constexpr int32_t kRegularExpression = 0x4;
  static constexpr int32_t kLineStart = 0x8;

  int32_t mode = 0;
  char name[40] = {};
  char marker[256] = {};
  char patterns[256] = {};
};

class FileSplittingRules {
 public:
  static constexpr const char* kFileName = "fileseg.dat";
  static constexpr const char* kHeading = "Lexhound File Splitting Rules";
  static constexpr const char* kPatternSeparators = " ,;\t";

  // Reads the first of the two files that opens (the private folder's,
  // then the home folder's); either may be null. 0 when a file was read and
  // holds at least one rule, else -1.
  int load(const char* privatePath, const char* homePath);
  // Adds the rules of a rules file's text; the rules now held.
  int32_t readText(const char* text, int32_t length);
  // A rules line into rule: 0, or -1 for a blank line or the heading.
  static int parseLine(const char* line, SplittingRule& rule);

  // The first rule with a pattern that matches the document's path; -1.
  int32_t findRule(const char* documentPath) const;
  const SplittingRule* getRule(int32_t index) const;
  void addRule(const SplittingRule& rule);
  // Every pattern of every rule, in order.
  void collectPatterns(StringList& out) const;
  int32_t count() const { return rules_.getCount(); }

 private:
  ArrayV<SplittingRule> rules_{32};
  std::vector<std::vector<std::string>> patterns_;  // the patterns of each rule
};

namespace lx {

// Where the text splitter finds the rules in force: the engine hands in its
// instance's rules when it starts. The source answers null while there are
// none.
using SplittingRulesSource = const FileSplittingRules* (*)();
void setSplittingRulesSource(SplittingRulesSource source);
const FileSplittingRules* splittingRules();

}  // namespace lx
