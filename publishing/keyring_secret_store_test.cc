#include "publishing/keyring_secret_store.h"

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

// The exit status the session script gives when the daemon cannot start.
constexpr int kNoDaemon = 77;

TEST(KeyringSecretStore, KeepsFindsAndForgetsPasswordsInARealKeyring) {
  if (lxtest::runCommand("command -v dbus-run-session && command -v gnome-keyring-daemon").exitCode != 0)
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
  lxtest::TempDir home;
  lxtest::runCommand("mkdir -m 700 '" + home.file("run") + "'");
  // The bus and every service it starts see only the test's home, so no
  // keyring of the user's is ever opened.
  const std::string environment = "HOME='" + home.path() + "' XDG_DATA_HOME='" + home.file("data") +
                                  "' XDG_CONFIG_HOME='" + home.file("config") + "' XDG_CACHE_HOME='" +
                                  home.file("cache") + "' XDG_RUNTIME_DIR='" + home.file("run") + "' DISPLAY= ";
  // On a private session bus, a keyring daemon whose login keyring is made
  // and unlocked with a password on its standard input; the check runs
  // once the daemon holds the secret service's name (within five seconds).
  const std::string script =
      home.write("session.sh",
                 "printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit " +
                     std::to_string(kNoDaemon) +
                     "\nfor i in $(seq 50); do\n"
                     "  dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                     "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true &&\n"
                     "    exec '" KEYRING_STORE_CHECK
                     "'\n"
                     "  sleep 0.1\ndone\nexit " +
                     std::to_string(kNoDaemon) + "\n");
  lxtest::ProgramRun run = lxtest::runCommand(environment + "dbus-run-session -- sh '" + script + "'");
  if (run.exitCode == kNoDaemon) GTEST_SKIP() << "the keyring daemon could not start: " << run.out;
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("failed:"), std::string::npos) << run.out;
}

TEST(KeyringSecretStore, WithoutASecretServiceNothingIsKeptOrFound) {
  lxtest::TempDir home;
  // A session bus address where no bus listens.
  const std::string command =
      "DBUS_SESSION_BUS_ADDRESS='unix:path=" + home.file("no-bus") + "' DISPLAY= '" KEYRING_STORE_CHECK "'";
  lxtest::ProgramRun run = lxtest::runCommand(command);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.out.find("failed: a password is kept"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("failed: nothing is kept at first"), std::string::npos) << run.out;
}

}  // namespace
