#include "IMPORT/wp_char_map.h"

#include <cstring>

#include "IO/file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

struct Mapping {
  uint8_t code;
  uint8_t character;
};

const Mapping kSet1[] = {
    {2, 0x98},   {3, 0x88},   {6, 0xB4},   {7, 0xA8},   {8, 0xAF},   {14, 0xB0},  {17, 0xB8},  {21, 0xAF},  {23, 0xDF},
    {26, 0xC1},  {27, 0xE1},  {28, 0xC2},  {29, 0xE2},  {30, 0xC4},  {31, 0xE4},  {32, 0xC0},  {33, 0xE0},  {34, 0xC5},
    {35, 0xE5},  {36, 0xC6},  {37, 0xE6},  {38, 0xC7},  {39, 0xE7},  {40, 0xC9},  {41, 0xE9},  {42, 0xCA},  {43, 0xEA},
    {44, 0xCB},  {45, 0xEB},  {46, 0xC8},  {47, 0xE8},  {48, 0xCD},  {49, 0xED},  {50, 0xCE},  {51, 0xEE},  {52, 0xCF},
    {53, 0xEF},  {54, 0xCC},  {55, 0xEC},  {56, 0xD1},  {57, 0xF1},  {58, 0xD3},  {59, 0xF3},  {60, 0xD4},  {61, 0xF4},
    {62, 0xD6},  {63, 0xF6},  {64, 0xD2},  {65, 0xF2},  {66, 0xDA},  {67, 0xFA},  {68, 0xDB},  {69, 0xFB},  {70, 0xDC},
    {71, 0xFC},  {72, 0xD9},  {73, 0xF9},  {74, 0x9F},  {75, 0xFF},  {76, 0xC3},  {77, 0xE3},  {80, 0xD8},  {81, 0xF8},
    {82, 0xD5},  {83, 0xF5},  {84, 0xDD},  {85, 0xFD},  {86, 0xD0},  {87, 0xF0},  {88, 0xDE},  {89, 0xFE},  {166, 0x8C},
    {167, 0x9C}, {176, 0x8A}, {177, 0x9A}, {234, 0x45}, {235, 0x65}, {236, 0x49}, {237, 0x69}, {238, 0x49}, {240, 0x4F},
    {241, 0x6F}};
const Mapping kSet4[] = {{3, 0x95},  {5, 0xB6},  {6, 0xA7},  {7, 0xA1},  {8, 0xBF},  {9, 0xAB},  {10, 0xBB}, {11, 0xA3},
                         {12, 0xA5}, {14, 0x83}, {15, 0xAA}, {16, 0xBA}, {17, 0xBD}, {18, 0xBC}, {19, 0xA2}, {20, 0xB2},
                         {22, 0xAE}, {23, 0xA9}, {24, 0xA4}, {25, 0xBE}, {26, 0xB3}, {27, 0x27}, {28, 0x27}, {29, 0x91},
                         {31, 0x22}, {32, 0x22}, {33, 0x96}, {34, 0x97}, {35, 0x8B}, {36, 0x9B}, {39, 0x86}, {40, 0x87},
                         {41, 0x99}, {56, 0x85}, {62, 0x82}, {63, 0x84}, {75, 0x89}, {77, 0xAD}, {78, 0xB9}};
const Mapping kSet6[] = {{1, 0xB1}, {8, 0xF7}, {20, 0xAC}, {32, 0xB7}, {39, 0xD7}, {77, 0xAB}, {78, 0xBB}};
const Mapping kSet8[] = {{25, 0xB5}};

template <size_t N>
void apply(WPCharMap& map, int set, const Mapping (&table)[N]) {
  for (const Mapping& m : table) map.set(set, m.code, m.character);
}

}  // namespace

WPCharMap::WPCharMap() { clearToAscii(); }

void WPCharMap::clearToAscii() {
  std::memset(map_, 0, sizeof map_);
  for (int c = 0; c < 128; ++c) map_[0][c] = static_cast<uint8_t>(c);
}

uint8_t WPCharMap::lookup(int set, int code) const {
  if (set < 0 || set >= kSets || code < 0 || code >= kCodes) return 0;
  return map_[set][code];
}

void WPCharMap::set(int set, int code, uint8_t character) {
  if (set < 0 || set >= kSets || code < 0 || code >= kCodes) return;
  map_[set][code] = character;
}

int WPCharMap::read(const char* path) {
  debugLogString("Reading WPCharMap from ", path ? path : "");
  if (isBlank(path)) return -1;
  File file;
  if (file.open(path, kOpenRead | kOpenEngineFile) != 0) return -1;
  char header[kHeaderSize];
  uint8_t word[2];
  uint8_t entries[sizeof map_];
  // Read whole before anything changes: a short file leaves the map alone.
  if (file.read(header, kHeaderSize) != kHeaderSize || std::memcmp(header, kHeader, kHeaderSize) != 0 ||
      file.read(word, 2) != 2 || file.read(entries, sizeof entries) != static_cast<int32_t>(sizeof entries)) {
    return -1;
  }
  word_ = static_cast<uint16_t>(word[0] | (word[1] << 8));
  std::memcpy(map_, entries, sizeof map_);
  return 0;
}

void WPCharMap::setDefaults() {
  clearToAscii();
  apply(*this, 1, kSet1);
  apply(*this, 4, kSet4);
  apply(*this, 6, kSet6);
  apply(*this, 8, kSet8);
}

WPCharMap& wpCharMap() {
  static WPCharMap map = [] {
    WPCharMap m;
    m.setDefaults();
    return m;
  }();
  return map;
}

int loadWPCharMap(const char* firstPath, const char* secondPath) {
  for (const char* path : {firstPath, secondPath}) {
    if (!isBlank(path) && wpCharMap().read(path) == 0) return 0;
  }
  wpCharMap().setDefaults();
  return -1;
}

void releaseWPCharMap() { wpCharMap().setDefaults(); }
