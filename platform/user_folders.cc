/*
 * Answers a host folder id with a path. specialFolderPath takes the home folder from $HOME and
 * settles the base folders and the profile on the spot; the other known ids get a key and a
 * fallback and go through userDir, which searches user-dirs.dirs line by line. The file is read at
 * each such call, and no result is kept between calls. Whether the folder exists is not tested.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <string_view>

#include "platform/atomic_file.h"

namespace lx {
namespace {

// A value that does not begin with '/', such as an empty or relative one, counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : fallback;
}

// The folder user-dirs.dirs gives for key ("XDG_DESKTOP_DIR"), or empty.
std::string userDir(const std::string& home, std::string_view key) {
  std::string data;
  if (!readWholeFile(envOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs", &data)) return std::string();
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string_view line(data.data() + pos, end - pos);
    pos = end + 1;
    // Key, '=' and quote must follow each other without a gap, so comments and unquoted values are
    // passed over.
    if (line.substr(0, key.size()) != key || line.substr(key.size(), 2) != "=\"") continue;
    line.remove_prefix(key.size() + 2);
    size_t close = line.find('"');
    if (close == std::string_view::npos) continue;
    line = line.substr(0, close);
    std::string path;
    if (line.substr(0, 5) == "$HOME") {
      path = home + std::string(line.substr(5));
    } else if (!line.empty() && line[0] == '/') {
      path = std::string(line);
    } else {
      // A relative path is no answer; the search goes on, and a later line for the same key can
      // still give one.
      continue;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  return std::string();
}

}  // namespace

bool specialFolderPath(int32_t id, std::string* path) {
  const char* homeEnv = std::getenv("HOME");
  if (!homeEnv || *homeEnv != '/') return false;
  std::string home = homeEnv;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const char* key = nullptr;
  std::string fallback = home;
  // The create flag is masked off first: 0x8010 is looked up as 0x0010.
  switch (id & ~kFolderFlagCreate) {
    case kFolderDesktop:
    case kFolderDesktopDirectory:
      key = "XDG_DESKTOP_DIR";
      fallback = home + "/Desktop";
      break;
    case kFolderDocuments: key = "XDG_DOCUMENTS_DIR"; break;
    case kFolderMusic: key = "XDG_MUSIC_DIR"; break;
    case kFolderVideos: key = "XDG_VIDEOS_DIR"; break;
    case kFolderPictures: key = "XDG_PICTURES_DIR"; break;
    case kFolderTemplates: key = "XDG_TEMPLATES_DIR"; break;
    case kFolderAppData: *path = envOr("XDG_CONFIG_HOME", home + "/.config"); return true;
    case kFolderLocalAppData: *path = envOr("XDG_DATA_HOME", home + "/.local/share"); return true;
    case kFolderInternetCache: *path = envOr("XDG_CACHE_HOME", home + "/.cache"); return true;
    case kFolderProfile: *path = home; return true;
    default: return false;
  }
  std::string found = userDir(home, key);
  *path = found.empty() ? fallback : found;
  return true;
}

}  // namespace lx
