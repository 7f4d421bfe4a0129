/*
 * Looks up a word in a WordNet database on disk and turns the synsets found into groups of related
 * words. open picks a folder, opens the data files and then one of two indexes; lookups fail until
 * an index is set. The index yields a part of speech and a byte offset, readSynset parses the data
 * line at that offset, and findRelated can follow the pointers one step before filling the
 * caller's list. The files and index are shared under one lock, which is recursive because the
 * locking methods call each other.
 */
#include "SEARCH/word_net.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBJECTS/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/search_term.h"

namespace {

// The first row must stay first: it is the answer for an unknown symbol. "~v", "@v" and "sy" are
// set by the code below rather than read as they stand from a pointer. The symbol "%s" is plain
// data, so no symbol may serve as a printf format.
const WordNetRelation kRelations[] = {
    {" ", "None", "none"},
    {"!", "Antonym", "___ is the opposite of %s"},
    {"@", "Hypernym", "%s is a kind of ___"},
    {"~", "Hyponym", "___ is a kind of %s"},
    {"~v", "Hyponym", "Particular ways to %s"},
    {"@v", "Hypernym", "To %s is one way to ___"},
    {"#m", "Member meronym", "%s is a member of ___"},
    {"#s", "Substance meronym", "%s is made of ___"},
    {"#p", "Part meronym", "%s is a part of ___"},
    {"%m", "Member holonym", "___ is a member of %s"},
    {"%s", "Substance holonym", "___ is made of %s"},
    {"%p", "Part holonym", "___ is a part of %s"},
    {"=", "Attribute", "___ is an attribute of %s"},
    {"*", "Entailment", "%s entails ___"},
    {">", "Cause", "%s causes ___"},
    {"^", "See also", "See also ___"},
    {"&", "Similar to", "Similar to"},
    {"\\", "Derived from", "Derived from"},
    {"sy", "Synonym", "Synonym"},
};

// The order must agree with dataSlot, which indexes the files opened from these letters.
constexpr char kDataLetters[4] = {'n', 'v', 'a', 'r'};
// strchr also finds the terminating zero, so a zero byte inside a line separates tokens as a blank
// does.
constexpr const char* kSeparators = " \t\r\n";

// Reads the next token of line from at; empty at the end.
std::string nextToken(const std::string& line, size_t& at) {
  while (at < line.size() && std::strchr(kSeparators, line[at]) != nullptr) ++at;
  const size_t start = at;
  while (at < line.size() && std::strchr(kSeparators, line[at]) == nullptr) ++at;
  return line.substr(start, at - start);
}

std::string underscoresToBlanks(std::string s) {
  for (char& c : s) {
    if (c == '_') c = ' ';
  }
  return s;
}

// Accepts either naming scheme. Only the noun file is looked for, so a folder holding just the
// other parts of speech is passed over.
bool holdsNounFile(const std::string& folder) {
  if (folder.empty()) return false;
  const std::string base = folder.back() == '/' ? folder : folder + "/";
  return PathName((base + "noun.dat").c_str()).exists() || PathName((base + "data.noun").c_str()).exists();
}

}  // namespace

// The reference is to a row of the static table, so callers may keep its address. Null and unknown
// symbols give the first row.
const WordNetRelation& wordNetRelation(const char* symbol) {
  if (symbol != nullptr) {
    for (const auto& row : kRelations) {
      if (std::strcmp(row.symbol, symbol) == 0) return row;
    }
  }
  return kRelations[0];
}

std::string wordNetPartOfSpeechName(char partOfSpeech) {
  switch (partOfSpeech) {
    case 'n': return "noun";
    case 'v': return "verb";
    case 'a':
    case 's': return "adjective";
    case 'r': return "adverb";
    default: return std::string(1, partOfSpeech);
  }
}

// 's', the satellite adjective, shares the adjective file with 'a'. Other letters give -1, which
// callers must check before indexing data_.
int WordNet::dataSlot(char partOfSpeech) {
  switch (partOfSpeech) {
    case 'n': return 0;
    case 'v': return 1;
    case 'a':
    case 's': return 2;
    case 'r': return 3;
    default: return -1;
  }
}

// Probes are tried in the order they are added and the first hit wins, so a given folder goes
// before the environment, the working directory and the system folder. If none fits, folder_ keeps
// its former value.
int WordNet::locate(const char* folder) {
  std::vector<std::string> probes;
  const std::string given = folder ? folder : "";
  const bool blank = given.find_first_not_of(" \t") == std::string::npos;
  if (!blank) {
    probes.push_back(given);
    PathName beside(given.c_str());
    beside.removeLastComponent().removeLastComponent().appendComponent("WORDNET");
    probes.push_back(beside.text());
  }
  const char* env = std::getenv("WNSEARCHDIR");
  if (env != nullptr && std::string(env).find_first_not_of(" \t") != std::string::npos) {
    probes.push_back(env);
  }
  char cwd[4096];
  // When the path does not fit the buffer getcwd fails, and both working-directory probes are left
  // out.
  if (::getcwd(cwd, sizeof cwd) != nullptr) {
    probes.push_back(cwd);
    PathName inside(cwd);
    inside.appendComponent("WORDNET");
    probes.push_back(inside.text());
  }
  probes.push_back("/usr/share/wordnet");
  for (const auto& probe : probes) {
    debugLogString("Checking for WordNet in ", probe.c_str());
    if (holdsNounFile(probe)) {
      debugLogString("   Found WordNet in ", probe.c_str());
      folder_ = probe.c_str();
      return 0;
    }
  }
  return -1;
}

int WordNet::open(const char* folder) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  close();
  debugLogString("WordNet:: open in ", folder ? folder : "");
  if (locate(folder) != 0) {
    debugLog("WordNet not found ");
    return -1;
  }
  int opened = 0;
  for (int i = 0; i < 4; ++i) {
    // A missing file is tolerated as long as one of the four opens; readSynset then fails only for
    // the parts of speech that are absent.
    if (data_[i].open(folder_.text(), kDataLetters[i], "dat", "data") == 0) ++opened;
  }
  if (opened == 0) return -1;
  if (trieIndex_.open(folder_.text()) == 0) {
    index_ = &trieIndex_;
    debugLog("WordNet::open 1");
  } else if (textIndex_.open(folder_.text()) == 0) {
    index_ = &textIndex_;
    debugLog("WordNet::open 2");
  } else {
    debugLog("WordNet::open 3");
    // Data files alone count as success: synsets can be read by offset, but index_ stays null, so
    // lookupSynsets returns -1.
    return 0;
  }
  open_ = true;
  return 0;
}

void WordNet::close() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  trieIndex_.close();
  textIndex_.close();
  for (auto& f : data_) f.close();
  // index_ points at one of the two members just closed, so it is reset to keep lookups away from
  // them.
  index_ = nullptr;
  open_ = false;
}

// A line such as "00000120 05 n 02 hot_dog 0 frank 1 001 @ 00000340 n 0000 | a sausage" gives file
// number 5, the words "hot dog" and "frank", one "@" pointer to offset 340, and the description
// "hot dog, frank: a sausage". The fields have no names, so they must be read in exactly this
// order.
int WordNet::readSynset(char partOfSpeech, uint32_t offset, WordNetLookupEntry& entry) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const int slot = dataSlot(partOfSpeech);
  if (slot < 0) return -1;
  std::string line;
  if (data_[slot].readLineAt(offset, line) != 0) return -1;
  size_t at = 0;
  const std::string own = nextToken(line, at);
  // A line starts with its own offset. Comparing it, as a number so that leading zeros do not
  // matter, catches an offset that lands inside a line or belongs to other data.
  if (own.empty() || own.find_first_not_of("0123456789") != std::string::npos ||
      std::strtoul(own.c_str(), nullptr, 10) != offset) {
    return -1;
  }
  entry.offset = offset;
  entry.lexFileNumber = static_cast<uint16_t>(std::strtoul(nextToken(line, at).c_str(), nullptr, 10));
  const std::string type = nextToken(line, at);
  entry.partOfSpeech = type.empty() ? ' ' : type[0];
  entry.partOfSpeechName = wordNetPartOfSpeechName(entry.partOfSpeech);
  entry.words.clear();
  entry.lexIds.clear();
  entry.pointers.clear();
  // The word count is hexadecimal, the pointer count below decimal: "10" means sixteen words but
  // ten pointers. Both loops also stop at an empty token, so a count too large for the line does
  // no harm.
  const unsigned long wordCount = std::strtoul(nextToken(line, at).c_str(), nullptr, 16);
  for (unsigned long i = 0; i < wordCount; ++i) {
    const std::string word = nextToken(line, at);
    if (word.empty()) break;
    entry.words.add(underscoresToBlanks(word).c_str());
    entry.lexIds.push_back(static_cast<uint16_t>(std::strtoul(nextToken(line, at).c_str(), nullptr, 16)));
  }
  const unsigned long pointerCount = std::strtoul(nextToken(line, at).c_str(), nullptr, 10);
  for (unsigned long i = 0; i < pointerCount; ++i) {
    std::string symbol = nextToken(line, at);
    if (symbol.empty()) break;
    // Verbs have their own wording for these two relations: "@" becomes "@v" and finds "To %s is
    // one way to ___".
    if (entry.partOfSpeech == 'v' && (symbol == "~" || symbol == "@")) symbol += "v";
    WordNetPointer p;
    // Takes the table's string, since the local symbol is gone after this round of the loop.
    p.symbol = wordNetRelation(symbol.c_str()).symbol;
    p.offset = static_cast<uint32_t>(std::strtoul(nextToken(line, at).c_str(), nullptr, 10));
    const std::string target = nextToken(line, at);
    p.partOfSpeech = target.empty() ? ' ' : target[0];
    // Unused, but it must be consumed or the next pointer would take it for its symbol.
    nextToken(line, at);  // source/target
    entry.pointers.push_back(p);
  }
  std::string description;
  const int shown = entry.words.count() < 3 ? entry.words.count() : 3;
  const size_t bar = line.find('|');
  // With five words, a line with a gloss lists three before it; a line without one lists all five,
  // as nothing else describes it.
  const int listed = bar == std::string::npos ? entry.words.count() : shown;
  for (int i = 0; i < listed; ++i) {
    if (i > 0) description += ", ";
    description += entry.words.at(i);
  }
  if (bar != std::string::npos) {
    size_t from = bar + 1;
    while (from < line.size() && std::isspace(static_cast<unsigned char>(line[from]))) ++from;
    size_t to = line.size();
    while (to > from && std::isspace(static_cast<unsigned char>(line[to - 1]))) --to;
    description += ": " + line.substr(from, to - from);
  }
  entry.description = description;
  return 0;
}

// Appends to entries without clearing them. A reference whose synset cannot be read is skipped, so
// 0 can be returned with nothing added.
int WordNet::lookupSynsets(const char* word, std::vector<WordNetLookupEntry>& entries, AbortChecker* checker) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (index_ == nullptr) return -1;
  ArrayV<WordNetReference> references{32};
  if (index_->lookup(word, references, checker) != 0) return -1;
  for (int32_t i = 0; i < references.getCount(); ++i) {
    WordNetLookupEntry entry;
    if (readSynset(references.at(i).partOfSpeech, references.at(i).offset, entry) != 0) continue;
    entry.relation = &wordNetRelation("sy");
    entries.push_back(std::move(entry));
  }
  return 0;
}

// Follows pointers one step only, so synsets that point at each other cannot cause a loop. entry
// must not be an element of entries: push_back may move the elements while its pointers are being
// walked.
void WordNet::addRelatedSynsets(const WordNetLookupEntry& entry, std::vector<WordNetLookupEntry>& entries) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (const WordNetPointer& p : entry.pointers) {
    WordNetLookupEntry target;
    if (readSynset(p.partOfSpeech, p.offset, target) != 0) continue;
    target.relation = &wordNetRelation(p.symbol);
    entries.push_back(std::move(target));
  }
}

void WordNet::findRelated(const char* word, ExpansionWordSet& list, AbortChecker* checker, int related) {
  if (word == nullptr) return;
  std::vector<WordNetLookupEntry> found;
  std::vector<WordNetLookupEntry> groups;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The text index finds whole words only, so a term's own marks
    // (stemming, fuzzy, phonic, weight) stay out of its key there; the trie
    // index's matcher reads them.
    std::string key = index_ == &textIndex_ ? SearchTerm(word).word.text() : word;
    for (char& c : key) {
      // Index keys are lower case with underscores: "Hot Dog" is looked up as "hot_dog".
      c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lookupSynsets(key.c_str(), found, checker) != 0) return;
    for (const auto& synset : found) {
      // An abort ends the gathering, but the groups collected so far still reach the list.
      if (checker != nullptr && checker->checkAbort() != 0) break;
      groups.push_back(synset);
      if (related) addRelatedSynsets(synset, groups);
    }
  }
  // Works on copies, so the lock is already released while the list is filled.
  for (const auto& synset : groups) {
    auto* group = new RelatedWordGroup;
    group->description.assign(synset.description.c_str());
    // The phrase is copied with its "%s" and "___" still in place.
    group->relation.assign(synset.relation->phrase);
    group->relationSymbol = synset.relation->symbol;
    group->partOfSpeech = synset.partOfSpeech;
    std::snprintf(group->partOfSpeechName, sizeof group->partOfSpeechName, "%s", synset.partOfSpeechName.c_str());
    for (int i = 0; i < synset.words.count(); ++i) {
      std::string w = underscoresToBlanks(synset.words.at(i));
      const size_t paren = w.find('(');
      // Drops a marker in parentheses: "alive(p)" becomes "alive". A word that begins with "(" is
      // kept whole, as cutting it would leave nothing.
      if (paren != std::string::npos && paren > 0) w.resize(paren);
      group->words.add(w.c_str());
    }
    list.addGroup(group);
  }
}
