// liblexcore.so loads by path like any plug-in host would load it.
#include <dlfcn.h>

#include <gtest/gtest.h>

TEST(LibraryLoad, SharedLibraryOpensWithAllSymbolsResolved) {
  void* h = dlopen(LEXCORE_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  EXPECT_EQ(dlclose(h), 0);
}
