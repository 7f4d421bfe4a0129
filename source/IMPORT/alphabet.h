// Character classes that decide which characters make up words, with the
// lower-case, upper-case and unaccented form of every code, and the map that
// word indexing uses.
//
// Alphabet file (text, LF line ends; readers also take CR LF):
//
//   Lexhound Alphabet File
//   <empty line>
//   [Letters] // Original letter, lower case, upper case, unaccented
//    L l U u            one line per letter: blank, letter, blank, lower,
//                       blank, upper, blank, unaccented (bytes as they are)
//   <empty line>
//   [Hyphens]
//    <codes>            a blank, then every code of the class, escaped
//   <empty line>
//   [Spaces] / [Ignore] likewise
//   [End]
//   HyphenOption = n
//
// Escapes in the code lines: "\" and two hexadecimal digits stand for one
// byte (\00 \08 \09 \0a \0c \0d and \5c are written); a value of 0 adds
// nothing. Sections only add to the tables they are read into.
#pragma once

#include <cstdint>

#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

// The plain tables, also handed to external viewers as they are laid out.
#pragma pack(push, 1)
class lxhAlphabet {
 public:
  static constexpr uint32_t kTag = 0x1234ABCD;
  static constexpr uint8_t kSpace = 0;
  static constexpr uint8_t kIgnore = 1;
  static constexpr uint8_t kLetter = 2;
  static constexpr uint8_t kHyphen = 3;

  lxhAlphabet();  // the default alphabet
  ~lxhAlphabet() = default;
  lxhAlphabet(const lxhAlphabet& other) { copy(other); }
  lxhAlphabet& operator=(const lxhAlphabet& other) {
    copy(other);
    return *this;
  }

  // Every code class 0 with all forms 0; hyphenOption 3, hyphenClass 0.
  void clear();
  void copy(const lxhAlphabet& other);

  void setSpace(uint8_t code);
  void setIgnore(uint8_t code);
  void setHyphen(uint8_t code);
  void setSpaces(const char* codes);
  void setIgnores(const char* codes);
  void setHyphens(const char* codes);
  // Nonzero (nothing changed) when any of the four is white space, backspace
  // or 0.
  int setLetter(uint8_t code, uint8_t upperForm, uint8_t lowerForm, uint8_t unaccentedForm);
  void setHyphenOption(int32_t n);

  int writeFile(const char* fileName) const;  // 0, -1 when it cannot be created
  // Adds what the file names to these tables. 0, or -1 when the file cannot
  // be opened or lacks the header line.
  int readFile(const char* fileName);

  uint32_t tag;                 // kTag
  uint8_t charClass[256];       // class of each code
  uint8_t effectiveClass[256];  // class, with hyphens as hyphenClass
  uint8_t upper[257];           // upper-case forms, then 0
  uint8_t lower[257];           // lower-case forms, then 0
  uint8_t unaccented[257];      // unaccented forms, then 0
  int32_t hyphenOption;         // 3 by default
  uint8_t hyphenClass;          // class of hyphens in effectiveClass

 private:
  struct Built {};
  explicit lxhAlphabet(Built) { buildDefault(); }
  void buildDefault();
};
#pragma pack(pop)
static_assert(sizeof(lxhAlphabet) == 1292, "lxhAlphabet is 1292 bytes");

class Alphabet : public lxhAlphabet {
 public:
  static constexpr uint32_t kFoldAccents = 1;
  static constexpr uint32_t kUpperCase = 2;
  static constexpr uint32_t kLowerCase = 8;
  static constexpr int32_t kDefaultHyphenOption = 3;

  Alphabet();  // default tables, lower case only, map built
  virtual ~Alphabet() = default;
  Alphabet(const Alphabet& other) : lxhAlphabet(other) { assignOwn(other); }
  Alphabet& operator=(const Alphabet& other) {
    assign(other);
    return *this;
  }

  void setAccentFolding(bool on);
  void setUpperCase(bool on);  // on switches lower case off
  void setLowerCase(bool on);  // on switches upper case off
  // kFoldAccents, kUpperCase and kLowerCase at once (upper case and lower
  // case not both), as the three switches above would leave them; the map
  // is built once.
  void setMapFlags(uint32_t flags);
  virtual void setHyphenOption(int32_t n);

  void assign(const Alphabet& other);
  // Tables from outside: accent folding and lower case, no file name.
  void assignTables(const lxhAlphabet& tables);

  // Resets to the default, then reads the file. When the file gives no
  // "HyphenOption" (or cannot be read) the hyphen option becomes
  // hyphensOption, the engine option "hyphens". The read's result.
  int readFile(const char* fileName, int32_t hyphensOption = kDefaultHyphenOption);

  // The word through the map, dropped characters left out and trailing
  // white space removed; the new length.
  int32_t mapWord(XString& output, const char* word) const;
  // The same into out, at most room characters and a NUL.
  int32_t mapWord(char* out, int32_t room, const char* word) const {
    int32_t n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(word);
    for (uint8_t c; p != nullptr && n < room && (c = *p) != 0; ++p) {
      const uint8_t m = characterMap_[c];
      out[n] = static_cast<char>(m);  // kept only when not dropped
      n += m != 0;
    }
    while (n > 0 && isWhiteChar(out[n - 1])) --n;
    out[n] = 0;
    return n;
  }
  // The same for a word of length characters, not necessarily terminated
  // (a NUL among them ends it too).
  int32_t mapWord(char* out, int32_t room, const char* word, int32_t length) const {
    const auto* p = reinterpret_cast<const uint8_t*>(word);
    if (p == nullptr || length < 0) length = 0;
    if (room < 0) room = 0;
    char* o = out;
    // o never passes p's offset, so within room's length only the input bounds it.
    const uint8_t* sure = p + (length < room ? length : room);
    for (; p < sure; ++p) {
      const uint8_t c = *p;
      if (c == 0) break;
      const uint8_t m = characterMap_[c];
      *o = static_cast<char>(m);  // kept only when not dropped
      o += m != 0;
    }
    if (p == sure)
      for (const uint8_t* end = reinterpret_cast<const uint8_t*>(word) + length; p < end && o < out + room; ++p) {
        const uint8_t c = *p;
        if (c == 0) break;
        const uint8_t m = characterMap_[c];
        *o = static_cast<char>(m);
        o += m != 0;
      }
    int32_t n = static_cast<int32_t>(o - out);
    while (n > 0 && isWhiteChar(out[n - 1])) --n;
    out[n] = 0;
    return n;
  }
  // A search request through the map; quoted text and the request's special
  // characters are kept (weightChar is the option weightChar).
  void mapRequestText(XString& output, const char* request, char weightChar = ':') const;
  void mapRequestString(XString& output, const XString& request, char weightChar = ':') const {
    mapRequestText(output, request.text(), weightChar);
  }
  // True when other maps the request as this alphabet does, character for
  // character, and the classes of every character of the mapped text are
  // alike in both.
  bool mapsRequestAlike(const Alphabet& other, const char* request, char weightChar = ':') const;

  uint8_t hyphenMode() const { return hyphenMode_; }
  uint32_t flags() const { return flags_; }
  const uint8_t* characterMap() const { return characterMap_; }
  const XString& fileName() const { return fileName_; }

 private:
  struct Built {};
  explicit Alphabet(Built) { buildMap(); }
  void buildMap();
  void assignOwn(const Alphabet& other);  // all but the tables

  uint8_t hyphenMode_ = 0;          // 0 split, 1 drop, 2 keep, 3 keep and vary
  uint8_t characterMap_[256] = {};  // mapped form of each code
  uint32_t flags_ = kLowerCase;     // kFoldAccents, kUpperCase, kLowerCase
  XString fileName_{260};           // the file last read, empty for a built one
};

namespace lx {

// The engine's default alphabet, built on first use.
Alphabet& defaultAlphabet();

}  // namespace lx
