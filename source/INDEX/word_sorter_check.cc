/*
 * Checks the word sorter from input to file with words that carry their expected counts in their
 * own text. An iteration fills a sorter until it reports full, writes one track, reads the work
 * file back and compares the stored counts with those decoded from the words and with a map of
 * what was added. One random generator with a fixed seed feeds the parse checks and then the
 * iterations, so runs of the same length see the same words.
 */
#include "INDEX/word_sorter_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <random>
#include <string>

#include "INDEX/merge.h"
#include "INDEX/word_sorter.h"
#include "OBJECTS/huge_buf.h"

namespace {

// A fifth of this is 102,400 bytes, above the sorter's cap, so the node area gets its full 64,000.
constexpr int kBufferBytes = 512000;
constexpr int kParseChecks = 100;

// A word whose text tells how often it was given: a letter, then eight hex
// digits of (serial << 8 | documents << 4 | positions per document).
struct RbtTestItem {
  char letter = 'A';
  uint32_t serial = 0;
  int docs = 1;
  int cites = 1;
  int repeats = 1;  // each position given this often; only one is kept

  // Letter 'C', serial 5, 3 documents and 2 positions give 0x532 and so "C00000532". The serial
  // must stay below 2^24 and both counts below 16, or the fields overlap or lose bits.
  std::string text() const {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%8.8x", letter,
                  static_cast<unsigned>((serial << 8) | static_cast<uint32_t>(docs << 4) | static_cast<uint32_t>(cites)));
    return buffer;
  }

  // The text does not carry repeats, so item keeps the value it had, and sameWord leaves it out of
  // the comparison.
  static bool parse(const std::string& text, RbtTestItem& item) {
    if (text.size() != 9 || text[0] < 'A' || text[0] > 'Z') return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str() + 1, &end, 16);
    if (end != text.c_str() + 9) return false;
    item.letter = text[0];
    item.serial = static_cast<uint32_t>(number >> 8);
    item.docs = static_cast<int>((number >> 4) & 0xF);
    item.cites = static_cast<int>(number & 0xF);
    return true;
  }

  bool sameWord(const RbtTestItem& other) const {
    return letter == other.letter && serial == other.serial && docs == other.docs && cites == other.cites;
  }

  // Documents and positions rise because the sorter drops a position below the newest. With 2
  // documents, 3 positions and 4 repeats, 24 calls give positions 3, 6 and 9, and 6 occurrences
  // are kept.
  void addTo(RBT_Sorter& sorter) const {
    const std::string word = text();
    for (int d = 1; d <= docs; ++d)
      for (int c = 1; c <= cites; ++c)
        for (int r = 0; r < repeats; ++r) sorter.add(word.data(), static_cast<int32_t>(word.size()), d, c * 3);
  }
};

RbtTestItem randomItem(std::mt19937& random, uint32_t serial) {
  RbtTestItem item;
  item.letter = static_cast<char>('A' + random() % 26);
  item.serial = serial;
  item.docs = 1 + static_cast<int>(random() % 5);
  item.cites = 1 + static_cast<int>(random() % 5);
  item.repeats = 1 + static_cast<int>(random() % 20);
  return item;
}

uint32_t readU32(const std::string& data, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3])) << 24;
}

// Walks the words from at until a zero length. A wrong word is reported and the walk goes on; a
// track cut short ends it, as the next word cannot be found.
bool verifyTrack(const std::string& data, size_t at, const std::map<std::string, RbtTestItem>& items,
                 const std::string& partial, std::ostream& out) {
  size_t seen = 0;
  bool passed = true;
  for (;;) {
    if (at + 2 > data.size()) {
      out << "RbtTestItem::verify -- track cut short\n";
      return false;
    }
    const size_t length = static_cast<uint8_t>(data[at]) | static_cast<size_t>(static_cast<uint8_t>(data[at + 1])) << 8;
    if (length == 0) break;
    if (at + 2 + length + 12 > data.size()) {
      out << "RbtTestItem::verify -- track cut short\n";
      return false;
    }
    const std::string word = data.substr(at + 2, length);
    const size_t counts = at + 2 + length;
    const uint32_t refLen = readU32(data, counts);
    const uint32_t citeCount = readU32(data, counts + 4);
    const uint32_t docCount = readU32(data, counts + 8);
    // Moved on before the checks, so that each continue below lands on the next word: 23 + refLen
    // bytes further for a 9-byte word.
    at = counts + 12 + refLen;
    // Some of its occurrences may have been refused, so its counts prove nothing.
    if (word == partial) continue;  // the item the sorter ran full on
    RbtTestItem parsed;
    const auto found = items.find(word);
    if (!RbtTestItem::parse(word, parsed) || found == items.end() || !found->second.sameWord(parsed)) {
      out << "RbtTestItem::verify -- item mismatch " << word << '\n';
      passed = false;
      continue;
    }
    ++seen;
    if (citeCount != static_cast<uint32_t>(parsed.docs * parsed.cites)) {
      out << "RbtTestItem::verify -- cite count incorrect " << word << ' ' << citeCount << '\n';
      passed = false;
    }
    if (docCount != static_cast<uint32_t>(parsed.docs)) {
      out << "RbtTestItem::verify -- doc count incorrect " << word << ' ' << docCount << '\n';
      passed = false;
    }
  }
  if (seen != items.size()) {
    out << "RbtTestItem::verify -- item mismatch: " << items.size() - seen << " words missing\n";
    passed = false;
  }
  return passed;
}

bool runIteration(std::mt19937& random, const char* mergeFile, std::ostream& out) {
  HugeBuf buffer(kBufferBytes);
  RBT_Sorter sorter;
  if (sorter.init(&buffer) != 0) {
    out << "RBT Test -- no sorter buffer\n";
    return false;
  }
  std::map<std::string, RbtTestItem> items;
  std::string partial;
  // The serial keeps the texts distinct, so items has one entry per word and its size can be held
  // against the words seen.
  for (uint32_t serial = 0; !sorter.isFull() && serial < (1u << 24); ++serial) {
    const RbtTestItem item = randomItem(random, serial);
    item.addTo(sorter);
    if (sorter.isFull())
      partial = item.text();
    else
      items[item.text()] = item;
  }
  MergeFile merge;
  if (merge.openFileBuffer(mergeFile, 0) != 0) {
    out << "RBT Test -- unable to open " << mergeFile << '\n';
    return false;
  }
  sorter.writeTrack(&merge);
  if (merge.failed() || merge.trackCount() != 1 || merge.writer()->flush() != 0) {
    out << "RBT Test -- the track could not be written\n";
    return false;
  }
  // Read while merge is alive, since the work file is deleted with it, and after the flush, which
  // puts the buffered bytes in the file.
  std::ifstream in(mergeFile, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return verifyTrack(data, static_cast<size_t>(merge.trackStart(0)), items, partial, out);
}

}  // namespace

int32_t rbtSorterTest(std::istream& in, std::ostream& out, const char* mergeFile) {
  out << "Enter number of iterations: ";
  std::string line;
  std::getline(in, line);
  // A line that is no number gives 0, and the parse checks alone then decide the result.
  const long iterations = std::strtol(line.c_str(), nullptr, 10);
  std::mt19937 random(19937u);
  bool passed = true;
  for (int i = 0; i < kParseChecks; ++i) {
    const RbtTestItem item = randomItem(random, static_cast<uint32_t>(random() & 0xFFFFFF));
    RbtTestItem back;
    if (!RbtTestItem::parse(item.text(), back) || !back.sameWord(item)) {
      out << "RbtTestItem incorrect " << item.text() << '\n';
      passed = false;
    }
  }
  for (long i = 1; i <= iterations && passed; ++i) {
    out << "RBT Test #" << i << '\n';
    passed = runIteration(random, mergeFile, out);
  }
  if (passed) out << "RBT Test PASSED\n";
  return passed ? 0 : -1;
}
