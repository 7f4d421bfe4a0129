/*
 * Runs a directory search by collecting the complete result up front. DirFind::first splits the
 * pattern into folder and name, filters the folder's entries, reads each one's attributes through
 * statEntry and sorts them; next and data then only move over and read that list. Changes made on
 * disk after first are therefore not seen. A reference obtained from data into the list ends with
 * the next first or close.
 */
#include "platform/dir_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lx {
namespace {

bool globMatch(const char* s, const char* p) {
  // Iterative '*' matching with one back-track point.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    // The literal branch excludes '*', so a '*' in the pattern is still a wildcard when the name
    // holds a real '*' at that place.
    if (*p == '?' || (*p && *p != '*' && *p == *s)) {
      ++s;
      ++p;
    } else if (*p == '*') {
      // The star first matches nothing. Only the latest star is kept, since lengthening an earlier
      // one could not help.
      star = p++;
      resume = s;
    } else if (star) {
      // On a mismatch the star takes in one more byte and the rest of the pattern is tried again
      // from there.
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // "ab" against "*b*b" uses up the name at the first b; the second b is left over, so it fails.
  return *p == '\0';
}

}  // namespace

bool hasWildcards(const char* text) { return text && std::strpbrk(text, "*?") != nullptr; }

bool findPatternMatches(const char* name, const char* pattern) {
  if (!name || !pattern) return false;
  if (globMatch(name, pattern)) return true;
  if (std::strchr(name, '.') == nullptr) {
    std::string dotted = std::string(name) + ".";
    return globMatch(dotted.c_str(), pattern);
  }
  return false;
}

int statEntry(const std::string& path, const std::string& name, FindData* out) {
  struct statx sx;
  int rc = statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx);
  // Following a dangling link fails, so the link itself is tried. For a path that is missing
  // altogether this fails too, and its errno is the one returned.
  if (rc != 0) rc = statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx);
  if (rc != 0) return errno;
  FindData d;
  d.name = name;
  d.directory = S_ISDIR(sx.stx_mode);
  // A link can only show up here after the second attempt and is not counted as special.
  d.special = !d.directory && !S_ISREG(sx.stx_mode) && !S_ISLNK(sx.stx_mode);
  d.size = d.directory ? 0 : sx.stx_size;
  d.modified = sx.stx_mtime.tv_sec;
  d.accessed = sx.stx_atime.tv_sec;
  // The mask tells whether the file system supplied a birth time.
  d.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : d.modified;
  d.hidden = !name.empty() && name[0] == '.';
  d.readOnly = (sx.stx_mode & S_IWUSR) == 0;
  d.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  d.inode = sx.stx_ino;
  *out = std::move(d);
  return 0;
}

int DirFind::first(const char* pattern) {
  close();
  error_ = 0;
  std::string pat = pattern ? pattern : "";
  while (pat.size() > 1 && pat.back() == '/') pat.pop_back();
  if (pat.empty()) {
    error_ = ENOENT;
    return -1;
  }
  size_t slash = pat.rfind('/');
  std::string folder, namePattern;
  if (slash == std::string::npos) {
    folder = ".";
    namePattern = pat;
  } else {
    folder = slash == 0 ? "/" : pat.substr(0, slash);
    namePattern = pat.substr(slash + 1);
  }

  // Only the last part is searched for wildcards; one in the folder part is taken literally by
  // opendir.
  if (pat == "/" || !hasWildcards(namePattern.c_str())) {
    FindData d;
    std::string name = pat == "/" ? "/" : namePattern;
    if (name == "." || name == "..") {
      error_ = ENOENT;
      return -1;
    }
    int rc = statEntry(pat, name, &d);
    if (rc != 0) {
      error_ = rc;
      return -1;
    }
    entries_.push_back(std::move(d));
    pos_ = 0;
    return 0;
  }

  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    error_ = errno;
    return -1;
  }
  std::string prefix = folder == "/" ? "/" : folder + "/";
  while (struct dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    if (!findPatternMatches(n, namePattern.c_str())) continue;
    FindData d;
    // An entry that cannot be read, for example one deleted since readdir, is left out without
    // setting an error.
    if (statEntry(prefix + n, n, &d) == 0) entries_.push_back(std::move(d));
  }
  closedir(dir);
  // readdir promises no order. Names compare by bytes, so "B" comes before "a".
  std::sort(entries_.begin(), entries_.end(), [](const FindData& a, const FindData& b) { return a.name < b.name; });
  pos_ = 0;
  return entries_.empty() ? -1 : 0;
}

const FindData& DirFind::data() const {
  static const FindData kNone;
  return pos_ < entries_.size() ? entries_[pos_] : kNone;
}

int DirFind::next() {
  // Stopping at the end keeps pos_ from running past size, however often next is called.
  if (pos_ >= entries_.size()) return -1;
  ++pos_;
  return pos_ < entries_.size() ? 0 : -1;
}

void DirFind::close() {
  entries_.clear();
  pos_ = 0;
}

}  // namespace lx
