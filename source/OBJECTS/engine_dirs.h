// The engine's two folders: the home folder (where the library and its data
// files live) and the private work folder (the user's files and the engine's
// work files). Both are set once by the engine's set-up and may be blank.
// PrivateDirPath and HomeDirPath name an engine file in one of them, by name
// or by its type in the table of engine files.
#pragma once

#include <cstdint>

#include "OBJECTS/path_name.h"

namespace lx {

// Sets a folder text (clipped to 511 chars; null or "" makes it blank).
void setHomeDirectory(const char* folder);
void setPrivateDirectory(const char* folder);
// The folder texts as they were set; "" when blank.
const char* homeDirectory();
const char* privateDirectory();

}  // namespace lx

// Types of the engine's own files (the table in engine_dirs.cc holds all 39;
// these are the ones asked for by number).
enum EngineFileType : int32_t {
  kFileWorkDirLock = 1,    // "~LXINUSE.TMP"
  kFileSortWork = 4,       // "~LXSRT.TMP"
  kFileListWork = 15,      // "~LXFLIST.TMP"
  kFileResults = 17,       // "SRCH%d.SRS"
  kFileReport = 22,        // "RPT%d.SRP"
  kFileIndexLibrary = 30,  // "IXLIB.ILB"
  kFileCharMap = 31,       // "WPCHARS.DAT"
  kFileMacros = 49,        // "MACROS.DAT"
  kFileTypeTable = 50,     // "FILETYPE.DAT"
  kFileOptions = 52,       // "OPTIONS.DAT"
  kFileSearchDirs = 53,    // "SRCHDIRS.DAT"
};

// The file name of a type, its "%" placeholder filled with number; an
// unknown type posts "Unable to find name for type %d" and leaves out empty.
// 0 or -1.
int32_t fileNameForType(XString& out, int32_t type, int32_t number = 0);

// The full path of the named file in the private folder. A relative name is
// joined to the folder, or to the system's temporary folder while the
// private folder is blank; an absolute name stays as it is. "." and ".."
// are resolved.
class PrivateDirPath : public PathName {
 public:
  explicit PrivateDirPath(const char* name);
  PrivateDirPath(int32_t type, int32_t number);
};

// The same in the home folder (the current folder while it is blank).
class HomeDirPath : public PathName {
 public:
  explicit HomeDirPath(const char* name);
  explicit HomeDirPath(int32_t type);
};

// The next file of a numbered type in rotation: up to count times the
// counter becomes (counter + 1) mod count and that name in the private
// folder is taken when no such file exists or it can be deleted; when none
// can, the name of number count + 1 made unique (empty when that fails).
class NumberedPrivateDirPath : public PathName {
 public:
  NumberedPrivateDirPath(int32_t type, int16_t& counter, int32_t count);
};

// name resolved against folder (an absolute name stays), normalised, copied
// into out and cut at its size.
void makeAbsolutePath(char* out, int32_t size, const char* folder, const char* name);
// path made relative to folder (a URL stays as it is), copied and cut.
void makeRelativePath(char* out, int32_t size, const char* folder, const char* path);
