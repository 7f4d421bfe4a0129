/*
 * Turns a word into synset references, either from four sorted index text files or from a key
 * file. A text lookup adds a blank to the word, bisects the files for the line that starts with it
 * and parses that line's offsets; a key file lookup unpacks the references held in the info of the
 * keys it finds. Reads of a text file move one shared stream, so calls on the same object must not
 * overlap.
 */
#include "SEARCH/word_net_index.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "IO/key_search.h"
#include "IO/open_mode.h"
#include "OBJECTS/abort_checker.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/word_matcher.h"

namespace {

// The order of the files in files_, and so of the references in a result. The codes of
// letterOfCode run differently, with the adverb before the adjective.
constexpr char kIndexLetters[4] = {'n', 'v', 'a', 'r'};

std::string joinPath(const char* folder, const std::string& name) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char letterOfCode(uint32_t code) {
  switch (code) {
    case 1: return 'n';
    case 2: return 'v';
    case 3: return 'r';
    case 4: return 'a';
    default: return ' ';
  }
}

// strchr also finds the terminator, so a NUL byte in the line separates tokens like a blank.
std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::strchr(" \t\r\n", line[i]) != nullptr) ++i;
    size_t start = i;
    while (i < line.size() && std::strchr(" \t\r\n", line[i]) == nullptr) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

const char* wordNetBaseName(char partOfSpeech) {
  switch (partOfSpeech) {
    case 'n': return "noun";
    case 'v': return "verb";
    case 'a':
    case 's': return "adj";
    case 'r': return "adv";
    default: return "Unknown";
  }
}

// ---------------------------------------------------------------------------
// WordNetDataFile

int WordNetDataFile::open(const char* folder, char partOfSpeech, const char* extension, const char* prefix) {
  close();
  const std::string base = wordNetBaseName(partOfSpeech);
  std::string path = joinPath(folder, base + "." + extension);
  if (!isRegularFile(path)) path = joinPath(folder, std::string(prefix) + "." + base);
  if (!isRegularFile(path)) return -1;
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*stream) return -1;
  stream->seekg(0, std::ios::end);
  length_ = static_cast<int64_t>(stream->tellg());
  stream->seekg(0);
  // Stored last, so that a failed open leaves the object closed.
  stream_ = std::move(stream);
  return 0;
}

void WordNetDataFile::close() {
  stream_.reset();
  length_ = 0;
}

int WordNetDataFile::readLineAt(int64_t offset, std::string& line) {
  line.clear();
  if (!stream_ || offset < 0 || offset >= length_) return -1;
  // An earlier read that failed leaves its bits set, and seekg does nothing while they stand.
  stream_->clear();
  if (offset > 0) {
    stream_->seekg(offset - 1);
    if (stream_->get() != '\n') return -1;
  } else {
    stream_->seekg(0);
  }
  if (!std::getline(*stream_, line)) return -1;
  return 0;
}

int64_t WordNetDataFile::readLineFrom(int64_t offset, std::string& line) {
  line.clear();
  if (!stream_ || offset < 0 || offset >= length_) return -1;
  stream_->clear();
  int64_t start = 0;
  if (offset > 0) {
    // Starting one byte early lets a line start count as itself: with a newline at offset - 1,
    // rest is empty and start equals offset. Offset 9 with the next newline at 11 reads 3 bytes
    // from 8 on and gives 12.
    stream_->seekg(offset - 1);
    std::string rest;
    std::getline(*stream_, rest);
    if (!*stream_) return -1;
    start = offset + static_cast<int64_t>(rest.size());
  } else {
    stream_->seekg(0);
  }
  if (start >= length_ || !std::getline(*stream_, line)) return -1;
  return start;
}

bool WordNetDataFile::findLine(const std::string& key, std::string& line) {
  if (!stream_) return false;
  // The smallest position whose next line is not below the key; the line
  // found there is the only one that can begin with it.
  int64_t low = 0;
  // With lines at 0, 6 and 12 of an 18-byte file and a key that fits the line at 6, mid runs 9, 4,
  // 2, 1, 0. Position 0 alone finds a line below the key, so low ends at 1, from where the next
  // line is the one at 6.
  int64_t high = length_;
  std::string probe;
  while (low < high) {
    const int64_t mid = low + (high - low) / 2;
    const bool below = readLineFrom(mid, probe) >= 0 && probe.compare(0, key.size(), key) < 0;
    if (below)
      low = mid + 1;
    else
      high = mid;
  }
  if (readLineFrom(low, line) < 0) return false;
  return line.compare(0, key.size(), key) == 0;
}

// ---------------------------------------------------------------------------
// wnTextIndex

int wnTextIndex::open(const char* folder) {
  close();
  int opened = 0;
  for (int i = 0; i < 4; ++i) {
    if (files_[i].open(folder, kIndexLetters[i], "idx", "index") == 0) ++opened;
  }
  if (opened == 0) return -1;
  open_ = 1;
  return 0;
}

void wnTextIndex::close() {
  if (!open_) return;
  for (auto& f : files_) f.close();
  open_ = 0;
}

int32_t parseWordNetIndexLine(const std::string& line, ArrayV<WordNetReference>& references) {
  const std::vector<std::string> t = tokens(line);
  // lemma, pos, synset_cnt, p_cnt
  if (t.size() < 4) return 0;
  const char letter = t[1][0];
  // In "motor_vehicle n 1 4 @ ~ %p - 1 0 03791235", at is 4 + 4 = 8, where the sense count 1
  // stands. Two tokens follow, one more than that, so the 0 is skipped and the offset is token 10.
  // Base 10 keeps leading zeros from meaning octal.
  size_t at = 4 + static_cast<size_t>(std::strtoul(t[3].c_str(), nullptr, 10));
  if (at >= t.size()) return 0;
  const size_t senses = std::strtoul(t[at].c_str(), nullptr, 10);
  ++at;
  if (t.size() - at > senses) ++at;  // tagsense_cnt
  int32_t added = 0;
  for (size_t i = 0; i < senses && at + i < t.size(); ++i) {
    WordNetReference r;
    r.partOfSpeech = letter;
    r.offset = static_cast<uint32_t>(std::strtoul(t[at + i].c_str(), nullptr, 10));
    references.append(r);
    ++added;
  }
  return added;
}

int wnTextIndex::lookup(const char* word, ArrayV<WordNetReference>& references, AbortChecker*) {
  references.setCount(0);
  if (!open_ || word == nullptr || *word == 0) return -1;
  // The blank ends the lemma, so "cat" does not match the line of "cats".
  const std::string key = std::string(word) + " ";
  std::string line;
  for (auto& file : files_) {
    if (file.findLine(key, line)) parseWordNetIndexLine(line, references);
  }
  return references.getCount() > 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// wnTrieIndex

int wnTrieIndex::open(const char* folder) {
  close();
  const std::string path = joinPath(folder, "lxwdnet.ix");
  if (!isRegularFile(path) || keys_.open(path.c_str(), kOpenRead) != 0) return -1;
  open_ = 1;
  return 0;
}

void wnTrieIndex::close() {
  if (!open_) return;
  keys_.close();
  open_ = 0;
}

int wnTrieIndex::lookup(const char* word, ArrayV<WordNetReference>& references, AbortChecker* checker) {
  if (!open_ || word == nullptr || *word == 0) return -1;
  // References go behind those the caller already has, so success is judged by growth, not by the
  // count.
  const int32_t before = references.getCount();
  WordMatcher matcher;
  KeySearch search(&keys_, checker, kkWord, matcher);
  for (int32_t v = search.findFirst(word); v != -1; v = search.findNext()) {
    const uint8_t* info = search.info();
    for (int i = 0; i < 3; ++i) {
      const uint32_t ref = static_cast<uint32_t>(info[i * 4]) | static_cast<uint32_t>(info[i * 4 + 1]) << 8 |
                           static_cast<uint32_t>(info[i * 4 + 2]) << 16 | static_cast<uint32_t>(info[i * 4 + 3]) << 24;
      if (ref == 0) break;
      WordNetReference r;
      // 0x20000064 gives code 2, the letter 'v', and offset 100.
      r.partOfSpeech = letterOfCode(ref >> 28);
      r.offset = ref & 0x0FFFFFFFu;
      references.append(r);
    }
    // Checked once a key's references are in, so an abort keeps what was found and can still
    // return 0.
    if (checker != nullptr && checker->checkAbort() != 0) break;
  }
  return references.getCount() > before ? 0 : -1;
}
