// Data files: each target writes the bytes as one kind of file, has the
// engine read it, and uses what was read once.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "API/user_options.h"
#include "IMPORT/alphabet.h"
#include "INDEX/field_name_table.h"
#include "INDEX/noise_list.h"
#include "INDEX/text_field_table.h"
#include "IO/io_file.h"
#include "IO/open_mode.h"
#include "OBJECTS/settings_file.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/macro_table.h"
#include "SEARCH/stemming_rules.h"
#include "SEARCH/user_thesaurus.h"
#include "fuzz_target.h"

namespace {

// Looked up by several targets below: plain and inflected words, a capital, a common short word,
// bytes above 0x7F, a hyphen and the empty word.
const char* const kWords[] = {"harbour", "Lighthouse", "running", "stemmed", "the", "\xe9t\xe9", "a-b", ""};

// The result of the read is not looked at, so the words are mapped through whatever alphabet the
// file left, also after a refused one.
void fuzzAlphabet(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("ALPHABET.DAT", data, size);
  Alphabet alphabet;
  alphabet.readFile(path.c_str());
  XString out(256);
  for (const char* word : kWords) alphabet.mapWord(out, word);
}

void fuzzStemmingRules(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("STEMMING.DAT", data, size);
  // One object serves all inputs of the process, so each read meets the rules left by the one
  // before.
  static StemmingRules rules;
  if (rules.read(path.c_str()) != 0) return;
  for (const char* word : kWords) {
    XString w(word);
    rules.stem(w);
    // A copy of its own, so stemPrefix starts from the whole word whatever stem did to w.
    XString p(word);
    rules.stemPrefix(p);
  }
}

// A file of the engine's settings form read into object.
void readSettings(GlobalSetupObject& object, const std::string& path) {
  IOFile file;
  if (file.open(path.c_str(), kOpenRead) != 0) return;
  object.readFile(file);
  file.close();
}

void fuzzMacros(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("MACROS.DAT", data, size);
  static MacroTable table;
  // The table is kept between inputs, so it is emptied first; otherwise macros of an earlier input
  // could be expanded with this one.
  table.clear();
  readSettings(table, path);
  XString request(MacroTable::kMaxRequest + 1);
  // At most the first four macros are tried, which bounds the work for a file that defines many.
  for (int i = 0; i < table.count() && i < 4; ++i) {
    // The request is built anew each round, because expand works on it in place. A macro named
    // tide gives "@tide and harbour".
    request.assign("@");
    request.appendText(table.nameAt(i));
    request.appendText(" and harbour");
    table.expand(request);
  }
}

void fuzzOptions(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("OPTIONS.DAT", data, size);
  static UserOptions options;
  // The object is reused, so the defaults are set before each read; an option the file does not
  // give then has its default and not the value of an earlier input. The limits are applied after
  // the read and before the values are used.
  options.setDefaults();
  readSettings(options, path);
  options.applyLimits();
  options.indexedWordLength();
  int32_t number = 0;
  options.getUserNameNumber("Serial", &number);
}

void fuzzSettingsFile(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("SETTINGS.DAT", data, size);
  SettingsFile file("Lexhound Settings");
  file.ignoreKeyCase();
  if (file.readPath(path.c_str()) != 0) return;
  char text[256];
  int16_t s = 0;
  int32_t l = 0;
  char c = 0;
  bool b = false;
  // Round -1 selects no section and asks for the values as the file stands after reading; rounds 0
  // to 2 select a section first and skip one that is refused. A seed has to use the key names
  // below for its values to be found.
  for (int32_t section = -1; section < 3; ++section) {
    if (section >= 0 && file.selectSection(section) != 0) continue;
    file.getString("Name", text, sizeof text);
    file.getShort("Count", s);
    file.getLong("Size", l);
    file.getChar("Mark", c);
    file.getBool("On", b);
    file.getNotBool("Off", b);
  }
}

void fuzzNoiseList(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("INDEX_N.IX", data, size);
  NoiseList noise;
  if (noise.read(path.c_str()) != 0) return;
  // build comes after the read and before the first lookup.
  noise.build();
  for (const char* word : kWords) noise.isNoise(word);
  // The list's own words are looked up as well, so lookups of listed words are run whatever the
  // input holds.
  for (int32_t i = 0; i < noise.count(); ++i) noise.isNoise(noise.word(i));
}

void fuzzFields(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("FIELDS.DAT", data, size);
  TextFieldTable table;
  // Only a negative result counts as failure here, while the other results checked in these
  // targets count any nonzero one.
  if (table.read(path.c_str()) < 0) return;
  // Rows can be limited to a file pattern, so the name ends in .txt to let rows for *.txt take
  // part.
  table.selectForFile("/docs/letter.txt");
  FieldNameTable names;
  FieldTracker tracker(names, table, nullptr);
  const char text[] = "Subject: harbour\nTo: [someone] <b>bold</b> Title: lighthouse $$$ end";
  tracker.newBlock(1);
  // The size leaves out the terminating zero. The same text follows as a second block, so that a
  // field still open at the end of the first is carried into another.
  tracker.scanBlock(text, sizeof text - 1);
  tracker.newBlock(2);
  tracker.scanBlock(text, sizeof text - 1);
}

void fuzzThesaurus(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("THESAUR.DAT", data, size);
  UserThesaurus thesaurus;
  if (thesaurus.readFile(path.c_str()) != 0) return;
  for (const char* word : kWords) {
    // A new set for each word, so nothing found for one word is there when the next is looked up.
    ExpansionWordSet related;
    thesaurus.findRelated(word, related, nullptr, 0);
    thesaurus.findWord(word);
  }
}

// A file the engine writes, by write into a scratch file of that name; its bytes.
std::string engineWritten(const std::string& name, const std::function<void(const char* path)>& write) {
  // The prefix keeps this file apart from the one writeScratch makes for the same name:
  // made-OPTIONS.DAT beside OPTIONS.DAT.
  const std::string path = lxfuzz::scratchFolder() + "/made-" + name;
  write(path.c_str());
  return lxfuzz::readBytes(path);
}

// The default alphabet as the engine writes it: every letter of the table.
std::vector<std::string> defaultAlphabet() {
  return {engineWritten("ALPHABET.DAT", [](const char* path) { Alphabet().writeFile(path); })};
}

// Every option at its default, as the engine saves them.
std::vector<std::string> defaultOptions() {
  return {engineWritten("OPTIONS.DAT", [](const char* path) {
    UserOptions options;
    options.setDefaults();
    IOFile file;
    // When the file cannot be opened nothing is written here, and the seed is whatever readBytes
    // then finds, empty if there is no file.
    if (file.open(path, kOpenWrite | kOpenCreate | kOpenTruncate) != 0) return;
    options.writeFile(file);
    file.close();
  })};
}

// Targets with seeds made by the engine are registered through a function returning the whole
// Target, since the shorter constructor sets madeSeeds to null. The function runs only when
// targets() is first called, with the engine already set up.
const lxfuzz::Registration alphabet([] {
  return std::vector<lxfuzz::Target>{
      {"alphabet-file", &fuzzAlphabet, {"tests/fuzz/seeds/alphabet-file"}, &defaultAlphabet}};
});
// The name also picks the folder of kept inputs under tests/fuzz/regressions, so renaming a target
// means renaming its folder.
const lxfuzz::Registration stemming("stemming-rules", &fuzzStemmingRules, {"tests/fuzz/seeds/stemming-rules"});
const lxfuzz::Registration macroFile("macros-file", &fuzzMacros, {"tests/fuzz/seeds/macros-file"});
const lxfuzz::Registration optionsFile([] {
  return std::vector<lxfuzz::Target>{{"options-file", &fuzzOptions, {"tests/fuzz/seeds/options-file"}, &defaultOptions}};
});
const lxfuzz::Registration settingsFile("settings-file", &fuzzSettingsFile, {"tests/fuzz/seeds/settings-file"});
const lxfuzz::Registration noiseList("noise-list", &fuzzNoiseList, {"tests/fuzz/seeds/noise-list"});
const lxfuzz::Registration fields("fields-file", &fuzzFields, {"tests/fuzz/seeds/fields-file"});
const lxfuzz::Registration thesaurus("thesaurus-file", &fuzzThesaurus, {"tests/fuzz/seeds/thesaurus-file"});

}  // namespace
