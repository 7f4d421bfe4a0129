/*
 * Keeps two folder texts behind one mutex and turns engine file names or type numbers into full
 * paths. A path constructor copies its folder text under the lock, releases it, then joins the
 * name and makes the result absolute on the copy. A type number first passes through the pattern
 * table to become a name, then takes the same route as a name given directly. Set the folders
 * before building paths: a path keeps the text it was built with and does not follow later
 * changes.
 */
#include "OBJECTS/engine_dirs.h"

#include <cstdio>
#include <mutex>

#include "OBJECTS/dstring.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr int kFolderSize = 512;

struct Folders {
  std::mutex lock;              // set-up writes while readers may ask
  char home[kFolderSize] = {};  // home folder, "" when blank
  char work[kFolderSize] = {};  // private work folder, "" when blank
};

// The local static is built on the first call, so the folders are ready even when another static
// initialiser asks for them.
Folders& folders() {
  static Folders f;
  return f;
}

struct FileType {
  int32_t type;
  const char* name;
};

// Searched in this order.
constexpr FileType kFileTypes[] = {
    {2, "DESKTOP.DAT"},   {18, "~LXHITS.TMP"},   {5, "~LXSWAP.TMP"},   {15, "~LXFLIST.TMP"},  {16, "~LXSRTLS.TMP"},
    {4, "~LXSRT.TMP"},    {17, "SRCH%d.SRS"},    {22, "RPT%d.SRP"},    {19, "~LXV%4.4x.TMP"}, {23, "LEXHOUND.NOI"},
    {24, "DISKTREE.DAT"}, {21, "~LXP%4.4x.TMP"}, {25, "LEXHOUND.SET"}, {46, "LEXHOUND.MNU"},  {48, "LEXHOUND.CRS"},
    {47, "LXHWIN.MNU"},   {27, "LEXHOUND.HLP"},  {45, "LXHWIN.HLP"},   {29, "~LXDIR%d.TMP"},  {30, "IXLIB.ILB"},
    {32, "~LXCLIP.TMP"},  {33, "~LXKW%d.TMP"},   {34, "~LXTOIX.TMP"},  {35, "ENGLISH.ABC"},   {36, "INDEXLOG.DAT"},
    {37, "~LXSRCH.TMP"},  {39, "LEXHOUND.MSG"},  {31, "WPCHARS.DAT"},  {49, "MACROS.DAT"},    {50, "FILETYPE.DAT"},
    {51, "APPS.DAT"},     {52, "OPTIONS.DAT"},   {53, "SRCHDIRS.DAT"}, {54, "SRCHIX.DAT"},    {11, "~LXSRCHD.TMP"},
    {12, "~LXSRCHI.TMP"}, {1, "~LXINUSE.TMP"},   {14, "SHISTORY.DAT"}, {13, "~X%d.DAT"},
};
static_assert(sizeof kFileTypes / sizeof kFileTypes[0] == 39, "39 engine file types");

// folder + name, made absolute; a blank folder leaves a relative name
// relative to the current folder.
void resolve(PathName& out, const char* folder, const char* name) {
  // An absolute name wins over the folder: with folder "/w", "/abs/n.log" stays as it is while "a"
  // becomes "/w/a".
  if (name && name[0] == '/') {
    out = name;
  } else if (isBlank(folder)) {
    out = name ? name : "";
  } else {
    out = folder;
    // An empty name adds no component, so the result is the folder itself.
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

int32_t fileNameForType(XString& out, int32_t type, int32_t number) {
  out.clear();
  for (const FileType& row : kFileTypes) {
    if (row.type != type) continue;
    // Patterns without a placeholder simply ignore the number, as printf allows surplus arguments.
    // Type 19 with number 255 gives "~LXV00ff.TMP", because %4.4x pads to four hex digits.
    char name[64];
    // The table's own patterns, each with at most one number.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(name, sizeof name, row.name, number);
#pragma GCC diagnostic pop
    out.assign(name);
    return 0;
  }
  lx::userChannel().postWithNumber("Unable to find name for type %d", type);
  return -1;
}

PrivateDirPath::PrivateDirPath(const char* name) {
  char folder[kFolderSize];
  {
    std::lock_guard<std::mutex> guard(folders().lock);
    copyString(folder, folders().work, kFolderSize);
  }
  // The fallback is chosen anew for each path and is not stored, so privateDirectory() still
  // returns "" afterwards.
  if (::isBlank(folder)) {
    DString temp;
    getTempPath(temp);
    copyString(folder, temp.text(), kFolderSize);
  }
  resolve(*this, folder, name);
}

// The base is first built from an empty name; the real path is then made as a temporary and
// assigned. For an unknown type the name stays empty, so the path is the folder alone.
PrivateDirPath::PrivateDirPath(int32_t type, int32_t number) : PrivateDirPath("") {
  XString name(64);
  fileNameForType(name, type, number);
  PrivateDirPath path(name.text());
  assign(path);
}

HomeDirPath::HomeDirPath(int32_t type) : HomeDirPath("") {
  XString name(64);
  fileNameForType(name, type, 0);
  HomeDirPath path(name.text());
  assign(path);
}

NumberedPrivateDirPath::NumberedPrivateDirPath(int32_t type, int16_t& counter, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The counter belongs to the caller and carries the rotation from one call to the next. With
    // count 20, 19 becomes (19 + 1) % 20 = 0.
    counter = static_cast<int16_t>((counter + 1) % count);
    // The remainder of a negative number is negative in C++: -5 with count 20 gives -4, which is
    // reset to 0.
    if (counter < 0) counter = 0;
    PrivateDirPath path(type, counter);
    if (!path.exists() || removeFile(path) == 0) {
      assign(path);
      return;
    }
  }
  // Number count + 1 lies outside the rotation's 0 to count - 1, so this name cannot clash with a
  // rotating one.
  PrivateDirPath path(type, count + 1);
  // No free name within the capacity: none (an existing file is not taken).
  if (path.makeUnique() != 0) path.clear();
  assign(path);
}

void makeAbsolutePath(char* out, int32_t size, const char* folder, const char* name) {
  PathName path;
  path.setResolved(folder, name);
  copyString(out, path.text(), size);
}

void makeRelativePath(char* out, int32_t size, const char* folder, const char* path) {
  PathName relative;
  relative.setRelative(folder, path);
  copyString(out, relative.text(), size);
}

HomeDirPath::HomeDirPath(const char* name) {
  char folder[kFolderSize];
  {
    std::lock_guard<std::mutex> guard(folders().lock);
    copyString(folder, folders().home, kFolderSize);
  }
  resolve(*this, folder, name);
}
