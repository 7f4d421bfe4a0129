/*
 * Checks the text form of class ids and the answer for each step at which creation by ProgID can
 * fail. The registry is filled one key at a time, so the order of the seedText calls matters: each
 * new key lets the same ProgID get one step further before it fails.
 */
#include "platform/class_activation.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_registry.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

// All sixteen bytes differ, so a swapped or misplaced byte shows up in the text.
constexpr lx::GUID kSome = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

TEST(ClassActivation, GuidTextRoundTrips) {
  const std::string text = lx::guidText(kSome);
  EXPECT_EQ(text, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  lx::GUID back{};
  ASSERT_TRUE(lx::parseGuid(text, &back));
  EXPECT_TRUE(back == kSome);
  ASSERT_TRUE(lx::parseGuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", &back));
  EXPECT_TRUE(back == kSome);
  // In order: empty, no braces, one digit short, a digit that is not hexadecimal, a wrong
  // character in a dash place, and one character too many.
  for (const char* bad : {"", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
                          "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", "{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}",
                          "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x"})
    EXPECT_FALSE(lx::parseGuid(bad, &back)) << bad;
}

TEST(ClassActivation, EachMissingStepHasItsAnswer) {
  ScopedRegistry registry;
  const std::string classKey = "CLSID\\" + lx::guidText(kSome);
  const auto create = [](const char* progId) {
    // Starts as a non-null value, so the check below proves that the call itself cleared it.
    void* out = reinterpret_cast<void*>(1);
    const lx::HRESULT hr = lx::createInstanceByProgId(progId, lx::IID_IDispatch, &out);
    EXPECT_EQ(out, nullptr) << progId;
    return hr;
  };
  EXPECT_EQ(create("Nobody.Server"), lx::CO_E_CLASSSTRING);
  EXPECT_EQ(create(""), lx::CO_E_CLASSSTRING);
  registry.seedText(RegistryRoot::ClassesRoot, "Bad.Server\\CLSID", "", "not a class id");
  EXPECT_EQ(create("Bad.Server"), lx::CO_E_CLASSSTRING);

  registry.seedText(RegistryRoot::ClassesRoot, "Test.Server\\CLSID", "", lx::guidText(kSome));
  lx::GUID found{};
  // Asked for in other letter case than it was seeded, so key lookup must ignore case.
  EXPECT_EQ(lx::classIdOfProgId("TEST.SERVER", &found), lx::S_OK);
  EXPECT_TRUE(found == kSome);
  EXPECT_EQ(create("Test.Server"), lx::REGDB_E_CLASSNOTREG);  // no class key

  registry.seedText(RegistryRoot::ClassesRoot, classKey + "\\InprocServer32", "", "liblexcore.so");
  EXPECT_EQ(create("Test.Server"), lx::CO_E_DLLNOTFOUND);  // relative: never searched for
  // This path is absolute and passes the check on its first character; the same code now comes
  // from the failed load.
  registry.seedText(RegistryRoot::ClassesRoot, classKey + "\\InprocServer32", "", registry.folder() + "/none.so");
  EXPECT_EQ(create("Test.Server"), lx::CO_E_DLLNOTFOUND);

  // A library that is no server.
  const std::string module = std::string(LXTEST_MODULE_DIR) + "/lxtest_viewer_module.so";
  registry.seedText(RegistryRoot::ClassesRoot, classKey + "\\InprocServer32", "", module);
  EXPECT_EQ(create("Test.Server"), lx::CO_E_ERRORINDLL);
  // The library did load, but was closed again for want of DllGetClassObject and never reached the
  // list.
  EXPECT_EQ(lx::loadedServerLibraries(), 0);

  EXPECT_EQ(lx::createInstanceByProgId("Test.Server", lx::IID_IDispatch, nullptr), lx::E_POINTER);
}

}  // namespace
