/*
 * Runs specialFolderPath against a temporary home folder with the environment variables replaced.
 * One test writes a user-dirs.dirs with usable, unusable and absent entries and walks a table of
 * ids; the other leaves the file out and checks the fallbacks. The variables are set before the
 * first lookup, since the paths are worked out from them at each call.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

TEST(UserFolders, XdgUserFoldersAnswerTheSpecialFolders) {
  lxtest::TempDir home;
  home.write("config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
             "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
             "XDG_MUSIC_DIR=unquoted\n");
  lxtest::ScopedEnv h("HOME", home.path().c_str());
  lxtest::ScopedEnv config("XDG_CONFIG_HOME", home.file("config").c_str());
  lxtest::ScopedEnv d("XDG_DATA_HOME", nullptr);
  lxtest::ScopedEnv k("XDG_CACHE_HOME", "/cache");
  struct Case {
    int32_t id;
    std::string path;
  };
  // Home-relative and absolute entries both count, and "/srv/docs/" comes back without its last
  // slash. The row with kFolderFlagCreate, 0x8010, must answer like 0x0010.
  const Case cases[] = {
      {lx::kFolderDesktop, home.path() + "/Schreibtisch"},
      {lx::kFolderDesktopDirectory | lx::kFolderFlagCreate, home.path() + "/Schreibtisch"},
      {lx::kFolderDocuments, "/srv/docs"},
      {lx::kFolderPictures, home.path() + "/Bilder"},
      {lx::kFolderMusic, home.path()},   // not named in a usable form
      {lx::kFolderVideos, home.path()},  // not named at all
      {lx::kFolderAppData, home.file("config")},
      {lx::kFolderLocalAppData, home.path() + "/.local/share"},
      {lx::kFolderInternetCache, "/cache"},
      {lx::kFolderProfile, home.path()},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_TRUE(lx::specialFolderPath(c.id, &path)) << c.id;
    EXPECT_EQ(path, c.path) << c.id;
  }
  std::string path;
  EXPECT_FALSE(lx::specialFolderPath(0x0003, &path));  // the control panel has no folder
}

TEST(UserFolders, WithoutTheFileTheDesktopIsBelowHome) {
  lxtest::TempDir home;
  lxtest::ScopedEnv h("HOME", home.path().c_str());
  // Without XDG_CONFIG_HOME the lookup goes to .config/user-dirs.dirs below the new home, where
  // this test has written nothing.
  lxtest::ScopedEnv c("XDG_CONFIG_HOME", nullptr);
  std::string path;
  ASSERT_TRUE(lx::specialFolderPath(lx::kFolderDesktop, &path));
  EXPECT_EQ(path, home.path() + "/Desktop");
  ASSERT_TRUE(lx::specialFolderPath(lx::kFolderDocuments, &path));
  EXPECT_EQ(path, home.path());
}

}  // namespace
