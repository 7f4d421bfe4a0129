// The link modules as the host meets them: shared libraries loaded by path,
// exporting their interface and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "link_services.h"
#include "link_test_fixture.h"
#include "mail_link.h"
#include "platform/unicode_text.h"
#include "support/program_run.h"

namespace {

// The defined dynamic symbols of a library.
std::set<std::string> exportsOf(const std::string& library) {
  // nm prints address, kind and name for a defined symbol. An undefined one has no address, so
  // without --defined-only the reading in threes below would slip out of step.
  lxtest::ProgramRun run = lxtest::runCommand("nm -D --defined-only '" + library + "'");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::set<std::string> names;
  std::istringstream lines(run.out);
  std::string address, kind, name;
  while (lines >> address >> kind >> name) names.insert(name);
  return names;
}

// The sets are compared whole, so an extra symbol fails as surely as a missing one: a helper that
// leaks out of a module is caught here.
TEST(LinkLibraries, EachExportsItsInterfaceOnly) {
  const std::set<std::string> link = {"QMXLINK_CheckPresence", "QMXLINK_Initialize", "QMXLINK_Uninitialize",
                                      "QMXLINK_GetCaps",       "QMXLINK_Send",       "QMXLINK_Get",
                                      "QMXLINK_Setup"};
  const std::set<std::string> ocr = {"OCRIsAvailable",        "OCRInitialize",         "OCRUninitialize",
                                     "OCRGetProductName",     "OCRListFormats",        "OCRPreferences",
                                     "OCRProcessImagesEx",    "OCRProcessImagesEx2",   "OCRSetFlags",
                                     "OCRGetCurrentLanguage", "OCRSetCurrentLanguage", "OCRGetLanguageInfo"};
  EXPECT_EQ(exportsOf(RAVENPOST_LIBRARY), link);
  EXPECT_EQ(exportsOf(GLYPHGATE_LIBRARY), ocr);
  EXPECT_EQ(exportsOf(GLYPHGATEX_LIBRARY), ocr);
}

// libRavenpost.so copied into a folder of the test's, beside a library that
// stands in for the host's shared resource library. The copy stays loaded
// (see ocr_link_test.cc).
class RavenpostLibrary : public LinkTest {
 protected:
  // The library is copied so that libPennon.so can lie in its folder, where initWithResources
  // finds the shared resource library. A failed ASSERT before dlopen ends SetUp with module still
  // null.
  void SetUp() override {
    LinkTest::SetUp();
    namespace fs = std::filesystem;
    fs::copy_file(RAVENPOST_LIBRARY, folder.file("libRavenpost.so"));
    fs::copy_file(linksDir() + "/libxvexutil.so", folder.file("libPennon.so"));
    // The test program carries the framework too. RTLD_LOCAL keeps the library's symbols out of
    // the global scope, and exported() fetches its functions by handle, so the two sets of
    // framework state stay apart.
    module = dlopen(folder.file("libRavenpost.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    ASSERT_EQ(registry.seedText(lx::RegistryRoot::CurrentUser, "SoftWare\\Wrenlow\\Ravenpost\\V3.1", "RavenpostPath",
                                ClientRuns::program()),
              0);
  }
  void TearDown() override {
    // Runs after a failed SetUp as well, hence the null test. If the test has already unbound the
    // library, this second call just answers 0.
    if (module) uninitialize()();
  }
  template <class Fn>
  Fn exported(const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
  }
  int32_t (*uninitialize())() { return exported<int32_t (*)()>("QMXLINK_Uninitialize"); }

  lxtest::TempDir folder;
  void* module = nullptr;
  ClientRuns client;
};

TEST_F(RavenpostLibrary, TheHostBindsItAndSendsFilesToTheClient) {
  FakeLinkConfig config;
  config.detachResult = 4;
  manager.configure(config);
  useCurrentLayout();
  ASSERT_EQ(exported<int32_t (*)()>("QMXLINK_Initialize")(), 0);
  const LinkRegistration& r = manager.registration();
  ASSERT_NE(r.callbacks.initWithResources, nullptr);
  ASSERT_NE(manager.instance(), nullptr);
  EXPECT_NE(manager.instance(), LinkModuleInstance()) << "the library's own instance";

  void* resources = nullptr;
  ASSERT_EQ(r.callbacks.initWithResources(manager.instance(), &resources), 0);
  EXPECT_NE(resources, nullptr) << "the shared resource library beside the module";
  std::vector<FakeLinkCall> registered = manager.calls(kHostRegisterLink);
  ASSERT_EQ(registered.size(), 1u);
  // The module hands over its settings record while initializing; the test passes it back to
  // getCaps, taking the manager's part.
  auto* record = reinterpret_cast<LinkSettingsRecord*>(registered[0].args[0]);

  intptr_t name = 0;
  EXPECT_EQ(r.callbacks.getCaps(0, record, 4, &name), 0xF925);
  ASSERT_NE(name, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Ravenpost");

  // The second argument separates the files, 4, from the folder, 9: only items 1 and 3 reach the
  // client, in one run. Space and quotes must arrive unchanged, each path as one argument.
  manager.setItem(1, 4, u"/srv/doc one.pdf");
  manager.setItem(2, 9, u"/srv/folder");
  manager.setItem(3, 4, u"/srv/\"quoted\".txt");
  HostItemRef items[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  EXPECT_EQ(r.callbacks.send(0, 0, items, 3), 0);
  std::vector<std::vector<std::string>> runs = client.runs(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{ClientRuns::program(), "/srv/doc one.pdf", "/srv/\"quoted\".txt"}));

  // Comes before QMXLINK_Uninitialize, because term still calls the host to unregister the link
  // and needs the bound table for that.
  r.callbacks.term();
  EXPECT_EQ(manager.calls(kHostUnregisterLink).size(), 1u);
  EXPECT_EQ(manager.liveBlocks(), 0);
  EXPECT_EQ(uninitialize()(), 4);
  dlclose(resources);
}

}  // namespace
