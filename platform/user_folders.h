// The user's special folders, named by the host's folder ids and found as
// the XDG user folders: $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs) names the desktop, documents, pictures, music,
// videos and templates folders; one it does not name is $HOME/Desktop for the
// desktop and $HOME for the others. The base folders come from
// $XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_CACHE_HOME.
#pragma once

#include <cstdint>
#include <string>

namespace lx {

constexpr int32_t kFolderDesktop = 0x0000;
constexpr int32_t kFolderDocuments = 0x0005;
constexpr int32_t kFolderMusic = 0x000D;
constexpr int32_t kFolderVideos = 0x000E;
constexpr int32_t kFolderDesktopDirectory = 0x0010;
constexpr int32_t kFolderTemplates = 0x0015;
constexpr int32_t kFolderAppData = 0x001A;        // $XDG_CONFIG_HOME
constexpr int32_t kFolderLocalAppData = 0x001C;   // $XDG_DATA_HOME
constexpr int32_t kFolderInternetCache = 0x0020;  // $XDG_CACHE_HOME
constexpr int32_t kFolderPictures = 0x0027;
constexpr int32_t kFolderProfile = 0x0028;     // $HOME
constexpr int32_t kFolderFlagCreate = 0x8000;  // ignored: folders are not made

// The folder's path without a trailing '/'; false for an id that names no
// folder here, or when $HOME is not set.
bool specialFolderPath(int32_t id, std::string* path);

}  // namespace lx
