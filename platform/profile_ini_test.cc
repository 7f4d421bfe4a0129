#include "platform/profile_ini.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using lxtest::ScopedEnv;

TEST(ProfileIni, RegistryFolderFollowsTheEnvironmentInOrder) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv reg("LEXCORE_REGISTRY", "/srv/reg");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(lx::registryFolder(), "/srv/reg");
    EXPECT_EQ(lx::winIniPath(), "/srv/reg/WIN.INI");
  }
  {
    ScopedEnv reg("LEXCORE_REGISTRY", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(lx::registryFolder(), "/xdg/lexcore/registry");
  }
  {
    ScopedEnv reg("LEXCORE_REGISTRY", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(lx::registryFolder(), "/home/someone/.config/lexcore/registry");
  }
}

TEST(ProfileIni, ReadsSectionsAndKeysWithoutRegardToCase) {
  lxtest::TempDir dir;
  std::string path = dir.write("WIN.INI",
                               "; regional settings\r\n"
                               "[intl]\r\n"
                               "  sDecimal = , \r\n"
                               "sTime=.\n"
                               "\n"
                               "[Other]\n"
                               "sTime=x\n");
  EXPECT_EQ(lx::profileString(path, "Intl", "SDECIMAL", "."), ",");
  EXPECT_EQ(lx::profileString(path, "INTL", "stime", ":"), ".");
  EXPECT_EQ(lx::profileString(path, "Other", "sTime", ":"), "x");
  EXPECT_EQ(lx::profileString(path, "Intl", "sDate", "/"), "/");
  EXPECT_EQ(lx::profileString(path, "Missing", "sTime", ":"), ":");
  EXPECT_EQ(lx::profileString(dir.file("none.ini"), "Intl", "sTime", ":"), ":");

  lx::IniFile ini;
  ASSERT_TRUE(ini.load(path));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"intl", "Other"}));
  EXPECT_EQ(ini.keys("Intl"), (std::vector<std::string>{"sDecimal", "sTime"}));
}

TEST(ProfileIni, IntegersFallBackOnlyWhenTheKeyIsMissing) {
  lxtest::TempDir dir;
  std::string path = dir.write("a.ini", "[Intl]\niTime=1\niDate=junk\n");
  EXPECT_EQ(lx::profileInt(path, "Intl", "iTime", 0), 1);
  EXPECT_EQ(lx::profileInt(path, "Intl", "iDate", 7), 0);
  EXPECT_EQ(lx::profileInt(path, "Intl", "iLZero", 7), 7);
}

TEST(ProfileIni, WritesKeepOtherLinesAndEndInCrLf) {
  lxtest::TempDir dir;
  std::string path = dir.write("a.ini", "; keep me\n[Intl]\nsTime=:\n\n[Next]\nx=1\n");
  ASSERT_TRUE(lx::writeProfileString(path, "intl", "STIME", "."));
  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sDate", "-"));
  ASSERT_TRUE(lx::writeProfileString(path, "New", "k", "v"));
  EXPECT_EQ(lxtest::readFile(path),
            "; keep me\r\n[Intl]\r\nsTime=.\r\nsDate=-\r\n\r\n[Next]\r\nx=1\r\n[New]\r\nk=v\r\n");

  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sTime", nullptr));
  ASSERT_TRUE(lx::writeProfileString(path, "Next", nullptr, nullptr));
  EXPECT_EQ(lxtest::readFile(path), "; keep me\r\n[Intl]\r\nsDate=-\r\n\r\n[New]\r\nk=v\r\n");
}

TEST(ProfileIni, WriteCreatesTheFolderAndLeavesNoTemporaryFile) {
  lxtest::TempDir dir;
  std::string folder = dir.path() + "/reg/deeper";
  std::string path = folder + "/WIN.INI";
  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sTime", "."));
  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sTime", ","));
  EXPECT_EQ(lx::profileString(path, "Intl", "sTime", ":"), ",");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"WIN.INI"});
}

TEST(ProfileIni, FailedWritesReportFalseAndKeepTheOldFile) {
  lxtest::TempDir dir;
  std::string blocker = dir.write("plain", "x");
  EXPECT_FALSE(lx::writeProfileString(blocker + "/a.ini", "S", "k", "v"));
  EXPECT_FALSE(lx::writeProfileString(dir.path(), "S", "k", "v"));  // a folder, not a file

  std::string path = dir.write("ro/a.ini", "[S]\nk=old\n");
  chmod((dir.path() + "/ro").c_str(), 0500);
  bool wrote = lx::writeProfileString(path, "S", "k", "new");
  chmod((dir.path() + "/ro").c_str(), 0700);
  if (geteuid() != 0) {
    EXPECT_FALSE(wrote);  // root may write into a read-only folder
  }
  if (!wrote) {
    EXPECT_EQ(lxtest::readFile(path), "[S]\nk=old\n");
  }
}

}  // namespace
