/*
 * Decides for each byte code whether it separates, vanishes, belongs to a word or is a hyphen, and
 * what it turns into. lxhAlphabet holds the class and form tables and reads and writes them as
 * text; Alphabet condenses them, with its flags and hyphen option, into one 256-byte map. Words
 * and search requests are then translated by a lookup per byte. The map is a derived copy, so a
 * change to the tables shows in it only after buildMap has run.
 */
#include "IMPORT/alphabet.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "IO/io_file.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/option_globals.h"
#include "OBJECTS/text_utils.h"
#include "platform/char_maps.h"

namespace {

constexpr const char* kHeader = "Lexhound Alphabet File";
// Marks "the file named no option" during Alphabet::readFile; a file that names -99 is therefore
// treated as naming none.
constexpr int32_t kNoHyphenOption = -99;

// Letters and digits of Windows-1252.
bool isAlphanumeric(int c) {
  if (c < 128) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // Listed singly; any other code from 128 up counts only if one of the case maps changes it.
  if (c == 0x83 || c == 0xAA || c == 0xB5 || c == 0xBA || c == 0xDF) return true;
  return lx::upperMap()[c] != c || lx::lowerMap()[c] != c;
}

// Any option but 1 and 2 makes hyphens class 0, the same as a space. Option 4 differs from 3 only
// in Alphabet::buildMap.
uint8_t hyphenClassOf(int32_t option) {
  if (option == 1) return 1;
  if (option == 2) return 2;
  return 0;
}

// Refusing 0 also disposes of short or blank lines in a [Letters] section, where readFile supplies
// 0 for each missing byte.
bool isRefusedLetterCode(uint8_t c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\b' || c == 0;
}

bool beginsNoCase(const char* text, const char* prefix) { return strncasecmp(text, prefix, strlen(prefix)) == 0; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The codes of a section line after its first character, escapes resolved.
void unescapeCodes(const char* line, XString& out) {
  out.clear();
  const size_t n = strlen(line);
  // Starts at 1 because the first character of a code line is the leading blank, not a code.
  for (size_t i = 1; i < n; ++i) {
    int c = static_cast<unsigned char>(line[i]);
    if (c == '\\') {
      // "\5c" gives 5 * 16 + 12 = 92, the backslash itself. Digits missing at the end of the line
      // count as 0, and so does a character that is no hexadecimal digit.
      const int hi = i + 1 < n ? hexValue(line[i + 1]) : 0;
      const int lo = i + 2 < n ? hexValue(line[i + 2]) : 0;
      c = hi * 16 + lo;
      i += 2;
    }
    if (c != 0) out.appendChar(static_cast<char>(c));
  }
}

void writeEscapedClass(IOFile& f, const lxhAlphabet& a, uint8_t cls) {
  f.putc(' ');
  for (int c = 1; c < 256; ++c) {
    if (a.charClass[c] != cls) continue;
    switch (c) {
      case 8:
      case 9:
      case 10:
      case 12:
      case 13:
      // A raw line feed would end the code line, and a raw backslash would be read back as the
      // start of an escape. For 92 the digits are 92 >> 4 = 5 and 92 & 15 = 12, written "\5c".
      case '\\': {
        char esc[4];
        static const char* kDigits = "0123456789abcdef";
        esc[0] = '\\';
        esc[1] = kDigits[c >> 4];
        esc[2] = kDigits[c & 15];
        f.write(esc, 3);
        break;
      }
      default: f.putc(c);
    }
  }
  f.writeString("\n\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// lxhAlphabet

// The default tables are built once; each default alphabet (a document's
// word reader makes several) is a copy of them.
lxhAlphabet::lxhAlphabet() {
  // The Built constructor fills the static object; the default constructor would come back to this
  // line while it is being initialized.
  static const lxhAlphabet built{Built{}};
  copy(built);
}

void lxhAlphabet::clear() {
  memset(charClass, 0, sizeof charClass);
  memset(effectiveClass, 0, sizeof effectiveClass);
  memset(upper, 0, sizeof upper);
  memset(lower, 0, sizeof lower);
  memset(unaccented, 0, sizeof unaccented);
  hyphenOption = 3;
  hyphenClass = 0;
}

void lxhAlphabet::buildDefault() {
  tag = kTag;
  clear();
  // Codes missing from this string, such as '%', are spaces as well, since clear() left them in
  // class 0, which is kSpace.
  static const char kSpaceChars[] = " \t\n\r\f~`@#$^&*-+=|{[}]<>/\\':;!?(),.\"";
  for (const char* p = kSpaceChars; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    charClass[c] = kSpace;
    upper[c] = lower[c] = unaccented[c] = c;
  }
  charClass[static_cast<uint8_t>('-')] = kHyphen;
  charClass[static_cast<uint8_t>('_')] = kHyphen;
  for (int c = 1; c < 256; ++c) {
    upper[c] = lower[c] = unaccented[c] = static_cast<uint8_t>(c);
    if (isAlphanumeric(c)) charClass[c] = kLetter;
  }
  // Has to follow the assignments above, which made '_' a hyphen and '@' a space. '-' remains as
  // the one default hyphen.
  charClass[static_cast<uint8_t>('_')] = kLetter;
  charClass[static_cast<uint8_t>('@')] = kLetter;
  // The accent forms come from the compiled-in Windows-1252 table too, so
  // that an accent-insensitive index folds accents without an alphabet file.
  for (int c = 1; c < 256; ++c) {
    // Each form table still maps a code to itself here, so this looks up the code's own upper-case
    // form. Codes that are not letters keep themselves as unaccented form.
    upper[c] = lx::upperMap()[upper[c]];
    lower[c] = lx::lowerMap()[lower[c]];
    if (charClass[c] == kLetter) unaccented[c] = lx::unaccentChar(static_cast<unsigned char>(c));
  }
  charClass[0] = kIgnore;
  upper[0] = lower[0] = 0;
  for (int c = 1; c < 256; ++c) effectiveClass[c] = charClass[c] == kHyphen ? hyphenClass : charClass[c];
}

// The copy constructor runs this on uninitialized memory, so every field has to be assigned here,
// a newly added one too.
void lxhAlphabet::copy(const lxhAlphabet& other) {
  if (&other == this) return;
  tag = kTag;
  memcpy(charClass, other.charClass, sizeof charClass);
  memcpy(effectiveClass, other.effectiveClass, sizeof effectiveClass);
  memcpy(upper, other.upper, sizeof upper);
  memcpy(lower, other.lower, sizeof lower);
  memcpy(unaccented, other.unaccented, sizeof unaccented);
  hyphenOption = other.hyphenOption;
  hyphenClass = other.hyphenClass;
}

// Resets the three forms to the code itself, which undoes an earlier setLetter. Called on an
// Alphabet, this and the other class setters do not rebuild its character map.
void lxhAlphabet::setSpace(uint8_t code) {
  charClass[code] = kSpace;
  effectiveClass[code] = kSpace;
  upper[code] = lower[code] = unaccented[code] = code;
}

void lxhAlphabet::setIgnore(uint8_t code) {
  charClass[code] = kIgnore;
  effectiveClass[code] = kIgnore;
  upper[code] = lower[code] = unaccented[code] = code;
}

void lxhAlphabet::setHyphen(uint8_t code) {
  charClass[code] = kHyphen;
  // Takes the hyphen class in force now; setHyphenOption goes over all hyphens again when the
  // option changes.
  effectiveClass[code] = hyphenClass;
  upper[code] = lower[code] = unaccented[code] = code;
}

void lxhAlphabet::setSpaces(const char* codes) {
  for (const char* p = codes; p && *p; ++p) setSpace(static_cast<uint8_t>(*p));
}
void lxhAlphabet::setIgnores(const char* codes) {
  for (const char* p = codes; p && *p; ++p) setIgnore(static_cast<uint8_t>(*p));
}
void lxhAlphabet::setHyphens(const char* codes) {
  for (const char* p = codes; p && *p; ++p) setHyphen(static_cast<uint8_t>(*p));
}

// All four codes are checked before the first write, so a refusal leaves the old entry whole. The
// upper form comes before the lower here, the reverse of the file's order.
int lxhAlphabet::setLetter(uint8_t code, uint8_t upperForm, uint8_t lowerForm, uint8_t unaccentedForm) {
  if (isRefusedLetterCode(code) || isRefusedLetterCode(upperForm) || isRefusedLetterCode(lowerForm) ||
      isRefusedLetterCode(unaccentedForm))
    return 1;
  charClass[code] = kLetter;
  effectiveClass[code] = kLetter;
  upper[code] = upperForm;
  lower[code] = lowerForm;
  unaccented[code] = unaccentedForm;
  return 0;
}

void lxhAlphabet::setHyphenOption(int32_t n) {
  hyphenOption = n;
  hyphenClass = hyphenClassOf(n);
  for (int c = 0; c < 256; ++c)
    if (charClass[c] == kHyphen) effectiveClass[c] = hyphenClass;
}

int lxhAlphabet::writeFile(const char* fileName) const {
  IOFile f;
  if (f.open(fileName, kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate) != 0) return -1;
  f.writeString(kHeader);
  f.writeString("\n\n[Letters] // Original letter, lower case, upper case, unaccented\n");
  for (int c = 1; c < 256; ++c) {
    if (charClass[c] != kLetter) continue;
    // The positions are fixed: code at 1, lower at 3, upper at 5, unaccented at 7. readFile picks
    // the bytes by these indexes, not by splitting at blanks.
    const char line[9] = {' ', static_cast<char>(c),        ' ', static_cast<char>(lower[c]),
                          ' ', static_cast<char>(upper[c]), ' ', static_cast<char>(unaccented[c]),
                          '\n'};
    f.write(line, 9);
  }
  f.writeString("\n[Hyphens]\n");
  writeEscapedClass(f, *this, kHyphen);
  f.writeString("[Spaces]\n");
  writeEscapedClass(f, *this, kSpace);
  f.writeString("[Ignore]\n");
  writeEscapedClass(f, *this, kIgnore);
  XString tail("[End]\nHyphenOption = ");
  tail.appendLong(hyphenOption);
  tail.appendChar('\n');
  f.writeString(tail.text());
  return f.close() == 0 ? 0 : -1;
}

int lxhAlphabet::readFile(const char* fileName) {
  IOFile f;
  if (fileName == nullptr || f.open(fileName, kOpenRead | kOpenEngineFile) != 0) return -1;
  XString line(1024);
  // Checked before any setter runs, so a file without the header leaves the tables as they were.
  if (f.getline(line) < 0 || !beginsNoCase(line.text(), kHeader)) {
    f.close();
    return -1;
  }
  f.getline(line);  // the line after the header is not looked at
  int32_t got = f.getline(line);
  bool ended = false;
  XString codes(1024);
  while (got >= 0 && !ended) {
    const char* t = line.text();
    if (beginsNoCase(t, "[Letters]")) {
      // Only a "[" in the first column ends the section; blank lines are passed over. A letter
      // line for "[" itself starts with a blank and is not mistaken for a heading.
      while ((got = f.getline(line)) >= 0 && line.text()[0] != '[') {
        auto at = [&line](int i) { return i < line.length() ? static_cast<uint8_t>(line.text()[i]) : uint8_t{0}; };
        setLetter(at(1), at(5), at(3), at(7));
      }
      continue;  // the line that ended the section is looked at next
    }
    // 255 stands for "no such section", because 0 is already the class of spaces.
    uint8_t cls = 255;
    if (strcasecmp(t, "[Spaces]") == 0)
      cls = kSpace;
    else if (strcasecmp(t, "[Ignore]") == 0)
      cls = kIgnore;
    else if (strcasecmp(t, "[Hyphens]") == 0)
      cls = kHyphen;
    if (cls != 255) {
      // Unlike [Letters], a code section also ends at a blank line. The outer loop then sees that
      // line, matches nothing and reads on.
      while ((got = f.getline(line)) >= 0 && !line.isBlank() && line.text()[0] != '[') {
        unescapeCodes(line.text(), codes);
        if (cls == kSpace)
          setSpaces(codes.text());
        else if (cls == kIgnore)
          setIgnores(codes.text());
        else
          setHyphens(codes.text());
      }
      continue;
    }
    if (beginsNoCase(t, "[End]")) ended = true;
    got = f.getline(line);
  }
  // Whatever the sections said, code 0 ends up ignored with all its forms 0, as the tables
  // promise.
  setIgnore(0);
  upper[0] = lower[0] = unaccented[0] = 0;
  static const char kOption[] = "HyphenOption = ";
  while (got >= 0) {
    // The last such line wins. lxhAlphabet's own setHyphenOption runs here even for an Alphabet,
    // since it is not virtual in this class, so the map is left for Alphabet::readFile to rebuild.
    if (beginsNoCase(line.text(), kOption))
      setHyphenOption(static_cast<int32_t>(strtol(line.text() + strlen(kOption), nullptr, 10)));
    got = f.getline(line);
  }
  f.close();
  return 0;
}

// ---------------------------------------------------------------------------
// Alphabet

// Like the default tables, the default map is built once and copied.
Alphabet::Alphabet() {
  // The base constructor has already copied the default tables, and flags_ and fileName_ have
  // their initial values, so just the mode and the map are left to take over.
  static const Alphabet built{Built{}};
  hyphenMode_ = built.hyphenMode_;
  memcpy(characterMap_, built.characterMap_, sizeof characterMap_);
}

void Alphabet::setAccentFolding(bool on) {
  const uint32_t old = flags_;
  flags_ = on ? (flags_ | kFoldAccents) : (flags_ & ~kFoldAccents);
  if (flags_ != old) buildMap();
}

void Alphabet::setUpperCase(bool on) {
  const uint32_t old = flags_;
  // From lower case (8), switching on gives (8 | 2) & ~8 = 2. Switching off again gives 0, not 8:
  // lower case does not come back by itself.
  flags_ = on ? ((flags_ | kUpperCase) & ~kLowerCase) : (flags_ & ~kUpperCase);
  if (flags_ != old) buildMap();
}

void Alphabet::setLowerCase(bool on) {
  const uint32_t old = flags_;
  flags_ = on ? ((flags_ | kLowerCase) & ~kUpperCase) : (flags_ & ~kLowerCase);
  if (flags_ != old) buildMap();
}

void Alphabet::setMapFlags(uint32_t flags) {
  const uint32_t old = flags_;
  flags_ = flags & (kFoldAccents | kUpperCase | kLowerCase);
  // When both case flags are given lower case wins: 2 | 8 becomes 8.
  if (flags_ & kLowerCase) flags_ &= ~kUpperCase;
  if (flags_ != old) buildMap();
}

void Alphabet::setHyphenOption(int32_t n) {
  // Must come before buildMap, which derives the mode from the stored option.
  lxhAlphabet::setHyphenOption(n);
  buildMap();
}

void Alphabet::assign(const Alphabet& other) {
  if (&other == this) return;
  copy(other);
  assignOwn(other);
}

void Alphabet::assignOwn(const Alphabet& other) {
  memcpy(characterMap_, other.characterMap_, sizeof characterMap_);
  flags_ = other.flags_ & (kFoldAccents | kUpperCase | kLowerCase);
  hyphenMode_ = other.hyphenMode_;
  fileName_.assign(other.fileName_);
}

void Alphabet::assignTables(const lxhAlphabet& tables) {
  copy(tables);
  flags_ = kFoldAccents | kLowerCase;
  fileName_.clear();
  buildMap();
}

int Alphabet::readFile(const char* fileName, int32_t hyphensOption) {
  const Alphabet fresh;
  // Resets the flags along with the tables, so accent folding or upper case set earlier has to be
  // switched on again after a read.
  assign(fresh);
  hyphenOption = kNoHyphenOption;
  const int result = lxhAlphabet::readFile(fileName);
  if (hyphenOption == kNoHyphenOption) hyphenOption = hyphensOption;
  buildMap();
  // The name is recorded even when the read fails; callers must go by the result, not by a filled
  // fileName().
  fileName_.assign(fileName ? fileName : "");
  return result;
}

void Alphabet::buildMap() {
  switch (hyphenOption) {
    case 1: hyphenMode_ = 1; break;
    case 2: hyphenMode_ = 2; break;
    case 4: hyphenMode_ = 3; break;
    default: hyphenMode_ = 0;
  }
  for (int c = 0; c < 256; ++c) {
    // Class 3 is replaced by the mode, so a value of 3 below arises only for hyphens under option
    // 4. Option 1 drops them, 2 treats them like letters, and the others turn them into blanks.
    const uint8_t cls = charClass[c] == kHyphen ? hyphenMode_ : charClass[c];
    if (cls == 0) {
      characterMap_[c] = ' ';
    } else if (cls == 1) {
      characterMap_[c] = 0;
    } else if (cls == 3) {
      characterMap_[c] = '-';
    } else {
      uint8_t m = static_cast<uint8_t>(c);
      // Folding comes first so that the case table is asked for the plain letter; the other way
      // round, the case step would be applied to the accented form.
      if (flags_ & kFoldAccents) m = unaccented[m];
      if (flags_ & kUpperCase) m = upper[m];
      if (flags_ & kLowerCase) m = lower[m];
      characterMap_[c] = m;
    }
  }
}

int32_t Alphabet::mapWord(XString& output, const char* word) const {
  output.clear();
  // Stops early when output is full, so a long word is cut; a null word gives length 0.
  for (const char* p = word; p && *p && output.roomLeft() > 0; ++p) {
    const uint8_t m = characterMap_[static_cast<uint8_t>(*p)];
    if (m != 0) output.appendChar(static_cast<char>(m));
  }
  output.trimRight();
  return output.length();
}

namespace {

// Walks a search request as mapRequestText maps it: kept(c) for a character
// that is written as it is, mapped(c) for one that goes through the map.
template <typename Kept, typename Mapped>
void walkRequest(const char* request, char weightChar, Kept kept, Mapped mapped) {
  // The fixed characters, then the option characters of the moment.
  const lx::OptionGlobals& g = lx::optionGlobals();
  // Collected anew on each walk, because the option characters can change between calls.
  const ByteSet special{
      '?',       '*', '(', ')', '!', '\x04', g.macroChar, g.fuzzyChar, g.phoneticChar, g.synonymChar, g.stemmingChar,
      weightChar};
  bool quoted = false;
  for (const char* p = request; p && *p; ++p) {
    const char c = *p;
    // The quote itself is kept and flips the state; after an unclosed quote the whole rest of the
    // request is kept.
    if (c == '"') {
      quoted = !quoted;
      kept(c);
    } else if (quoted) {
      kept(c);
    } else if (special.has(c)) {
      kept(c);
      // In "apple:-5" the minus belongs to the weight. Sent through the map, it would become a
      // blank or vanish under most hyphen options.
      if (c == weightChar && p[1] == '-') {
        kept('-');
        ++p;
      }
    } else {
      mapped(c);
    }
  }
}

}  // namespace

void Alphabet::mapRequestText(XString& output, const char* request, char weightChar) const {
  output.clear();
  walkRequest(
      request, weightChar, [&output](char c) { output.appendChar(c); },
      [&output, this](char c) {
        const uint8_t m = characterMap_[static_cast<uint8_t>(c)];
        if (m != 0) output.appendChar(static_cast<char>(m));
      });
}

// Follows the same walk as mapRequestText, so both agree on which characters are mapped. One
// difference settles the answer, though the walk still runs to the end; a character dropped by
// both maps needs no class comparison.
bool Alphabet::mapsRequestAlike(const Alphabet& other, const char* request, char weightChar) const {
  bool alike = true;
  auto sameClass = [&](uint8_t c) {
    if (charClass[c] != other.charClass[c]) alike = false;
  };
  walkRequest(
      request, weightChar, [&](char c) { sameClass(static_cast<uint8_t>(c)); },
      [&](char c) {
        const uint8_t m = characterMap_[static_cast<uint8_t>(c)];
        if (m != other.characterMap_[static_cast<uint8_t>(c)])
          alike = false;
        else if (m != 0)
          sameClass(m);
      });
  return alike;
}

Alphabet& lx::defaultAlphabet() {
  // Never deleted, so it can still be used while other static objects are destroyed. Callers share
  // this one object, and a change made through the reference reaches all of them.
  static Alphabet* instance = new Alphabet();
  return *instance;
}
