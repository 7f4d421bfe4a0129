// The engine's three 256-byte character maps (Windows-1252 upper and lower
// case, code page 437 to Windows-1252), built once before first use and
// read-only afterwards.
#pragma once

#include <cstdint>

// Builds the maps; called by the library's static initialisation, harmless
// to call again.
void buildCaseTables();

// Replaces every byte of a NUL-terminated text by map[byte].
void translateThroughTable(char* text, const unsigned char* map);

namespace lx {

const unsigned char* upperMap();
const unsigned char* lowerMap();
const unsigned char* oemToAnsiMap();

inline char toUpperChar(char c) { return static_cast<char>(upperMap()[static_cast<unsigned char>(c)]); }
inline char toLowerChar(char c) { return static_cast<char>(lowerMap()[static_cast<unsigned char>(c)]); }

}  // namespace lx
