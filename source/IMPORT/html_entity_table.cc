/*
 * Translates HTML entity names to Windows-1252 characters or short texts, finds the name of a
 * character, and decodes numeric references. Names are searched one after the other in a constant
 * array, while the way back is a table of 256 pointers that the constructor fills from the same
 * array. decodeName is the common entry for text: it sends names beginning with '#' to
 * decodeNumber and the others to lookup, then appends the result. The instance is const once
 * built, so callers share it without changing it.
 */
#include "IMPORT/html_entity_table.h"

#include <cstring>

#include "OBJECTS/xstring.h"
#include "platform/char_maps.h"

namespace {

using Entry = HtmlEntityTable::Entry;

// A row has either a character and a null text, or the code 0 and a text; decodeName relies on a
// text being there when the code is 0. The number of rows must equal kEntryCount: one too many
// does not compile, and one too few would leave a null name for strcmp.
const Entry kEntries[HtmlEntityTable::kEntryCount] = {
    {"lt", 60, nullptr},      {"gt", 62, nullptr},      {"amp", 38, nullptr},     {"quot", 34, nullptr},
    {"nbsp", 32, nullptr},    {"reg", 0, "(r)"},        {"trade", 0, "(tm)"},     {"copy", 0, "(c)"},
    {"iexcl", 161, nullptr},  {"cent", 162, nullptr},   {"pound", 163, nullptr},  {"curren", 164, nullptr},
    {"yen", 165, nullptr},    {"brvbar", 166, nullptr}, {"sect", 167, nullptr},   {"uml", 168, nullptr},
    {"ordf", 170, nullptr},   {"laquo", 171, nullptr},  {"not", 172, nullptr},    {"shy", 173, nullptr},
    {"hibar", 175, nullptr},  {"deg", 176, nullptr},    {"plusmn", 177, nullptr}, {"sup2", 178, nullptr},
    {"sup3", 179, nullptr},   {"acute", 180, nullptr},  {"micro", 181, nullptr},  {"para", 182, nullptr},
    {"middot", 183, nullptr}, {"cedil", 184, nullptr},  {"sup1", 185, nullptr},   {"ordm", 186, nullptr},
    {"raquo", 187, nullptr},  {"frac14", 188, nullptr}, {"frac12", 189, nullptr}, {"frac34", 190, nullptr},
    {"iquest", 191, nullptr}, {"Agrave", 192, nullptr}, {"Aacute", 193, nullptr}, {"Acirc", 194, nullptr},
    {"Atilde", 195, nullptr}, {"Auml", 196, nullptr},   {"Aring", 197, nullptr},  {"AElig", 198, nullptr},
    {"Ccedil", 199, nullptr}, {"Egrave", 200, nullptr}, {"Eacute", 201, nullptr}, {"Ecirc", 202, nullptr},
    {"Euml", 203, nullptr},   {"Igrave", 204, nullptr}, {"Iacute", 205, nullptr}, {"Icirc", 206, nullptr},
    {"Iuml", 207, nullptr},   {"ETH", 208, nullptr},    {"Ntilde", 209, nullptr}, {"Ograve", 210, nullptr},
    {"Oacute", 211, nullptr}, {"Ocirc", 212, nullptr},  {"Otilde", 213, nullptr}, {"Ouml", 214, nullptr},
    {"Oslash", 216, nullptr}, {"Ugrave", 217, nullptr}, {"Uacute", 218, nullptr}, {"Ucirc", 219, nullptr},
    {"Uuml", 220, nullptr},   {"Yacute", 221, nullptr}, {"THORN", 222, nullptr},  {"szlig", 223, nullptr},
    {"agrave", 224, nullptr}, {"aacute", 225, nullptr}, {"acirc", 226, nullptr},  {"atilde", 227, nullptr},
    {"auml", 228, nullptr},   {"aring", 229, nullptr},  {"aelig", 230, nullptr},  {"ccedil", 231, nullptr},
    {"egrave", 232, nullptr}, {"eacute", 233, nullptr}, {"ecirc", 234, nullptr},  {"euml", 235, nullptr},
    {"igrave", 236, nullptr}, {"iacute", 237, nullptr}, {"icirc", 238, nullptr},  {"iuml", 239, nullptr},
    {"eth", 240, nullptr},    {"ntilde", 241, nullptr}, {"ograve", 242, nullptr}, {"oacute", 243, nullptr},
    {"ocirc", 244, nullptr},  {"otilde", 245, nullptr}, {"ouml", 246, nullptr},   {"oslash", 248, nullptr},
    {"ugrave", 249, nullptr}, {"uacute", 250, nullptr}, {"ucirc", 251, nullptr},  {"uuml", 252, nullptr},
    {"yacute", 253, nullptr}, {"thorn", 254, nullptr},  {"yuml", 255, nullptr},
};

// Controls of Windows-1252: C0, DEL and the five bytes the code page leaves
// undefined.
bool isControlByte(uint32_t c) {
  // Tab and line ends count as controls here as well, so decodeNumber has to turn them into blanks
  // before it asks.
  return c < 32 || c == 127 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

// Turns the array round. Rows with code 0 and the blank of "nbsp" are passed over, so
// getEntityName answers null for a blank. Should two rows share a character, the first one keeps
// it.
HtmlEntityTable::HtmlEntityTable() {
  for (const Entry& e : kEntries)
    if (e.code > ' ' && !names_[e.code]) names_[e.code] = e.name;
}

const HtmlEntityTable& HtmlEntityTable::instance() {
  // Built on the first call; the language makes that initialisation happen once even with several
  // threads.
  static const HtmlEntityTable table;
  return table;
}

// The comparison minds case because case tells letters apart: "Agrave" is 192 and "agrave" 224.
// *text is set to null for an entity with a character, and is left as it was when the name is
// unknown.
int32_t HtmlEntityTable::lookup(const char* name, const char** text) const {
  if (!name) return -1;
  for (const Entry& e : kEntries) {
    if (std::strcmp(e.name, name) != 0) continue;
    if (text) *text = e.text;
    return e.code;
  }
  return -1;
}

bool HtmlEntityTable::decodeName(const char* name, XString& out) const {
  // A null name skips this branch and gets -1 from lookup. When false is returned, nothing has
  // been appended to out.
  if (name && name[0] == '#') {
    const int32_t c = decodeNumber(name);
    if (c < 0) return false;
    out.appendChar(static_cast<char>(c));
    return true;
  }
  const char* text = nullptr;
  const int32_t c = lookup(name, &text);
  if (c < 0) return false;
  if (c == 0)
    out.appendText(text);
  else
    out.appendChar(static_cast<char>(c));
  return true;
}

// "#x2019" is summed up as 8217, which lies above the byte range and maps to byte 146, the right
// single quote. "#65" stays 65. A character that is no digit of the base, even a closing ';',
// makes the whole reference invalid.
int32_t HtmlEntityTable::decodeNumber(const char* text) {
  if (!text || *text != '#') return -1;
  const char* p = text + 1;
  const bool hex = *p == 'x' || *p == 'X';
  if (hex) ++p;
  // "#" and "#x" without digits are no numbers.
  if (!*p) return -1;
  // Since n stops growing once it is past 0x10FFFF, the largest product is 0x10FFFF * 16 + 15,
  // which fits in 32 bits however many digits follow.
  uint32_t n = 0;
  for (; *p; ++p) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (hex && *p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else if (hex && *p >= 'A' && *p <= 'F')
      d = *p - 'A' + 10;
    else
      return -1;
    // Past any character: held where it still names none.
    n = n > 0x10FFFF ? n : n * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  if (n == 0 || n == '\t' || n == '\n' || n == '\r' || n == '\f') return ' ';
  // The low numbers name the code page's own bytes, as pages written for
  // it use them; the rest are Unicode.
  int32_t c = n < 256 ? static_cast<int32_t>(n) : lx::codePointToWindows1252(n);
  // The check covers mapped characters and direct bytes alike: "#129" is the undefined byte 0x81
  // and becomes '?', while "#150" passes.
  if (c < 0 || isControlByte(static_cast<uint32_t>(c))) c = '?';
  return c;
}
