// HtmlEntityTable: the named character entities of HTML that the engine
// knows (the markup characters, a blank for "nbsp", "(c)", "(r)" and "(tm)"
// as texts, and the Latin-1 letters and signs), both ways. Names are
// matched with case. One instance serves the whole engine.
#pragma once

#include <cstdint>

class XString;

class HtmlEntityTable {
 public:
  struct Entry {
    const char* name;
    uint8_t code;      // the character, 0 when text is given instead
    const char* text;  // replacement text, or null
  };
  static constexpr int kEntryCount = 99;

  static const HtmlEntityTable& instance();

  // The entity's character (0..255), or -1 when the name is unknown. An
  // entity given as text answers 0 and its text in *text.
  int32_t lookup(const char* name, const char** text = nullptr) const;
  // Appends what the entity named name stands for to out: true when known.
  bool decodeName(const char* name, XString& out) const;
  // The name of the entity of a character, or null (a blank has none).
  const char* getEntityName(uint8_t code) const { return names_[code]; }

  // A numeric character reference ("#65", "#x2019", without the '&') as
  // one Windows-1252 byte; -1 when it is no number. Characters the code page
  // lacks give '?'; the number 0 and white-space controls give a blank, and
  // the other controls '?', so that no control byte enters the text.
  static int32_t decodeNumber(const char* text);

 private:
  HtmlEntityTable();
  const char* names_[256] = {};  // by character
};
