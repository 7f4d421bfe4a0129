#include "OBJECTS/case_tables.h"

#include "platform/char_maps.h"

namespace {

struct CaseTables {
  unsigned char upper[256];
  unsigned char lower[256];
  unsigned char oem[256];

  CaseTables() {
    for (int i = 0; i < 256; ++i) {
      upper[i] = lower[i] = oem[i] = static_cast<unsigned char>(i);
    }
    lx::charUpperBuff(reinterpret_cast<char*>(upper), 256);
    lx::charLowerBuff(reinterpret_cast<char*>(lower), 256);
    lx::oemToCharBuff(reinterpret_cast<char*>(oem), reinterpret_cast<char*>(oem), 256);
  }
};

// A function-local object, so that other static initialisers may use the
// maps whatever the order of initialisation.
const CaseTables& tables() {
  static const CaseTables t;
  return t;
}

// Builds the maps when the library is loaded.
const bool kBuiltAtLoad = (buildCaseTables(), true);

}  // namespace

void buildCaseTables() { (void)tables(); }

void translateThroughTable(char* text, const unsigned char* map) {
  if (text == nullptr || map == nullptr) return;
  for (; *text; ++text) *text = static_cast<char>(map[static_cast<unsigned char>(*text)]);
}

namespace lx {

const unsigned char* upperMap() { return tables().upper; }
const unsigned char* lowerMap() { return tables().lower; }
const unsigned char* oemToAnsiMap() { return tables().oem; }

}  // namespace lx
