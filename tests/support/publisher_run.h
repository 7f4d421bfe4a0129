// One run of the publisher in a test: a home, configuration and data folder
// of its own, a registry of its own, the built program folder (with the
// resource library and the shipped pictures), a scripted backend, a fake
// launcher and a fake secret store. Header only; include it from programs
// that link sitecaster_core.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "publishing/sitecaster_app.h"
#include "publishing/ui/scripted_backend.h"
#include "support/fake_launcher.h"
#include "support/fake_secret_store.h"
#include "support/scoped_env.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace lxtest {

// Short forms the publisher's tests use.
inline std::u16string u16(const std::string& text) { return lx::utf8ToUtf16(text); }
inline std::string u8(const std::u16string& text) { return lx::utf16ToUtf8(text); }
// Anything at path, a link included.
inline bool pathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
// The program folder: where the resource library built for the tests lies.
inline std::string programFolderOf(const std::string& library) { return library.substr(0, library.rfind('/')); }

class PublisherRun {
 public:
  // programFolder: where libPennon.so and Sitecaster/ lie.
  explicit PublisherRun(const std::string& programFolder)
      : programFolder_(programFolder),
        home_("HOME", dir_.file("home").c_str()),
        config_("XDG_CONFIG_HOME", dir_.file("config").c_str()),
        data_("XDG_DATA_HOME", dir_.file("data").c_str()) {
    dir_.write("home/.keep", "");
  }

  // Makes the application for a command line (the previous one goes).
  CSitecasterApp& app(const std::u16string& commandLine) {
    SitecasterSetup setup;
    setup.commandLine = commandLine;
    setup.programFolder = lx::utf8ToUtf16(programFolder_);
    setup.scramblerKey = u"Lantern basket";
    setup.defaultMemberSite = u"members.test.invalid";
    app_ = std::make_unique<CSitecasterApp>(setup, ui, launcher, noKeyring ? nullptr : &secrets);
    return *app_;
  }

  // Start-up, the loop until the run posts its exit, and the exit.
  int32_t start(const std::u16string& commandLine) {
    CSitecasterApp& a = app(commandLine);
    if (!a.InitInstance()) return -1;
    ui.runLoop();
    return a.ExitInstance();
  }

  const TempDir& dir() const { return dir_; }
  std::string home() const { return dir_.file("home"); }
  // The default folder of LAN publishing: the documents folder (home here)
  // and the folder name of the loaded resource library.
  std::string defaultLanFolder() const {
    std::u16string name;
    lx::loadResourceString(5870, &name);
    return home() + "/" + lx::utf16ToUtf8(name);
  }

  ui::ScriptedBackend ui;
  FakeLauncher launcher;
  FakeSecretStore secrets;
  bool noKeyring = false;  // the app gets no secret store at all

 private:
  TempDir dir_;
  std::string programFolder_;
  ScopedRegistry registry_;
  ScopedEnv home_, config_, data_;
  std::unique_ptr<CSitecasterApp> app_;
};

}  // namespace lxtest
