// WPCharMap: the engine's one table from a WordPerfect character (character
// set 0-15, code 0-255) to a Windows-1252 character; 0 means unknown.
//
// Character map file (read only):
//
//   offset  length  content
//   0       36      "Lexhound WordPerfect Character Map\n", one zero byte
//   36      2       a 16-bit word (kept, not used)
//   38      4096    set 0 codes 0-255, then set 1, ... set 15
#pragma once

#include <cstdint>

class WPCharMap {
 public:
  static constexpr int kSets = 16;
  static constexpr int kCodes = 256;
  static constexpr char kHeader[] = "Lexhound WordPerfect Character Map\n";  // and its zero
  static constexpr int kHeaderSize = 36;

  WPCharMap();  // every set empty, then set 0 codes 0-127 to themselves

  // 0 outside the sets and codes.
  uint8_t lookup(int set, int code) const;
  void set(int set, int code, uint8_t character);  // ignored outside them
  // 0, or -1 (map unchanged) for a missing, short or foreign file.
  int read(const char* path);
  void setDefaults();  // the built-in mappings
  uint16_t word() const { return word_; }

 private:
  void clearToAscii();

  uint16_t word_ = 0;
  uint8_t map_[kSets][kCodes];
};

// The engine's map; the WordPerfect importers look characters up in it.
// Until the set-up loads one, it holds the built-in mappings.
WPCharMap& wpCharMap();

// The set-up's load: the map file at firstPath, else at secondPath (either
// may be empty), else the built-in mappings. 0 when a file was read.
int loadWPCharMap(const char* firstPath, const char* secondPath);
// Back to the built-in mappings (at engine shut-down).
void releaseWPCharMap();
