#include "API/lexhound_instance.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "IMPORT/wp_char_map.h"
#include "support/temp_dir.h"

namespace {

// The engine started on a private and a home folder, shut down at the end.
class RunningEngine {
 public:
  RunningEngine(const std::string& work, const std::string& home) {
    lxhInitInfo info;
    std::snprintf(info.WorkDir, sizeof info.WorkDir, "%s", work.c_str());
    std::snprintf(info.HomeDir, sizeof info.HomeDir, "%s", home.c_str());
    lxhsDoInit(&info, &result);
  }
  ~RunningEngine() {
    while (dllInterface::current()) {
      int16_t r = 0;
      lxhsDoShutDown(&r);
    }
  }
  int16_t result = 7;
};

// The splitting rules are read once per engine instance: the private
// folder's file, else the home folder's, else none (but a rules object all
// the same).
TEST(LexhoundInstanceTest, FileSplittingRulesFromThePrivateFolderElseTheHomeFolder) {
  struct Case {
    const char* privateRules;  // null: no file
    const char* homeRules;
    int32_t count;
    const char* firstName;
  } cases[] = {
      {"P,p,*.p,8\r\nQ,q,*.q,8\r\n", "H,h,*.h,8\r\n", 2, "P"},
      {nullptr, "H,h,*.h,8\r\n", 1, "H"},
      {nullptr, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    lxtest::TempDir work, home;
    if (c.privateRules) work.write("fileseg.dat", c.privateRules);
    if (c.homeRules) home.write("fileseg.dat", c.homeRules);
    RunningEngine engine(work.path(), home.path());
    ASSERT_EQ(engine.result, 0);
    LexhoundInstance* instance = LexhoundInstance::current();
    ASSERT_NE(instance, nullptr);
    FileSplittingRules& rules = instance->getFileSplittingRules();
    EXPECT_EQ(rules.count(), c.count);
    if (c.firstName) {
      EXPECT_STREQ(rules.getRule(0)->name, c.firstName);
    }
    // Made once: a file written later is not read by this instance.
    work.write("fileseg.dat", "Later,l,*.l,8\r\nMore,m,*.m,8\r\nMost,n,*.n,8\r\n");
    EXPECT_EQ(&instance->getFileSplittingRules(), &rules);
    EXPECT_EQ(instance->getFileSplittingRules().count(), c.count);
  }
}

// The character map comes from the private folder's "WPCHARS.DAT", else
// the home folder's, else the built-in table; shut-down goes back to that.
TEST(LexhoundInstanceTest, CharacterMapFromThePrivateFolderElseTheHomeFolder) {
  auto mapFile = [](uint8_t fill) {
    std::string bytes(WPCharMap::kHeader, WPCharMap::kHeaderSize);
    bytes += std::string(2, '\0');
    bytes += std::string(WPCharMap::kSets * WPCharMap::kCodes, static_cast<char>(fill));
    return bytes;
  };
  struct Case {
    int privateFill;  // -1: no file
    int homeFill;
    uint8_t expected;  // set 2 code 1, unknown to the built-in table
  } cases[] = {{'p', 'h', 'p'}, {-1, 'h', 'h'}, {-1, -1, 0}};
  for (const Case& c : cases) {
    lxtest::TempDir work, home;
    if (c.privateFill >= 0) work.write("WPCHARS.DAT", mapFile(static_cast<uint8_t>(c.privateFill)));
    if (c.homeFill >= 0) home.write("WPCHARS.DAT", mapFile(static_cast<uint8_t>(c.homeFill)));
    {
      RunningEngine engine(work.path(), home.path());
      ASSERT_EQ(engine.result, 0);
      EXPECT_EQ(wpCharMap().lookup(2, 1), c.expected);
    }
    EXPECT_EQ(wpCharMap().lookup(2, 1), 0);
    EXPECT_EQ(wpCharMap().lookup(1, 23), 0xDF);
  }
}

}  // namespace
