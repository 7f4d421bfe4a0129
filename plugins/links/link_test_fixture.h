// What the link modules' tests share: a registry of their own, captured
// boxes, and the fake link manager, which the module finds through the
// host's settings of the current layout once useCurrentLayout has written
// them.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "link_framework.h"
#include "links/fake_link_manager.h"
#include "support/captured_boxes.h"
#include "support/scoped_env.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

// The fake e-mail client and what it was started with: LXTEST_CLIENT_OUT
// names a file of this object's for clients started during its life.
class ClientRuns {
 public:
  ClientRuns() : env_("LXTEST_CLIENT_OUT", dir_.file("runs").c_str()) {}

  static std::string program() { return std::string(LXTEST_LINKS_DIR) + "/fake_mail_client"; }

  // The argument vectors of the runs so far, waiting up to ten seconds for
  // at least atLeast of them.
  std::vector<std::vector<std::string>> runs(size_t atLeast) const {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < 1000; ++i) {
      out = parse(lxtest::readFile(dir_.file("runs")));
      if (out.size() >= atLeast) break;
      usleep(10000);
    }
    return out;
  }

 private:
  static std::vector<std::vector<std::string>> parse(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> run;
    size_t at = 0;
    while (at < text.size()) {
      if (text[at] == '\n') {
        out.push_back(run);
        run.clear();
        ++at;
        continue;
      }
      size_t end = text.find('\0', at);
      if (end == std::string::npos) break;
      run.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }

  lxtest::TempDir dir_;
  lxtest::ScopedEnv env_;
};

class LinkTest : public ::testing::Test {
 protected:
  static std::string linksDir() { return LXTEST_LINKS_DIR; }
  static std::string managerFile() { return linksDir() + "/libVEXLINK3.so"; }

  void SetUp() override { ASSERT_TRUE(manager.loaded()) << managerFile(); }
  void TearDown() override { QMXLINK_Uninitialize(); }

  // The utilities folder and the manager's name of the current layout.
  static void useCurrentLayout(lxtest::ScopedRegistry& reg, const std::string& folder,
                               const std::string& name = "VEXLINK3.DLL") {
    ASSERT_EQ(reg.seedText(lx::RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Directories", "VexUtilities",
                           folder),
              0);
    ASSERT_EQ(reg.seedText(lx::RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\VexLink32DllName",
                           "VexLink32DllName", name),
              0);
  }
  void useCurrentLayout() { useCurrentLayout(registry, linksDir()); }

  // Binds the module to the fake with config.
  void bind(const FakeLinkConfig& config = FakeLinkConfig{}) {
    manager.configure(config);
    useCurrentLayout();
    ASSERT_EQ(QMXLINK_Initialize(), 0);
  }

  // Whether the manager library is still loaded in the process.
  static bool managerLoaded() {
    void* h = dlopen(managerFile().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }

  lxtest::ScopedRegistry registry;
  lxtest::CapturedBoxes boxes;
  FakeLinkManager manager{managerFile()};
};
