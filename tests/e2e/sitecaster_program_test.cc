// The publishing program as the host starts it: "sitecaster -prefs" and
// "sitecaster HANDOFF", with Qt's offscreen platform and a home and registry
// of the test's own.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/registry_store.h"
#include "support/program_run.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace {

const std::string kKey = "Software\\Halvorn\\Quillmark\\Sitecaster";

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class SitecasterProgram : public ::testing::Test {
 protected:
  lxtest::ProgramRun sitecaster(const std::string& arguments) {
    return lxtest::runCommand("QT_QPA_PLATFORM=offscreen HOME='" + home_.path() + "' XDG_CONFIG_HOME='" +
                              home_.file("config") + "' XDG_RUNTIME_DIR= DBUS_SESSION_BUS_ADDRESS='unix:path=" +
                              home_.file("no-bus") + "' '" SITECASTER_PROGRAM "' " + arguments);
  }
  void seed(const std::string& sub, const std::string& name, const std::string& value) {
    ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::CurrentUser, kKey + "\\" + sub, name, lx::kRegSz,
                                   lx::registryStringData(value)),
              0);
  }

  lxtest::ScopedRegistry registry_;  // LEXCORE_REGISTRY reaches the program
  lxtest::TempDir home_;
};

TEST_F(SitecasterProgram, PrefsSetsUpTheFirstRunLoadsItsTextsAndEnds) {
  lxtest::ProgramRun run = sitecaster("-prefs");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("cannot be loaded"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("options sheet is not available"), std::string::npos) << run.out;
  EXPECT_EQ(lxtest::ScopedRegistry::text(lx::RegistryRoot::CurrentUser, kKey + "\\Backgrounds", "DefaultBg"),
            "Sprinkle.jpg");
  EXPECT_TRUE(exists(home_.file("config/Halvorn/Quillmark/11/Backgrounds/Sprinkle.jpg")));
}

TEST_F(SitecasterProgram, AHandoffRunEndsWithItsCleanUp) {
  seed("Options", "Show Options", "False");
  seed("Options", "Prompt for Captions", "0");
  seed("Options\\LAN", "Web Server Folder", home_.file("web"));
  std::string picture = home_.write("handoff/a.jpg", "picture");
  std::string outside = home_.write("mine/b.jpg", "the user's own");
  std::string list = home_.write("handoff/list with blanks.ini",
                                 "[Items]\nTotalItems=1\nTotalPages=2\n[Item1]\nFiles=2\nPage1File=" + picture +
                                     "\nPage2File=" + outside + "\n");
  lxtest::ProgramRun run = sitecaster("'" + list + "'");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("page generation is not available"), std::string::npos) << run.out;
  EXPECT_FALSE(exists(list));
  EXPECT_FALSE(exists(picture));
  EXPECT_EQ(lxtest::readFile(outside), "the user's own");
}

}  // namespace
