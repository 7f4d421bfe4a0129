// Field-qualified words: the one form in which the indexer stores a word
// found in a field, the searcher looks it up and the index merge renumbers
// it. The key text of such a word is
//
//   word | 0x04 | field number in lower-case hexadecimal, no leading zeros
//
// e.g. "smith" in field 31 is "smith\x04" "1f". A key without the byte 4 is a
// word of the document's body.
#pragma once

#include <cstdint>

#include "OBJECTS/xstring.h"

namespace lx {
constexpr char kFieldSeparator = '\x04';  // between a word and its field number
}  // namespace lx

// key = word, byte 4 and the field number.
void makeFieldWord(XString& key, const char* word, int32_t fieldNumber);
// Splits at the first byte 4: word and the text after the byte. -1 (word =
// the whole key, field part empty) when the key has none.
int splitFieldWord(const char* key, XString& word, XString& fieldPart);

namespace lx {
// The field number after byte 4 (hexadecimal digits up to the first other
// character; either case; of more than eight the last eight), -1 without the
// byte; word (may be null) gets the part before it.
int32_t splitFieldNumber(const char* key, XString* word);
}  // namespace lx
