// sitecaster HANDOFF-FILE | sitecaster -prefs
#include <string>

#include "path_helpers.h"
#include "platform/unicode_text.h"
#include "publishing/keyring_secret_store.h"
#include "publishing/launcher.h"
#include "publishing/qt/qt_backend.h"
#include "publishing/sitecaster_app.h"

// Joins the arguments with single spaces, fills in the setup and runs the application on a Qt
// backend with a launcher and a keyring. The event loop starts only when InitInstance succeeds,
// while ExitInstance gives the exit code on both paths.
int main(int argc, char** argv) {
  ui::QtBackend ui(argc, argv);
  // The whole command line is one argument.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

  SitecasterSetup setup;
  setup.commandLine = lx::utf8ToUtf16(commandLine);
  setup.programFolder = RemoveTrailingBackslash(GetModuleRelativePath(u""));
  setup.scramblerKey = lx::utf8ToUtf16(SITECASTER_SCRAMBLER_KEY);
  setup.defaultMemberSite = lx::utf8ToUtf16(SITECASTER_MEMBER_SITE);

  DesktopLauncher launcher;
  KeyringSecretStore keyring;
  // Declared last, so it is destroyed before the backend, launcher and keyring passed to it.
  CSitecasterApp app(setup, ui, launcher, &keyring);
  if (!app.InitInstance()) return app.ExitInstance();
  ui.runLoop();
  return app.ExitInstance();
}
