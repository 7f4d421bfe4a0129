/*
 * Checks loading, symbol lookup and ownership against the C library already in the process and a
 * small module of test exports. The C library's path is asked from the dynamic linker, so no fixed
 * location is needed. The test exports return distinct numbers, which shows which spelling of a
 * name was found.
 */
#include "OBJECTS/dll_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "OBJECTS/dstring.h"

namespace {

std::string libcPath() {
  Dl_info info;
  // The address of strlen leads dladdr to the file that holds it.
  if (dladdr(reinterpret_cast<void*>(&strlen), &info) == 0 || !info.dli_fname) return "";
  return info.dli_fname;
}

TEST(DllModule, LoadsByAbsolutePathAndFindsNameVariants) {
  DllModule m;
  EXPECT_FALSE(m.isLoaded());
  // With no handle, getProc returns null before it asks the platform.
  EXPECT_EQ(m.getProc("strlen"), nullptr);
  EXPECT_EQ(m.load("libc.so.6"), -1);  // a bare name is never searched for
  EXPECT_NE(m.lastError(), 0u);

  std::string path = libcPath();
  ASSERT_EQ(m.load(path.c_str()), 0);
  EXPECT_TRUE(m.isLoaded());
  EXPECT_EQ(m.lastError(), 0u);
  EXPECT_NE(m.getProc("strlen"), nullptr);
  // "Exit" is missing; "_Exit" is found as the underscore variant.
  EXPECT_EQ(m.getProc("Exit", false), nullptr);
  EXPECT_EQ(m.getProc("Exit", true), dlsym(m.handle(), "_Exit"));
  EXPECT_EQ(m.getProc("noSuchExport", true), nullptr);
  DString where;
  ASSERT_EQ(m.getPath(where), 0);
  EXPECT_STREQ(where.text(), path.c_str());
}

TEST(DllModule, TriesUnderscoreAndUpperCaseSpellings) {
  DllModule m;
  ASSERT_EQ(m.load((std::string(LXTEST_MODULE_DIR) + "/lxtest_variant_exports.so").c_str()), 0);
  using Fn = int (*)();
  struct Case {
    const char* name;
    int result;  // what the export found answers; 0: none found
  } cases[] = {
      {"Plain", 1},       // as spelled
      {"Under", 2},       // "_" + name
      {"ViewerInit", 3},  // "_" + name, upper-cased
      {"upperOnly", 4},   // the upper-cased name
      {"Missing", 0},
  };
  for (const Case& c : cases) {
    // A null pointer counts as 0 below, so one comparison covers found and missing names.
    auto fn = reinterpret_cast<Fn>(m.getProc(c.name, true));
    EXPECT_EQ(fn ? fn() : 0, c.result) << c.name;
  }
  EXPECT_EQ(m.getProc("ViewerInit", false), nullptr);
  EXPECT_NE(m.getProc("Plain", false), nullptr);
}

TEST(DllModule, MovingHandsTheModuleOver) {
  DllModule a;
  ASSERT_EQ(a.load(libcPath().c_str()), 0);
  DllModule b(std::move(a));
  EXPECT_FALSE(a.isLoaded());
  EXPECT_TRUE(b.isLoaded());
  DllModule c;
  c = std::move(b);
  EXPECT_FALSE(b.isLoaded());
  EXPECT_NE(c.getProc("strlen"), nullptr);
  c.unload();
  EXPECT_FALSE(c.isLoaded());

  // dlopen with a null name gives a handle for the main program. This constructor leaves owned_ at
  // 0, so unload forgets the handle without closing it.
  DllModule held(dlopen(nullptr, RTLD_NOW));  // held, not owned
  EXPECT_TRUE(held.isLoaded());
  held.unload();
  EXPECT_FALSE(held.isLoaded());
}

}  // namespace
