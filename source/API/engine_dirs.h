// The engine's two folders: the home folder (where the library and its data
// files live) and the private work folder (the user's files and the engine's
// work files). Both are set once by the engine's set-up and may be blank.
// PrivateDirPath and HomeDirPath name an engine file in one of them.
#pragma once

#include "OBJECTS/path_name.h"

namespace lx {

// Sets a folder text (clipped to 511 chars; null or "" makes it blank).
void setHomeDirectory(const char* folder);
void setPrivateDirectory(const char* folder);
// The folder texts as they were set; "" when blank.
const char* homeDirectory();
const char* privateDirectory();

}  // namespace lx

// The full path of the named file in the private folder. A relative name is
// joined to the folder, or to the current folder while the private folder is
// blank; an absolute name stays as it is. "." and ".." are resolved.
class PrivateDirPath : public PathName {
 public:
  explicit PrivateDirPath(const char* name);
};

// The same in the home folder.
class HomeDirPath : public PathName {
 public:
  explicit HomeDirPath(const char* name);
};
