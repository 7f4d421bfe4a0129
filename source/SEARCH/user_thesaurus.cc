/*
 * Keeps sets of synonyms and a sorted table with an entry for each word in them, and answers
 * lookups by returning the whole set of a matching word. The sets own the text, while a table
 * entry holds a pointer into its set along with the set's number and the word's position. Adding,
 * deleting, copying and reading must therefore change both together, and verify checks that they
 * agree. The command loop at the end runs the same operations from typed lines and reports any
 * disagreement.
 */
#include "SEARCH/user_thesaurus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "OBJECTS/message_channel.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/search_term.h"
#include "SEARCH/word_matcher.h"

namespace {

constexpr size_t kMaxLine = 8191;

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The rest of an overlong line is dropped, not carried over into the next one.
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  return true;
}

bool isBlank(const std::string& line) {
  for (char c : line) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string trimmedRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

void joined(const StringList& set, XString& out) { set.join(out, ' '); }

}  // namespace

UserThesaurus::~UserThesaurus() { clear(); }

// The sets are owned here and the entries point into their text, so both are emptied together.
void UserThesaurus::clear() {
  for (int32_t i = 0; i < sets_.getCount(); ++i) delete sets_.at(i);
  sets_.setCount(0);
  entries_.setCount(0);
}

const ThesaurusWordEntry* UserThesaurus::entryAt(int32_t i) const {
  if (i < 0 || i >= entries_.getCount()) return nullptr;
  return &entries_.at(i);
}

const char* UserThesaurus::wordAt(int32_t i) const {
  const ThesaurusWordEntry* e = entryAt(i);
  return e ? e->word : nullptr;
}

const StringList* UserThesaurus::setOfEntry(int32_t i) const {
  const ThesaurusWordEntry* e = entryAt(i);
  return e ? sets_.at(e->set) : nullptr;
}

const StringList* UserThesaurus::setAt(int32_t set) const {
  if (set < 0 || set >= sets_.getCount()) return nullptr;
  return sets_.at(set);
}

// The first entry not below word. When all are smaller it gives the last entry instead of the end:
// with "cat" and "dog", "eel" gives 1. An empty table gives -1. Callers have to compare the entry
// themselves.
int32_t UserThesaurus::lowerBound(const char* word) const {
  const int32_t n = entries_.getCount();
  if (n == 0) return -1;
  int32_t low = 0;
  int32_t high = n;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (compareStrings(entries_.at(mid).word, word) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return low < n ? low : n - 1;
}

int32_t UserThesaurus::findWord(const char* text) const {
  const int32_t at = lowerBound(text);
  if (at < 0 || compareStrings(entries_.at(at).word, text) != 0) return -1;
  return at;
}

void UserThesaurus::insertEntry(const char* word, int32_t position, int32_t set) {
  ThesaurusWordEntry e;
  e.word = word;
  e.position = position;
  e.set = set;
  const int32_t n = entries_.getCount();
  // A word beyond the last entry is appended here, because lowerBound would answer with the last
  // entry and the word would land in front of it.
  if (n == 0 || compareStrings(word, entries_.at(n - 1).word) > 0) {
    entries_.append(e);
    return;
  }
  entries_.insertAt(e, lowerBound(word));
}

int32_t UserThesaurus::appendSet(const StringList& words) {
  auto* copy = new StringList(512);
  copy->copyFrom(words);
  const int32_t set = sets_.getCount();
  sets_.append(copy);
  return set;
}

void UserThesaurus::addSet(const StringList& words) {
  StringList kept(512);
  for (int i = 0; i < words.count(); ++i) {
    XString w(words.at(i));
    w.trimRight().trimLeft();
    // Trimming serves only to find blank words; a kept word is stored as it came.
    if (w.length() > 0) kept.add(words.at(i));
  }
  if (kept.count() == 0) return;
  const int32_t set = appendSet(kept);
  // Entries must point into the stored copy, since kept and its text are gone when this method
  // returns.
  const StringList& stored = *sets_.at(set);
  for (int j = 0; j < stored.count(); ++j) insertEntry(stored.at(j), j, set);
}

void UserThesaurus::rebuildEntries() {
  entries_.setCount(0);
  for (int32_t i = 0; i < sets_.getCount(); ++i) {
    const StringList& set = *sets_.at(i);
    for (int j = 0; j < set.count(); ++j) insertEntry(set.at(j), j, i);
  }
}

void UserThesaurus::deleteSetOf(int32_t wordNum) {
  if (checkAssertion(wordNum > -1 && wordNum < getEntryCount(), "SEARCH\\userthes", 115,
                     "(wordNum > -1) && (wordNum < getEntryCount())") != 0) {
    return;
  }
  const int32_t s = entries_.at(wordNum).set;
  // Closes the gaps in place, which keeps the order without a new sort. Sets above the deleted one
  // move down by one: after deleting set 1, entries of set 2 say 1, matching the shift of the set
  // pointers below.
  int32_t out = 0;
  for (int32_t i = 0; i < entries_.getCount(); ++i) {
    ThesaurusWordEntry e = entries_.at(i);
    if (e.set == s) continue;
    if (e.set > s) --e.set;
    entries_.at(out++) = e;
  }
  entries_.setCount(out);
  delete sets_.at(s);
  for (int32_t i = s + 1; i < sets_.getCount(); ++i) sets_.at(i - 1) = sets_.at(i);
  sets_.setCount(sets_.getCount() - 1);
}

void UserThesaurus::copyFrom(const UserThesaurus& other) {
  // Without this test clear would destroy the very sets about to be copied.
  if (&other == this) return;
  clear();
  for (int32_t i = 0; i < other.sets_.getCount(); ++i) appendSet(*other.sets_.at(i));
  for (int32_t i = 0; i < other.entries_.getCount(); ++i) {
    ThesaurusWordEntry e = other.entries_.at(i);
    // The word is taken again from this object's own set, as the copied pointer still leads into
    // the other thesaurus. The order carries over unchanged.
    e.word = sets_.at(e.set)->at(e.position);
    entries_.append(e);
  }
}

// Expects the header, one set per line up to a blank line, then pairs of set number and position
// up to another blank line. Only a wrong header gives -1, and the thesaurus is then empty.
int UserThesaurus::read(std::istream& in) {
  clear();
  std::string line;
  if (!readLine(in, line) || trimmedRight(line) != kHeader) return -1;
  while (readLine(in, line) && !isBlank(line)) {
    StringList words(line.c_str(), " \r\n", '"');
    addSet(words);
  }
  // addSet made the table from the sets; the file's own table replaces it.
  int32_t total = entries_.getCount();
  entries_.setCount(0);
  while (readLine(in, line) && !isBlank(line)) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    char* end = nullptr;
    const long set = std::strtol(line.c_str(), &end, 10);
    const long position = std::strtol(line.c_str() + blank + 1, &end, 10);
    // A pair out of range is left out, which makes the count fall short and leads to the rebuild
    // below.
    if (set < 0 || set >= sets_.getCount()) continue;
    const StringList& words = *sets_.at(static_cast<int32_t>(set));
    if (position < 0 || position >= words.count()) continue;
    ThesaurusWordEntry e;
    e.word = words.at(static_cast<int>(position));
    e.position = static_cast<int32_t>(position);
    e.set = static_cast<int32_t>(set);
    entries_.append(e);
  }
  XString fault(256);
  // The file's table is kept only if it has as many entries as the sets gave, is in order and
  // points to the right words. Otherwise it is made anew from the sets, so a damaged table costs
  // no synonyms.
  if (entries_.getCount() != total || verify(fault) != 0) rebuildEntries();
  return 0;
}

int UserThesaurus::readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  return read(in);
}

void UserThesaurus::write(std::ostream& out) const {
  out << kHeader << '\n';
  XString line(8192);
  for (int32_t i = 0; i < sets_.getCount(); ++i) {
    joined(*sets_.at(i), line);
    out << line.text() << '\n';
  }
  out << '\n';
  for (int32_t i = 0; i < entries_.getCount(); ++i) {
    out << entries_.at(i).set << ' ' << entries_.at(i).position << '\n';
  }
  out << '\n';
}

void UserThesaurus::writeFile(const char* path) const {
  std::ostringstream text;
  write(text);
  // Line ends are written as CRLF, with binary mode keeping the stream from changing them;
  // readLine takes the carriage return off again.
  std::string crlf;
  for (char c : text.str()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << crlf;
}

void UserThesaurus::writeFileIfOpen(const char* path) const {
  // Opening for append tests whether the path can be written without cutting the file's contents.
  // The temporary stream is closed before writeFile opens the path again.
  if (!std::ofstream(path, std::ios::binary | std::ios::app)) return;
  writeFile(path);
}

// Checks order first, because the last pass looks words up by binary search and needs a sorted
// table. Set numbers and positions must already be in range, as the second pass indexes with them.
int UserThesaurus::verify(XString& message) const {
  const int32_t n = entries_.getCount();
  for (int32_t i = 0; i + 1 < n; ++i) {
    // Equal neighbours pass, since one word may belong to several sets.
    if (compareStrings(entries_.at(i).word, entries_.at(i + 1).word) > 0) {
      message.assign("Items out of order: # ");
      message.appendLong(i).appendText(" and # ").appendLong(i + 1);
      return -1;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const ThesaurusWordEntry& e = entries_.at(i);
    // Compares pointers, not letters: an entry with the same spelling but pointing to text
    // elsewhere is a fault.
    if (sets_.at(e.set)->at(e.position) != e.word) {
      message.assign("Pointer mismatch at item # ");
      message.appendLong(i);
      return -1;
    }
  }
  for (int32_t s = 0; s < sets_.getCount(); ++s) {
    const StringList& set = *sets_.at(s);
    for (int j = 0; j < set.count(); ++j) {
      if (findWord(set.at(j)) < 0) {
        message.assign("Missing word: ");
        message.appendText(set.at(j));
        return -1;
      }
    }
  }
  return 0;
}

void UserThesaurus::dump(std::ostream& out) const {
  out << "Synonym Sets: \n";
  XString line(8192);
  for (int32_t i = 0; i < sets_.getCount(); ++i) {
    joined(*sets_.at(i), line);
    out << i << ".\t" << line.text() << '\n';
  }
  out << "\nWords: \n";
  for (int32_t i = 0; i < entries_.getCount(); ++i) {
    const ThesaurusWordEntry& e = entries_.at(i);
    out << e.word << " set=" << e.set << " pos=" << e.position << '\n';
  }
}

void UserThesaurus::findRelated(const char* word, ExpansionWordSet& list, AbortChecker*, int) {
  XString text(1024);
  SearchTerm(word).format(text);
  text.toLower();
  WordMatcher matcher(list.stemmingRules());
  matcher.setPattern(text.text());
  XString firstKey(1024);
  matcher.getFirstKey(firstKey);
  // Starts at the first key the pattern could match. If all words are smaller this is the last
  // entry, which the match test below still has to accept.
  const int32_t start = lowerBound(firstKey.text());
  if (start < 0) return;
  for (int32_t i = start; i < entries_.getCount(); ++i) {
    const ThesaurusWordEntry& e = entries_.at(i);
    // The table is sorted, so no later entry can match once the last possible key is passed.
    if (matcher.isPastLastKey(e.word)) break;
    if (!matcher.matches(e.word)) continue;
    auto* group = new RelatedWordGroup;
    group->word.assign(e.word);
    group->description.assign("User-defined synonyms");
    group->relation.assign("Synonym (user-defined)");
    group->relationSymbol = "sy";
    const StringList& set = *sets_.at(e.set);
    for (int j = 0; j < set.count(); ++j) {
      // A word repeated within the set is added once. The matched word itself stays in, since the
      // whole set is gone through.
      if (group->words.find(set.at(j)) < 0) group->words.add(set.at(j));
    }
    list.addGroup(group);
  }
}

namespace {

// A new file "THESnnnn.TMP" in folder, made exclusively; its path, or "".
std::string makeDumpFile(const char* folder) {
  for (int n = 0; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "THES%04d.TMP", n);
    std::string path = std::string(folder && *folder ? folder : ".") + "/" + name;
    // O_EXCL makes the call fail if the name is taken, so an existing file is never reused and the
    // next number is tried. Mode 0600 leaves access to the owner alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Other errors, such as a missing folder, would come back for each number, so the search ends
    // at once.
    if (errno != EEXIST) break;
  }
  return "";
}

void reportVerify(const UserThesaurus& thesaurus, std::ostream& out, const char* dumpFolder) {
  XString fault(512);
  if (thesaurus.verify(fault) == 0) {
    return;
  }
  out << "Verify error: " << fault.text() << '\n';
  const std::string path = makeDumpFile(dumpFolder);
  if (path.empty()) return;
  thesaurus.writeFileIfOpen(path.c_str());
  out << "Thesaurus written to " << path << '\n';
}

bool verifies(const UserThesaurus& thesaurus) {
  XString fault(512);
  return thesaurus.verify(fault) == 0;
}

}  // namespace

void userThesaurusTest(std::istream& in, std::ostream& out, const char* dumpFolder) {
  UserThesaurus thesaurus;
  out << "UserThesaurus test -- enter H for help\n";
  std::string line;
  for (;;) {
    out << "--> ";
    out.flush();
    if (!std::getline(in, line)) return;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 79) line.resize(79);
    // A blank stands in for an empty line so that line[0] exists; it matches no command and brings
    // up the help text.
    if (line.empty()) line = " ";
    const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    // Starting at 1 is valid even for a one-letter line, where substr then gives an empty
    // argument.
    size_t from = 1;
    while (from < line.size() && std::isspace(static_cast<unsigned char>(line[from]))) ++from;
    const std::string argument = line.substr(from);
    switch (command) {
      case '?': {
        ExpansionWordSet set;
        thesaurus.findRelated(argument.c_str(), set, nullptr, 1);
        const char* w = set.next();
        if (w == nullptr) out << "Not found\n";
        for (; w != nullptr; w = set.next()) out << w << '\n';
        break;
      }
      case 'A':
        thesaurus.addSet(StringList(argument.c_str(), " \r\n"));
        // Prints nothing when the check succeeds, unlike the copy, delete and read commands, which
        // answer OK.
        reportVerify(thesaurus, out, dumpFolder);
        break;
      case 'C': {
        UserThesaurus copy;
        copy.copyFrom(thesaurus);
        if (verifies(copy))
          out << "OK\n";
        else
          reportVerify(copy, out, dumpFolder);
        break;
      }
      case 'D': {
        const int32_t at = thesaurus.findWord(argument.c_str());
        if (at < 0) {
          out << "Not found\n";
          break;
        }
        thesaurus.deleteSetOf(at);
        if (verifies(thesaurus))
          out << "OK\n";
        else
          reportVerify(thesaurus, out, dumpFolder);
        break;
      }
      case 'R':
        // A file that cannot be opened leaves the current words alone, because readFile returns
        // before anything is cleared; a wrong header leaves the thesaurus empty.
        if (thesaurus.readFile(argument.c_str()) != 0) {
          out << "Unable to read UserThesaurus from " << argument << '\n';
        } else if (verifies(thesaurus)) {
          out << "OK\n";
        } else {
          reportVerify(thesaurus, out, dumpFolder);
        }
        break;
      case 'W':
        thesaurus.writeFile(argument.c_str());
        out << "OK\n";
        break;
      case 'X': thesaurus.dump(out); break;
      case 'Q': return;
      default: out << "A=add, D=del, W=write, R=read, ?=Find, X=dump, Q=quit, C=copy\n"; break;
    }
  }
}
