#include "API/lexhound_instance.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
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

}  // namespace
