/*
 * Takes UTF-16 paths apart, joins and compares them, and does the file system work behind them
 * with POSIX calls on their UTF-8 form. Paths have no drive or server part here: GetPathRoot gives
 * an empty text, which leaves "/" as the one root. Functions on caller buffers work in place;
 * where the text would grow, a result that does not fit is refused and the buffer left as it was.
 * Folder copies and deletions run through recursive helpers, and the copy's errno value is turned
 * into a Win32 code only at the end.
 */
#include "path_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/disk_space.h"
#include "platform/os_file.h"
#include "platform/unicode_text.h"

namespace {

// The separator for the functions named after the backslash too.
constexpr char16_t kSeparator = u'/';
// Both slashes are in the set, so text checked or cleaned with it must be a single name: a whole
// path would lose its separators.
constexpr std::u16string_view kInvalidNameChars = u"\\/:*?\"<>|";

std::string bytes(const std::u16string& path) { return lx::utf16ToUtf8(path); }

size_t length(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// Keeps a lone "/", while "/a//" becomes "/a". Callers need this before splitLast, which would
// find an empty last name behind a trailing separator.
std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Splits a path into its folder (for openat) and its last name.
std::pair<std::string, std::string> splitLast(const std::string& path) {
  // "name" gives "." and "name", "/a" gives "/" and "a", "/a/b" gives "/a" and "b".
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return {".", path};
  return {cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1)};
}

// Whether fsType names a file system of another machine (the names of
// /proc/self/mounts).
bool isRemoteType(const std::string& type) {
  static const char* const kRemote[] = {"nfs",  "nfs4", "cifs",  "smb3",      "smbfs",  "ncpfs", "afs",
                                        "ceph", "9p",   "davfs", "glusterfs", "lustre", "coda"};
  for (const char* t : kRemote)
    if (type == t) return true;
  // rfind with position 0 is a prefix test, so longer type names that begin this way count as
  // well.
  return type.rfind("fuse.sshfs", 0) == 0 || type.rfind("fuse.rclone", 0) == 0 || type.rfind("fuse.s3fs", 0) == 0;
}

// Magic numbers of statfs.
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
// The top bit is set, so where long has 32 bits the value turns negative. GetPathDriveType casts
// f_type the same way, which keeps the two equal.
constexpr long kCifsMagic = static_cast<long>(0xFF534D42);
constexpr long kSmb2Magic = static_cast<long>(0xFE534D42);
constexpr long kCodaMagic = 0x73757245;
constexpr long kAfsMagic = 0x5346414F;
constexpr long kNcpMagic = 0x564C;
constexpr long kV9fsMagic = 0x01021997;
constexpr long kFuseMagic = 0x65735546;
constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = static_cast<long>(0x858458F6);

// Copies one file over whatever regular file stands at to. errno-style.
int copyFile(const std::string& from, const std::string& to) {
  // O_NOFOLLOW makes a symbolic link as the last name fail instead of copying what it points to.
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0) {
    // Kept before close, which may change errno.
    int e = errno;
    ::close(in);
    return e;
  }
  // An existing file is emptied and keeps its own mode; the source's permission bits, less the
  // umask, apply only to a new one. A link standing at the target is refused, not written through.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  int err = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    // write may take fewer bytes than asked: if 4096 of 65536 go out, the next round starts at buf
    // + 4096.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = errno;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  // Some file systems report a failed write only on close. An earlier error wins, since it came
  // first.
  if (::close(out) != 0 && !err) err = errno;
  ::close(in);
  return err;
}

using FileIds = std::set<std::pair<dev_t, ino_t>>;

// Copies folder from into a folder of its name below into. errno-style.
int copyFolder(const std::string& from, const std::string& into, FileIds* made) {
  std::string target = into + "/" + splitLast(from).second;
  // The entries are listed before the target is made, and folders this copy
  // made are passed over, so that a destination inside the source does not
  // copy itself for ever.
  DIR* dir = opendir(from.c_str());
  if (!dir) return errno;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  closedir(dir);

  // A folder already there is accepted and merged into. The lstat below then tells it from a file
  // or link of that name, which ends the copy.
  if (mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // Device and inode identify the folder however its path is spelled. Copying /a into /a/b makes
  // /a/b/a; when the walk comes to /a/b it finds that folder there and passes over it.
  made->insert({st.st_dev, st.st_ino});

  for (const std::string& name : names) {
    std::string path = from + "/" + name;
    // lstat sees a link as a link, so the walk does not leave the source through one. The first
    // failure ends the whole copy, and what was already copied stays.
    if (lstat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
      if (made->count({st.st_dev, st.st_ino})) continue;
      // Passes target without the name, because copyFolder adds the last name of its source
      // itself.
      if (int err = copyFolder(path, target, made)) return err;
    } else if (S_ISREG(st.st_mode)) {
      if (int err = copyFile(path, target + "/" + name)) return err;
    }
    // Symbolic links, pipes, sockets and devices are not copied.
  }
  return 0;
}

// Deletes name below the open folder parent with everything in it. True
// when all of it went.
bool deleteBelow(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // These two errors mean that name is no folder but a file or a link, so the entry itself is
  // removed; what a link points to stays.
  if (fd < 0) return errno == ENOTDIR || errno == ELOOP ? unlinkat(parent, name, 0) == 0 : false;
  struct stat st;
  // The entries of a folder that is not writable cannot go: make it so, the
  // way a read-only mark is cleared.
  if (fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
    fchmod(fd, st.st_mode | S_IWUSR | S_IXUSR);
  bool all = true;
  // closedir also closes the descriptor its DIR was made from, while fd is still needed to reach
  // the entries, so the listing gets a duplicate.
  int listFd = dup(fd);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    all = false;
  } else {
    // Names are collected first, since deleting during readdir could make it miss entries.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
    closedir(dir);
    for (const std::string& entry : names) {
      if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        all = false;
        continue;
      }
      // The recursive call stands left of "&& all" so that it still runs after an earlier failure:
      // as much as possible is deleted, and the result remembers the miss.
      if (S_ISDIR(st.st_mode))
        all = deleteBelow(fd, entry.c_str()) && all;
      else if (unlinkat(fd, entry.c_str(), 0) != 0)
        all = false;
    }
  }
  ::close(fd);
  // Tried even when something failed inside; a folder that still has entries stays, as the call
  // removes only empty ones.
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 && all;
}

}  // namespace

bool IsUncPath(const std::u16string&) { return false; }

std::u16string GetPathRoot(const std::u16string&) { return std::u16string(); }

std::u16string GetPathWithoutRoot(const std::u16string& path) { return path; }

// With the empty root this holds for exactly "/".
bool IsRootPath(const std::u16string& path) {
  size_t root = GetPathRoot(path).size();
  return path.size() == root + 1 && path[root] == kSeparator;
}

// "/a/b" gives "b", "/a/" an empty text, and a text without separator comes back whole.
std::u16string GetFileNamePart(const std::u16string& path) {
  std::u16string rest = IsWebUrl(path) ? path : GetPathWithoutRoot(path);
  size_t cut = rest.find_last_of(kSeparator);
  return cut == std::u16string::npos ? rest : rest.substr(cut + 1);
}

// Cuts a long name to fit and always ends it: "Letter" with size 4 becomes "Let".
void GetFileNamePartN(const std::u16string& path, size_t size, char16_t* buffer) {
  if (!buffer || size == 0) return;
  std::u16string name = GetFileNamePart(path);
  size_t n = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(buffer, name.data(), n * sizeof(char16_t));
  buffer[n] = 0;
}

// The separator stays: "/a/b" gives "/a/". Without one the whole text comes back.
std::u16string StripFileName(const std::u16string& path) {
  size_t cut = path.find_last_of(kSeparator);
  return cut == std::u16string::npos ? path : path.substr(0, cut + 1);
}

// Returns the kept separator, not the new end; null, with the text unchanged, when there is none.
char16_t* CutAfterLastBackslash(char16_t* path) {
  if (!path) return nullptr;
  char16_t* last = nullptr;
  for (char16_t* p = path; *p; ++p)
    if (*p == kSeparator) last = p;
  if (last) last[1] = 0;
  return last;
}

// Searches the whole text, so it wants a name and not a path: a dot in a folder would count.
// "a.tar.gz" gives ".gz", and RemoveFileExtension gives the matching "a.tar".
std::u16string GetFileExtension(const std::u16string& name) {
  size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}

std::u16string RemoveFileExtension(const std::u16string& name) {
  size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

char16_t* FindLastDot(char16_t* name) {
  if (!name) return nullptr;
  char16_t* last = nullptr;
  for (char16_t* p = name; *p; ++p)
    if (*p == u'.') last = p;
  return last;
}

// The result points at the zero now in the dot's place, so writing a dot there restores the name.
char16_t* CutAtLastDot(char16_t* name) {
  char16_t* dot = FindLastDot(name);
  if (dot) *dot = 0;
  return dot;
}

char16_t LastChar(const std::u16string& text) { return text.empty() ? 0 : text.back(); }

// An empty path becomes "/", because LastChar answers 0 for it.
std::u16string AppendBackslash(const std::u16string& path) {
  return LastChar(path) == kSeparator ? path : path + kSeparator;
}

bool AppendBackslash(char16_t* path, size_t size) {
  if (!path) return false;
  size_t n = length(path);
  if (n > 0 && path[n - 1] == kSeparator) return true;
  // Room for the separator and the ending zero: a path of 4 units needs a size of 6.
  if (n + 2 > size) return false;
  path[n] = kSeparator;
  path[n + 1] = 0;
  return true;
}

// Takes off one separator only, and leaves "/" whole, as it would otherwise become an empty path.
std::u16string RemoveTrailingBackslash(const std::u16string& path) {
  if (LastChar(path) != kSeparator || IsRootPath(path)) return path;
  return path.substr(0, path.size() - 1);
}

void RemoveTrailingBackslash(char16_t* path) {
  if (!path) return;
  size_t n = length(path);
  if (n > 1 && path[n - 1] == kSeparator) path[n - 1] = 0;
}

// One separator at the start of name is dropped, so "/a/" and "/b" join to "/a/b".
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
  std::u16string rest = !name.empty() && name[0] == kSeparator ? name.substr(1) : name;
  return AppendBackslash(folder) + rest;
}

// FileTypeOfExtension knows this same extension as the host's document type; the two must change
// together.
std::u16string MakeDocumentPath(const std::u16string& folder, const std::u16string& name) {
  return AppendBackslash(folder) + name + u".vex";
}

// Compares text only: "/a" and "/a/" are the same, but links are not resolved and case counts.
bool IsSameFolder(const std::u16string& a, const std::u16string& b) { return AppendBackslash(a) == AppendBackslash(b); }

std::u16string GetLongPathForm(const std::u16string& path) { return path; }

std::u16string GetModuleRelativePath(const std::u16string& name) {
  // A name that already has a folder part is not moved to the program's folder.
  if (name.find(kSeparator) != std::u16string::npos) return name;
  char buf[4096];
  // readlink adds no ending zero, so the text is built from the returned length. If it fails, the
  // name comes back unchanged.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return name;
  std::u16string program = lx::utf8ToUtf16(std::string(buf, static_cast<size_t>(n)));
  return StripFileName(program) + name;
}

void SetAppHelpFile(std::u16string* appHelpFile, const std::u16string& name) {
  if (appHelpFile) *appHelpFile = GetModuleRelativePath(name);
}

bool IsWebUrl(const std::u16string& text) { return text.rfind(u"http://", 0) == 0 || text.rfind(u"https://", 0) == 0; }

// Compares the names without extensions first, so the dot has no say in the order: "a.tif" and "a
// b.tif" are ordered by "a" and "a b". Extensions decide only between equal names.
int32_t CompareFileNames(const std::u16string& a, const std::u16string& b, bool ascending) {
  int r = lx::compareNoCase(RemoveFileExtension(a), RemoveFileExtension(b));
  if (r == 0) r = lx::compareNoCase(GetFileExtension(a), GetFileExtension(b));
  // Reduced to -1, 0 or 1, so that the sign can be turned for descending order.
  r = (r > 0) - (r < 0);
  return ascending ? r : -r;
}

bool ExtensionInList(const std::u16string& extension, const std::u16string& list) {
  // Each list entry needs a ';' behind it, the last one too. The ';' keeps ".tif" from matching
  // inside ".tiff;".
  return lx::lowerCaseText(list).find(lx::lowerCaseText(extension) + u";") != std::u16string::npos;
}

int32_t FileTypeOfExtension(const std::u16string& extension) {
  static const char16_t* const kImages[] = {u".tif", u".tiff", u".jpg", u".jpeg", u".jpe", u".bmp", u".awd", u".dcx",
                                            u".fpx", u".gif",  u".pcx", u".png",  u".psd", u".wpg", u".xif"};
  if (lx::equalNoCase(extension, u".pdf")) return kFileTypePdf;
  if (lx::equalNoCase(extension, u".vex")) return kFileTypeHostDocument;
  for (const char16_t* image : kImages)
    if (lx::equalNoCase(extension, image)) return kFileTypeImage;
  return kFileTypeOther;
}

// Not to be applied twice: "A&B" becomes "A&&B", and a second pass would double both again.
std::u16string EscapeAmpersands(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    out.push_back(c);
    if (c == u'&') out.push_back(u'&');
  }
  return out;
}

bool EscapeAmpersands(char16_t* text, size_t size) {
  if (!text) return false;
  std::u16string escaped = EscapeAmpersands(std::u16string(text));
  // Checked before anything is copied, so a refusal leaves text as it was. "A&B" needs a size of
  // 5.
  if (escaped.size() + 1 > size) return false;
  std::memcpy(text, escaped.c_str(), (escaped.size() + 1) * sizeof(char16_t));
  return true;
}

bool HasInvalidFileNameChar(const std::u16string& text) {
  return text.find_first_of(kInvalidNameChars) != std::u16string::npos;
}

std::u16string ReplaceInvalidFileNameChars(const std::u16string& text, char16_t replacement) {
  std::u16string out = text;
  // Zero means no replacement; in the buffer form it would end the text early.
  if (replacement == 0) return out;
  for (char16_t& c : out)
    if (kInvalidNameChars.find(c) != std::u16string_view::npos) c = replacement;
  return out;
}

void ReplaceInvalidFileNameChars(char16_t* text, char16_t replacement) {
  if (!text || replacement == 0) return;
  for (char16_t* p = text; *p; ++p)
    if (kInvalidNameChars.find(*p) != std::u16string_view::npos) *p = replacement;
}

// lstat counts a link with a missing target as existing. Errors other than a missing name or
// folder, such as a denied search, also give 1, so a name that could not be checked is not taken
// for free.
int32_t PathExists(const std::u16string& path) {
  struct stat st;
  if (lstat(bytes(path).c_str(), &st) == 0) return 1;
  return errno == ENOENT || errno == ENOTDIR ? 0 : 1;
}

bool GetFreeDiskSpace(const std::u16string& folder, uint64_t* bytesFree) {
  lx::DiskSpace space;
  if (!bytesFree || lx::queryDiskSpace(bytes(folder).c_str(), &space) != 0) return false;
  *bytesFree = space.freeBlocks * space.bytesPerBlock;
  return true;
}

uint32_t GetPathDriveType(const std::u16string& path) {
  std::string p = bytes(path);
  struct statfs fs;
  if (p.empty() || statfs(p.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
  switch (static_cast<long>(fs.f_type)) {
    case kNfsMagic:
    case kSmbMagic:
    case kCifsMagic:
    case kSmb2Magic:
    case kCodaMagic:
    case kAfsMagic:
    case kNcpMagic:
    case kV9fsMagic: return DRIVE_REMOTE;
    case kIso9660Magic:
    case kUdfMagic: return DRIVE_CDROM;
    case kTmpfsMagic:
    case kRamfsMagic: return DRIVE_RAMDISK;
    // The magic number is the same whatever a user-space file system serves, so the type in the
    // mount entry decides. If it cannot be found, the volume counts as fixed.
    case kFuseMagic: {
      // A user-space file system: its mount entry tells what it serves.
      std::string mountPoint, type;
      if (lx::queryVolume(p.c_str(), &mountPoint, &type) == 0 && isRemoteType(type)) return DRIVE_REMOTE;
      return DRIVE_FIXED;
    }
    default: return DRIVE_FIXED;
  }
}

bool IsNetworkPath(const std::u16string& path) { return IsUncPath(path) || GetPathDriveType(path) == DRIVE_REMOTE; }

bool IsOnIfsVolume(const std::u16string&) { return false; }

int32_t IsFolderReadOnly(const std::u16string& folder) {
  std::string dir = bytes(folder);
  if (!IsRootPath(folder)) {
    if (DIR* d = opendir(dir.c_str())) {
      closedir(d);
    } else {
      // Nothing can be listed: try to make a file there.
      std::string probe = withoutTrailingSeparators(dir) + "/.qmprobe-XXXXXX";
      // mkostemp writes the unique name over the X's in probe itself, which is the name unlink
      // needs afterwards.
      int fd = mkostemp(probe.data(), O_CLOEXEC);
      if (fd < 0) return 1;
      ::close(fd);
      unlink(probe.c_str());
      return 0;
    }
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return 0;
  return access(dir.c_str(), W_OK) != 0 ? 1 : 0;
}

int32_t DeleteFolderTree(const std::u16string& folder) {
  std::string path = withoutTrailingSeparators(bytes(folder));
  // Refuses the empty path and the root; "///" has already shrunk to "/" here.
  if (path.empty() || path == "/") return 0;
  auto [parent, name] = splitLast(path);
  // Deletion works relative to this open parent, so deleteBelow can handle the top folder like any
  // folder inside it.
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  bool all = deleteBelow(fd, name.c_str());
  ::close(fd);
  return all ? 1 : 0;
}

uint32_t CopyFolderTree(const std::u16string& source, const std::u16string& destination) {
  std::string from = withoutTrailingSeparators(bytes(source));
  std::string into = withoutTrailingSeparators(bytes(destination));
  struct stat st;
  if (stat(from.c_str(), &st) != 0) return 0;
  int err;
  if (S_ISDIR(st.st_mode)) {
    // A new set for each copy: it must hold only the folders made by this one, or others would be
    // passed over.
    FileIds made;
    err = copyFolder(from, into, &made);
  } else {
    // The copy keeps the source's last name inside destination, which must already exist:
    // "/a/x.tif" into "/b" gives "/b/x.tif".
    err = copyFile(from, into + "/" + splitLast(from).second);
  }
  return static_cast<uint32_t>(lx::win32ErrorFromErrno(err));
}
