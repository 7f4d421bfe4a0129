/*
 * Drives the library's exported entry points as a client would: it asks for the factory, makes a
 * server through it, watches the unload answer while references come and go, and then checks what
 * registration writes, keeps and removes. The unload test relies on the process-wide lock count,
 * so tests have to give back the references they take. The registration tests work inside a
 * ScopedRegistry and read the entries back, and a registry access hook makes chosen keys fail.
 */
#include "API/class_factory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "API/automation_object.h"
#include "API/automation_server.h"
#include "platform/class_activation.h"
#include "tests/support/dispatch_client.h"
#include "tests/support/scoped_registry.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

const std::string kClassKey = "CLSID\\" + lx::guidText(lx::kClsidServer);

// The code under test is linked into the test program, so the path DllRegisterServer finds for its
// own address is that of the executable. realpath allocates the buffer, which free releases; after
// a failure both see null and the path is empty.
std::string ownPath() {
  char* full = realpath("/proc/self/exe", nullptr);
  std::string path = full ? full : "";
  free(full);
  return path;
}

TEST(ClassFactory, HandsOutOnlyTheServerFactory) {
  // Starts as a non-null value so that the null check below proves the refused call cleared it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(lx::guidRecord(lx::kClsidSearchJob), lx::guidRecord(lx::IID_IClassFactory), &object),
            lx::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(lx::guidRecord(lx::kClsidServer), lx::guidRecord(lx::kIidServer), &object),
            lx::E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(DllGetClassObject(lx::guidRecord(lx::kClsidServer), lx::guidRecord(lx::IID_IClassFactory), nullptr),
            lx::E_POINTER);
  EXPECT_EQ(DllGetClassObject(nullptr, lx::guidRecord(lx::IID_IClassFactory), &object), lx::E_INVALIDARG);

  lx::IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(lx::guidRecord(lx::kClsidServer), lx::guidRecord(lx::IID_IClassFactory),
                              reinterpret_cast<void**>(&factory)),
            lx::S_OK);
  void* made = nullptr;
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<lx::IUnknown*>(factory), lx::IID_IDispatch, &made),
            lx::CLASS_E_NOAGGREGATION);
  EXPECT_EQ(made, nullptr);
  // The server is made before its interface is checked, so this also takes the way where the new
  // object is given up again.
  EXPECT_EQ(factory->CreateInstance(nullptr, lx::kIidOptions, &made), lx::E_NOINTERFACE);
  EXPECT_EQ(made, nullptr);
  ASSERT_EQ(factory->CreateInstance(nullptr, lx::kIidServer, &made), lx::S_OK);
  auto* server = static_cast<lx::IDispatch*>(made);
  void* again = nullptr;
  EXPECT_EQ(server->QueryInterface(lx::IID_IDispatch, &again), lx::S_OK);
  EXPECT_EQ(again, made);
  // CreateInstance left one reference and the query above added a second, so the first Release
  // goes to 1 and the next to 0.
  server->Release();
  EXPECT_EQ(server->Release(), 0u);
  factory->Release();
}

TEST(ClassFactory, CanUnloadOnlyWhenNoObjectOrFactoryIsHeld) {
  // A reference leaked by an earlier test in this process would show up here, before this test
  // takes its own.
  ASSERT_EQ(DllCanUnloadNow(), lx::S_OK);
  lx::IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(lx::guidRecord(lx::kClsidServer), lx::guidRecord(lx::IID_IClassFactory),
                              reinterpret_cast<void**>(&factory)),
            lx::S_OK);
  EXPECT_EQ(DllCanUnloadNow(), lx::S_FALSE);  // a client holds the factory

  lx::IDispatch* server = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, lx::IID_IDispatch, reinterpret_cast<void**>(&server)), lx::S_OK);
  EXPECT_EQ(factory->LockServer(1), lx::S_OK);
  // The pointer stays usable after this Release because the factory is a static; only its share of
  // the lock count goes.
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), lx::S_FALSE);  // the server and the lock
  EXPECT_EQ(factory->LockServer(0), lx::S_OK);
  EXPECT_EQ(DllCanUnloadNow(), lx::S_FALSE);  // the server

  // An object made by the server keeps the library after the server goes.
  lxtest::DispatchClient made;
  {
    // owner takes over the server's reference and gives it up at the end of the block, so
    // afterwards the search job alone holds the library.
    lxtest::DispatchClient owner(server);
    made = owner.object("NewSearchJob");
  }
  ASSERT_TRUE(made);
  EXPECT_EQ(DllCanUnloadNow(), lx::S_FALSE);
  made.reset();
  EXPECT_EQ(DllCanUnloadNow(), lx::S_OK);
}

TEST(Registration, WritesTheClassEntriesWithTheLibraryPath) {
  ScopedRegistry registry;
  ASSERT_EQ(DllRegisterServer(), lx::S_OK);
  const std::string clsid = lx::guidText(lx::kClsidServer);
  const auto text = [](const std::string& key, const std::string& name = "") {
    return ScopedRegistry::text(RegistryRoot::ClassesRoot, key, name);
  };
  EXPECT_EQ(text("LexhoundEngine.Server"), "LexhoundEngine.Server");
  EXPECT_EQ(text("LexhoundEngine.Server\\CLSID"), clsid);
  EXPECT_EQ(text(kClassKey), "LexhoundEngine.Server");
  EXPECT_EQ(text(kClassKey + "\\ProgID"), "LexhoundEngine.Server");
  // Read back with another spelling than the one written (InProcServer32): key names are compared
  // without regard to case, as is the lower-case ProgID below.
  EXPECT_EQ(text(kClassKey + "\\InprocServer32"), ownPath());
  EXPECT_EQ(text(kClassKey + "\\InProcServer32", "ThreadingModel"), "Apartment");
  lx::GUID found{};
  EXPECT_EQ(lx::classIdOfProgId("lexhoundengine.server", &found), lx::S_OK);
  EXPECT_TRUE(found == lx::kClsidServer);
}

TEST(Registration, TwiceKeepsTheProgIdAndClassKeysAndRewritesTheRest) {
  ScopedRegistry registry;
  registry.seedText(RegistryRoot::ClassesRoot, "LexhoundEngine.Server", "", "Kept name");
  registry.seedText(RegistryRoot::ClassesRoot, kClassKey, "", "Kept class");
  registry.seedText(RegistryRoot::ClassesRoot, "LexhoundEngine.Server\\CLSID", "", lx::guidText(lx::kClsidOptions));
  registry.seedText(RegistryRoot::ClassesRoot, kClassKey + "\\InprocServer32", "", "/old/place.so");
  ASSERT_EQ(DllRegisterServer(), lx::S_OK);
  ASSERT_EQ(DllRegisterServer(), lx::S_OK);
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, "LexhoundEngine.Server", ""), "Kept name");
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, kClassKey, ""), "Kept class");
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, "LexhoundEngine.Server\\CLSID", ""),
            lx::guidText(lx::kClsidServer));
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, kClassKey + "\\InprocServer32", ""), ownPath());
}

TEST(Registration, AFailedWriteAnswersSelfregClass) {
  for (const std::string& denied :
       {std::string("LexhoundEngine.Server"), kClassKey + "\\ProgID", kClassKey + "\\InProcServer32"}) {
    ScopedRegistry registry;
    lx::setRegistryAccessHook([denied](RegistryRoot, const std::string& key, lx::REGSAM) {
      // Matches the end of the key, so "LexhoundEngine.Server" hits the ProgID key but not its
      // CLSID subkey. The size test comes first because a shorter key would make the subtraction
      // wrap and compare throw.
      return key.size() >= denied.size() && key.compare(key.size() - denied.size(), denied.size(), denied) == 0;
    });
    EXPECT_EQ(DllRegisterServer(), lx::SELFREG_E_CLASS) << denied;
  }
}

TEST(Registration, UnregisterRemovesWhatRegisterWrote) {
  ScopedRegistry registry;
  registry.seedText(RegistryRoot::ClassesRoot, "Other.Server\\CLSID", "", lx::guidText(lx::kClsidOptions));
  ASSERT_EQ(DllRegisterServer(), lx::S_OK);
  EXPECT_EQ(DllUnregisterServer(), lx::S_OK);
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::ClassesRoot, "LexhoundEngine.Server"));
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::ClassesRoot, kClassKey));
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::ClassesRoot, "Other.Server\\CLSID"));
  EXPECT_EQ(DllUnregisterServer(), lx::S_OK);  // nothing left to remove

  // A ProgID that names another class is not ours to remove.
  registry.seedText(RegistryRoot::ClassesRoot, "LexhoundEngine.Server\\CLSID", "", lx::guidText(lx::kClsidOptions));
  EXPECT_EQ(DllUnregisterServer(), lx::S_OK);
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::ClassesRoot, "LexhoundEngine.Server"));

  ASSERT_EQ(DllRegisterServer(), lx::S_OK);
  // Only keys that begin with CLSID\{ are refused, so the ProgID can still be checked and removed,
  // and the failure comes from the class key.
  lx::setRegistryAccessHook([](RegistryRoot, const std::string& key, lx::REGSAM) { return key.find("CLSID\\{") == 0; });
  EXPECT_EQ(DllUnregisterServer(), lx::SELFREG_E_CLASS);
}

}  // namespace
