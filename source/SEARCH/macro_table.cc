/*
 * Expands macro references in a search request: each one found is looked up in a fixed-size table,
 * its stored text is spliced in, and the scan goes on from the same spot. Lookup compares a
 * normalised form of the reference with the names exactly as stored, so a name must be stored in
 * lower-case letters to be found. Entries come from add or from a settings file, and a successful
 * read replaces the table in place.
 */
#include "SEARCH/macro_table.h"

#include <cstring>

#include "IMPORT/alphabet.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/search_chars.h"

namespace {

// Not owned, and a table's destructor does not reset it, so setCurrent has to be called before the
// current table is destroyed.
MacroTable* gCurrent = nullptr;

constexpr int kMaxNameKept = 29;
constexpr char kTitle[] = "Lexhound Macros";

// Runs of blanks, tabs and line ends become one blank; leading ones go.
void collapseWhiteSpace(char* text) {
  char* out = text;
  bool pending = false;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      // White space is only noted here and written before the next visible character, so a
      // trailing run vanishes as well.
      pending = out != text;
      continue;
    }
    if (pending) *out++ = ' ';
    pending = false;
    *out++ = *p;
  }
  *out = 0;
}

}  // namespace

MacroTable::MacroTable() : GlobalSetupObject(kFileMacros) {}

int MacroTable::writeFile(IOFile& file) {
  SettingsFile settings(kTitle);
  settings.putShort("Count", count_);
  for (int i = 0; i < count_; ++i) {
    settings.addSection(i);
    collapseWhiteSpace(entries_[i].expansion);
    settings.putString("Name", entries_[i].name);
    settings.putString("Exp", entries_[i].expansion);
  }
  return settings.write(file);
}

int MacroTable::readFile(IOFile& file) {
  SettingsFile settings(kTitle);
  if (settings.read(file) != 0) return -1;
  int16_t n = 0;
  settings.getShort("Count", n);
  if (n > kMaxEntries) n = kMaxEntries;
  if (n < 0) n = 0;
  for (int i = 0; i < n; ++i) {
    // Cleared first, so that a section absent from the file leaves an empty entry in its place and
    // later entries keep their numbers.
    entries_[i] = Entry();
    if (settings.selectSection(i) != 0) continue;
    settings.getString("Name", entries_[i].name, kNameSize);
    settings.getString("Exp", entries_[i].expansion, kExpansionSize);
  }
  count_ = n;
  settings.selectWholeText();
  return 0;
}

MacroTable* MacroTable::current() { return gCurrent; }
void MacroTable::setCurrent(MacroTable* table) { gCurrent = table; }

int MacroTable::add(const char* name, const char* expansion) {
  if (count_ >= kMaxEntries) return -1;
  Entry& e = entries_[count_++];
  copyString(e.name, name, kNameSize);
  copyString(e.expansion, expansion, kExpansionSize);
  return 0;
}

int MacroTable::find(const char* reference) const {
  const Alphabet& a = lx::defaultAlphabet();
  char name[kMaxNameKept + 1];
  int n = 0;
  // Stored names hold at most 9 characters while up to 29 are read here, so an overlong reference
  // matches nothing instead of being cut to fit.
  for (int i = 0; reference[i] && i < kMaxNameKept; ++i) {
    uint8_t c = static_cast<uint8_t>(reference[i]);
    if (a.charClass[c] != lxhAlphabet::kLetter) continue;
    c = a.unaccented[c];
    if (a.upper[c] == c) c = a.lower[c];
    name[n++] = static_cast<char>(c);
  }
  name[n] = 0;
  for (int i = 0; i < count_; ++i) {
    if (std::strcmp(entries_[i].name, name) == 0) return i;
  }
  return -1;
}

int MacroTable::expand(XString& request) const {
  const char macro = lx::searchChars().macro;
  if (macro == 0) return 0;
  const Alphabet& a = lx::defaultAlphabet();
  int position = 0;
  // A macro that names itself, directly or through others, would expand
  // for ever: that many expansions are refused like a request grown too long.
  int expansions = 0;
  for (;;) {
    const char* t = request.text();
    int at = -1;
    for (int i = position; i < request.length(); ++i) {
      if (t[i] != macro) continue;
      if (i == position || t[i - 1] == ' ' || t[i - 1] == '\t' || t[i - 1] == '(') {
        at = i;
        break;
      }
    }
    if (at < 0) return 0;
    int end = at + 1;
    while (t[end] && a.charClass[static_cast<uint8_t>(t[end])] != lxhAlphabet::kSpace) ++end;
    while (end > at + 1 && (t[end - 1] == ' ' || t[end - 1] == '\t')) --end;
    XString name(end - at + 1);
    request.substring(name, at + 1, end - at - 1);
    int entry = find(name.text());
    if (entry < 0) {
      // An unknown reference stays in the text; going on after its sign keeps the loop from
      // finding it again.
      position = at + 1;
      continue;
    }
    if (++expansions > kMaxExpansions) {
      lx::userChannel().postNumbered(135);
      return -1;
    }
    const char* expansion = entries_[entry].expansion;
    request.remove(at, end - at);
    int32_t expansionLength = static_cast<int32_t>(std::strlen(expansion));
    int32_t capacity = request.capacity() < kMaxRequest ? request.capacity() : kMaxRequest;
    // The length no longer includes the reference. With 8000 characters left and room for 8192, an
    // expansion of 191 fits and one of 192 is refused. After -1 the request is left partly
    // expanded.
    if (expansionLength + request.length() >= capacity) {
      lx::userChannel().postNumbered(135);
      return -1;
    }
    request.insert(expansion, at);
    // Not moved past the expansion, so references inside it are replaced next: "@both" becomes
    // "@fruit and @veg", and the scan goes on at "@fruit".
    position = at;
  }
}
