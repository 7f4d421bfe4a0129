// The debug log's switch is a C export of liblexcore.so under both its names.
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using DebugLogEx = void (*)(const char*, int32_t);

TEST(DebugLogExport, BothNamesSwitchTheLibrarysLog) {
  void* h = dlopen(LEXCORE_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto on = reinterpret_cast<DebugLogEx>(dlsym(h, "lxhsDebugLogEx"));
  auto alias = reinterpret_cast<DebugLogEx>(dlsym(h, "_lxhsDebugLogEx"));
  ASSERT_NE(on, nullptr);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(dlsym(h, "debugLog"), nullptr);  // the engine's own functions stay hidden

  lxtest::TempDir dir;
  std::string path = dir.file("lib.log");
  on(path.c_str(), 0);
  alias("", 0);
  std::string text = lxtest::readFile(path);
  EXPECT_EQ(text.rfind(std::string(61, '=') + "\n", 0), 0u);
  EXPECT_NE(text.find("Location:  /"), std::string::npos);
  EXPECT_NE(text.find("liblexcore.so"), std::string::npos);  // the library's own path
  EXPECT_EQ(dlclose(h), 0);
}

}  // namespace
