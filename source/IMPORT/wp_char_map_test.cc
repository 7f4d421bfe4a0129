#include "IMPORT/wp_char_map.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// A map file whose entry (set, code) is (set * 16 + code) & 0xFF, except
// code 0 which stays 0.
std::string mapFile(const std::string& header = std::string(WPCharMap::kHeader, WPCharMap::kHeaderSize)) {
  std::string bytes = header;
  bytes += std::string("\x34\x12", 2);
  for (int set = 0; set < WPCharMap::kSets; ++set) {
    for (int code = 0; code < WPCharMap::kCodes; ++code) {
      bytes += static_cast<char>(code == 0 ? 0 : (set * 16 + code) & 0xFF);
    }
  }
  return bytes;
}

uint8_t patterned(int set, int code) { return static_cast<uint8_t>(code == 0 ? 0 : (set * 16 + code) & 0xFF); }

TEST(WPCharMapTest, LookupsOutsideTheTableAreUnknown) {
  WPCharMap map;
  map.setDefaults();
  struct Case {
    int set, code;
  } outside[] = {{16, 65}, {1, 256}, {-1, 65}, {0, -1}};
  for (const Case& c : outside) {
    EXPECT_EQ(map.lookup(c.set, c.code), 0) << c.set << "," << c.code;
    map.set(c.set, c.code, 'x');  // ignored
    EXPECT_EQ(map.lookup(c.set, c.code), 0);
  }
  map.set(15, 255, 'z');
  EXPECT_EQ(map.lookup(15, 255), 'z');
}

TEST(WPCharMapTest, BuiltInMappings) {
  WPCharMap fresh;
  // A new map knows set 0's ASCII half only.
  EXPECT_EQ(fresh.lookup(0, 'A'), 'A');
  EXPECT_EQ(fresh.lookup(0, 200), 0);
  EXPECT_EQ(fresh.lookup(1, 23), 0);
  WPCharMap map;
  map.set(2, 1, 'q');
  map.setDefaults();  // clears what was set
  struct Case {
    int set, code;
    uint8_t character;
  } cases[] = {
      {0, 65, 'A'}, {0, 127, 127}, {0, 128, 0},   {1, 23, 0xDF}, {1, 41, 0xE9}, {1, 241, 0x6F},
      {2, 1, 0},    {4, 29, 0x91}, {4, 78, 0xB9}, {6, 39, 0xD7}, {8, 25, 0xB5}, {1, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(map.lookup(c.set, c.code), c.character) << c.set << "," << c.code;
}

TEST(WPCharMapTest, ReadsAMapFileAndRefusesOthers) {
  lxtest::TempDir dir;
  WPCharMap map;
  map.setDefaults();
  const std::string good = dir.write("WPCHARS.DAT", mapFile());
  ASSERT_EQ(map.read(good.c_str()), 0);
  EXPECT_EQ(map.word(), 0x1234);
  for (int set : {0, 1, 15}) {
    for (int code : {0, 1, 65, 255}) EXPECT_EQ(map.lookup(set, code), patterned(set, code));
  }

  std::string foreign(WPCharMap::kHeader, WPCharMap::kHeaderSize);
  foreign[0] = 'l';
  const std::string cases[] = {
      dir.write("foreign.dat", mapFile(foreign)),
      dir.write("short.dat", mapFile().substr(0, 38 + 4095)),
      dir.write("headonly.dat", std::string(WPCharMap::kHeader, WPCharMap::kHeaderSize)),
      dir.file("missing.dat"),
  };
  for (const std::string& path : cases) {
    WPCharMap refused;
    refused.setDefaults();
    EXPECT_EQ(refused.read(path.c_str()), -1) << path;
    EXPECT_EQ(refused.lookup(1, 23), 0xDF) << path;  // left as it was
    EXPECT_EQ(refused.lookup(15, 1), 0) << path;
  }
}

TEST(WPCharMapTest, LoadTakesTheFirstReadableFileElseTheDefaults) {
  lxtest::TempDir first, second;
  const std::string good = second.write("WPCHARS.DAT", mapFile());
  std::string foreign = mapFile();
  foreign[5] = '?';
  const std::string bad = first.write("WPCHARS.DAT", foreign);

  EXPECT_EQ(loadWPCharMap(bad.c_str(), good.c_str()), 0);
  EXPECT_EQ(wpCharMap().lookup(1, 23), patterned(1, 23));
  EXPECT_EQ(loadWPCharMap(good.c_str(), ""), 0);
  EXPECT_EQ(wpCharMap().lookup(3, 3), patterned(3, 3));
  EXPECT_EQ(loadWPCharMap(bad.c_str(), first.file("none").c_str()), -1);
  EXPECT_EQ(wpCharMap().lookup(1, 23), 0xDF);
  EXPECT_EQ(wpCharMap().lookup(3, 3), 0);
  EXPECT_EQ(loadWPCharMap(good.c_str(), nullptr), 0);
  releaseWPCharMap();
  EXPECT_EQ(wpCharMap().lookup(3, 3), 0);
}

}  // namespace
