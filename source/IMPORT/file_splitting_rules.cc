/*
 * Reads the file splitting rules, keeps them in order and finds the one that applies to a
 * document's path. Loading takes the first file that opens, cuts its text into lines, parses each
 * line and adds the rules that result. The patterns of a rule are split once, when it is added,
 * and kept at the same index as the rule, so an index found by pattern also fetches the rule.
 * Apart from this, one process-wide callback tells other code which rules are in force.
 */
#include "IMPORT/file_splitting_rules.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "IO/file.h"
#include "IO/open_mode.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/delimited_text.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

// Atomic because the callback may be set on one thread while another asks for the rules.
std::atomic<lx::SplittingRulesSource> gSource{nullptr};

// The whole file's bytes; false when it does not open.
bool readWholeFile(const char* path, std::string& out) {
  // load may hand in a null path, so this check comes before the open.
  if (isBlank(path)) return false;
  File file;
  if (file.open(path, kOpenRead | kOpenEngineFile) != 0) return false;
  const int64_t size = file.getSize();
  out.assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
  const int32_t got = size > 0 ? file.read(out.data(), static_cast<int32_t>(size)) : 0;
  // Cut to the bytes really read. A failed read leaves the text empty but still returns true, so
  // load does not go on to the next file.
  out.resize(static_cast<size_t>(got > 0 ? got : 0));
  file.close();
  return true;
}

// A pattern with '/' names a folder and file names in it: its folder part
// matches the path's folder and its last part the file name, so that '*'
// never reaches into a subfolder. Any other pattern matches the file name.
bool patternMatches(const char* path, const std::string& pattern) {
  const char* name = std::strrchr(path, '/');
  const size_t slash = pattern.rfind('/');
  if (slash == std::string::npos) return wildcardMatchNoCase(name ? name + 1 : path, pattern.c_str());
  if (!name) return false;
  const std::string folder(path, static_cast<size_t>(name - path));
  return wildcardMatchNoCase(folder.c_str(), pattern.substr(0, slash).c_str()) &&
         wildcardMatchNoCase(name + 1, pattern.c_str() + slash + 1);
}

}  // namespace

namespace lx {

void setSplittingRulesSource(SplittingRulesSource source) { gSource = source; }

const FileSplittingRules* splittingRules() {
  // Read once into a local, so that the null test and the call use the same pointer even if the
  // source is changed in between.
  const SplittingRulesSource source = gSource;
  return source ? source() : nullptr;
}

}  // namespace lx

int FileSplittingRules::load(const char* privatePath, const char* homePath) {
  std::string text;
  const char* read = nullptr;
  // The order sets the precedence: the home file is tried only when the private one does not open,
  // not when it holds no rules.
  for (const char* path : {privatePath, homePath}) {
    if (readWholeFile(path, text)) {
      read = path;
      break;
    }
  }
  if (!read) {
    debugLog("FileSplittingRules: no rules file");
    return -1;
  }
  debugLogString("FileSplittingRules read from", read);
  return readText(text.data(), static_cast<int32_t>(text.size())) > 0 ? 0 : -1;
}

int32_t FileSplittingRules::readText(const char* text, int32_t length) {
  std::string line;
  // Runs one step past the text so that a last line without a line break is parsed too. When the
  // text does end in one, the extra step gives an empty line, which parseLine refuses.
  for (int32_t i = 0; i <= length; ++i) {
    if (i < length && text[i] != '\n') {
      line.push_back(text[i]);
      continue;
    }
    SplittingRule rule;
    if (parseLine(line.c_str(), rule) == 0) addRule(rule);
    line.clear();
  }
  return count();
}

int FileSplittingRules::parseLine(const char* line, SplittingRule& rule) {
  // Cleared first, so that a refused line or missing fields leave nothing of an earlier rule
  // behind.
  rule = SplittingRule();
  DelimitedText rest(2048, ',', '\'');
  rest = line ? line : "";
  // Trimming the whole line also drops the carriage return of a CRLF file, which would otherwise
  // spoil the heading comparison.
  rest.trimRight();
  if (rest.isBlank() || rest.compareNoCase(kHeading) == 0) return -1;
  XString field(2048);
  rest.takeField(field);
  field.trimRight();
  copyString(rule.name, field.text(), sizeof rule.name);
  field.clear();
  rest.takeField(field);  // the marker keeps its blanks
  copyString(rule.marker, field.text(), sizeof rule.marker);
  field.clear();
  rest.takeField(field);
  field.trimRight();
  copyString(rule.patterns, field.text(), sizeof rule.patterns);
  field.clear();
  rest.takeField(field);
  // Read in base 10: "10" gives 0x8 | 0x2, while an empty field, or one written as 0x8, gives 0, a
  // mode that matches no line.
  rule.mode = static_cast<int32_t>(std::strtol(field.text(), nullptr, 10));
  return 0;
}

// rules_ and patterns_ must grow together, since findRule returns an index into one that getRule
// uses on the other.
void FileSplittingRules::addRule(const SplittingRule& rule) {
  rules_.append(rule);
  const StringList list(rule.patterns, kPatternSeparators);
  std::vector<std::string> patterns;
  for (int i = 0; i < list.count(); ++i) patterns.emplace_back(list.at(i));
  patterns_.push_back(std::move(patterns));
}

int32_t FileSplittingRules::findRule(const char* documentPath) const {
  if (!documentPath) return -1;
  // The first matching rule wins, so a narrow rule has to stand before a broader one in the file.
  for (size_t i = 0; i < patterns_.size(); ++i)
    for (const std::string& pattern : patterns_[i])
      if (patternMatches(documentPath, pattern)) return static_cast<int32_t>(i);
  return -1;
}

// Takes findRule's result unchecked, as -1 gives null. The pointer is to the stored rule, not to a
// copy.
const SplittingRule* FileSplittingRules::getRule(int32_t index) const {
  return index >= 0 && index < count() ? &rules_.at(index) : nullptr;
}

void FileSplittingRules::collectPatterns(StringList& out) const {
  for (int32_t i = 0; i < count(); ++i) {
    const StringList patterns(rules_.at(i).patterns, kPatternSeparators);
    out.addAll(patterns);
  }
}
