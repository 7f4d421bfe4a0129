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
  // A private session bus with a keyring daemon whose login keyring is
  // made and unlocked with a password on its standard input.
  const std::string script =
      "export HOME='" + home.path() + "' XDG_DATA_HOME='" + home.file("data") + "' XDG_RUNTIME_DIR='" +
      home.file("run") + "'; printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit " +
      std::to_string(kNoDaemon) + "; exec '" KEYRING_STORE_CHECK "'";
  lxtest::ProgramRun run = lxtest::runCommand("dbus-run-session -- sh -c \"" + script + "\"");
  if (run.exitCode == kNoDaemon) GTEST_SKIP() << "the keyring daemon could not start: " << run.out;
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("failed:"), std::string::npos) << run.out;
}

TEST(KeyringSecretStore, WithoutASecretServiceNothingIsKeptOrFound) {
  lxtest::TempDir home;
  // A session bus address where no bus listens.
  const std::string command = "DBUS_SESSION_BUS_ADDRESS='unix:path=" + home.file("no-bus") +
                              "' DISPLAY= '" KEYRING_STORE_CHECK "'";
  lxtest::ProgramRun run = lxtest::runCommand(command);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.out.find("failed: a password is kept"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("failed: nothing is kept at first"), std::string::npos) << run.out;
}

}  // namespace
