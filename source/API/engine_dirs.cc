#include "API/engine_dirs.h"

#include <mutex>

#include "OBJECTS/text_utils.h"

namespace {

constexpr int kFolderSize = 512;

struct Folders {
  std::mutex lock;              // set-up writes while readers may ask
  char home[kFolderSize] = {};  // home folder, "" when blank
  char work[kFolderSize] = {};  // private work folder, "" when blank
};

Folders& folders() {
  static Folders f;
  return f;
}

// folder (or the current folder when it is blank) + name, made absolute.
void resolve(PathName& out, const char* folder, const char* name) {
  if (name && name[0] == '/') {
    out = name;
  } else if (isBlank(folder)) {
    out = name ? name : "";
  } else {
    out = folder;
    if (name && *name) out.appendComponent(name);
  }
  out.makeFullPath();
}

}  // namespace

namespace lx {

void setHomeDirectory(const char* folder) {
  std::lock_guard<std::mutex> guard(folders().lock);
  copyString(folders().home, folder, kFolderSize);
}

void setPrivateDirectory(const char* folder) {
  std::lock_guard<std::mutex> guard(folders().lock);
  copyString(folders().work, folder, kFolderSize);
}

const char* homeDirectory() { return folders().home; }

const char* privateDirectory() { return folders().work; }

}  // namespace lx

PrivateDirPath::PrivateDirPath(const char* name) {
  char folder[kFolderSize];
  {
    std::lock_guard<std::mutex> guard(folders().lock);
    copyString(folder, folders().work, kFolderSize);
  }
  resolve(*this, folder, name);
}

HomeDirPath::HomeDirPath(const char* name) {
  char folder[kFolderSize];
  {
    std::lock_guard<std::mutex> guard(folders().lock);
    copyString(folder, folders().home, kFolderSize);
  }
  resolve(*this, folder, name);
}
