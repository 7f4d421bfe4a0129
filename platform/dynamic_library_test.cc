/*
 * Checks the loader against real files: the C library, which is loaded in the test process
 * already, and a junk file in a temporary folder. Each refusal is matched to its error code.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support/temp_dir.h"

namespace {

// The C library's own file, found through a symbol it exports.
std::string libcPath() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&strlen), &info) == 0 || !info.dli_fname) return "";
  return info.dli_fname;
}

TEST(DynamicLibrary, LoadsOnlyByAbsolutePath) {
  uint32_t err = 0;
  // dlopen would find this bare name on its search path, so the refusal has to come before it.
  EXPECT_EQ(lx::openLibrary("libc.so.6", &err), nullptr);
  EXPECT_EQ(err, lx::kLoadErrorBadPath);
  EXPECT_EQ(lx::openLibrary("", &err), nullptr);
  EXPECT_EQ(err, lx::kLoadErrorBadPath);
  EXPECT_EQ(lx::openLibrary("/no/such/lib.so", &err), nullptr);
  EXPECT_EQ(err, lx::kLoadErrorNotFound);

  lxtest::TempDir t;
  // An existing regular file passes the path checks, so here dlopen itself fails and supplies the
  // text.
  std::string junk = t.write("junk.so", "not a library");
  EXPECT_EQ(lx::openLibrary(junk.c_str(), &err), nullptr);
  EXPECT_EQ(err, lx::kLoadErrorBadModule);
  EXPECT_FALSE(lx::lastLoadErrorText().empty());
}

TEST(DynamicLibrary, FindsSymbolsAndItsOwnPath) {
  std::string path = libcPath();
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(path[0], '/');
  // Starts at 1 to show that a successful load resets it.
  uint32_t err = 1;
  void* h = lx::openLibrary(path.c_str(), &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_NE(lx::librarySymbol(h, "strlen"), nullptr);
  EXPECT_EQ(lx::librarySymbol(h, "noSuchSymbolAnywhere"), nullptr);
  EXPECT_EQ(lx::librarySymbol(h, ""), nullptr);
  std::string where;
  ASSERT_TRUE(lx::libraryPath(h, &where));
  EXPECT_EQ(where, path);
  // Drops only the reference taken above; the C library stays loaded.
  EXPECT_TRUE(lx::closeLibrary(h));
  EXPECT_FALSE(lx::closeLibrary(nullptr));
}

}  // namespace
