/*
 * Walks the matches of a pattern by driving the platform search and copying each result into
 * entry_, which most getters then read. A search begins with firstFile or firstAll, which set the
 * include flags, and next goes on from there, skipping entries the flags shut out. The free
 * functions at the end use such a search to test one path.
 */
#include "OBJECTS/dir_iterator.h"

#include <cstring>

void DirEntry::clear() {
  fullName.clear();
  shortName.clear();
  size = 0;
  modified.clear();
  created.clear();
  accessed.clear();
  directory = special = hidden = system = readOnly = archive = 0;
}

void setDateTimeFromUnix(DateTime& out, int64_t seconds) {
  // Windows file time: 100 ns units since 1601-01-01 UTC.
  constexpr int64_t kEpochDelta = 11644473600LL;
  // Times before 1601 are raised to that start, as a negative sum would turn into a huge unsigned
  // number.
  if (seconds < -kEpochDelta) seconds = -kEpochDelta;
  out.setFromFileTime(static_cast<uint64_t>(seconds + kEpochDelta) * 10000000ULL);
}

int DirIterator::start(const char* pattern) {
  find_.close();
  entry_.clear();
  folder_.clear();
  const char* p = pattern ? pattern : "";
  const char* slash = std::strrchr(p, '/');
  if (slash) folder_.appendBytes(p, static_cast<int>(slash - p + 1));
  if (find_.first(p) != 0) return -1;
  fill();
  // The first match may be shut out by the flags, for example a folder under firstFile, so the
  // search moves on to one that passes.
  if (!passes()) return next();
  return 0;
}

int DirIterator::firstFile(const char* pattern) {
  includeDirectories = 0;
  includeHidden = 1;
  includeSystem = 1;
  return start(pattern);
}

int DirIterator::firstAll(const char* pattern) {
  includeDirectories = 1;
  includeHidden = 1;
  includeSystem = 1;
  return start(pattern);
}

int DirIterator::next() {
  while (find_.next() == 0) {
    fill();
    if (passes()) return 0;
  }
  entry_.clear();
  return -1;
}

bool DirIterator::passes() const {
  if (entry_.directory && !includeDirectories) return false;
  if (entry_.hidden && !includeHidden) return false;
  if (entry_.system && !includeSystem) return false;
  return true;
}

void DirIterator::fill() {
  const lx::FindData& d = find_.data();
  entry_.clear();
  // The root's name is already its full name; adding the folder would give two slashes.
  if (d.name == "/") {
    entry_.fullName.assign("/");
  } else {
    entry_.fullName.assign(folder_);
    entry_.fullName.appendText(d.name.c_str());
  }
  entry_.shortName.assign(d.name.c_str());
  // Sizes from 4 GiB up wrap: 4 GiB plus 5 bytes is held as 5.
  entry_.size = static_cast<uint32_t>(d.size);
  setDateTimeFromUnix(entry_.modified, d.modified);
  setDateTimeFromUnix(entry_.created, d.created);
  setDateTimeFromUnix(entry_.accessed, d.accessed);
  entry_.directory = d.directory;
  entry_.special = d.special;
  entry_.hidden = d.hidden;
  entry_.system = d.system;
  entry_.readOnly = d.readOnly;
  entry_.archive = d.archive;
}

std::string DirIterator::wholeName() const {
  const lx::FindData& d = find_.data();
  return d.name == "/" ? d.name : std::string(folder_.text()) + d.name;
}

bool DirIterator::nameFits() const {
  const lx::FindData& d = find_.data();
  return folder_.length() + d.name.size() < static_cast<size_t>(PathName::kCapacity);
}

bool DirIterator::isDotEntry() const {
  const char* s = entry_.shortName.text();
  if (std::strcmp(s, ".") == 0 || std::strcmp(s, "..") == 0) return true;
  const char* f = entry_.fullName.text();
  size_t n = std::strlen(f);
  return (n >= 2 && std::strcmp(f + n - 2, "/.") == 0) || (n >= 3 && std::strcmp(f + n - 3, "/..") == 0);
}

bool pathExists(const char* path) {
  DirIterator it;
  return it.firstAll(path) == 0;
}

int32_t fileSizeAndDate(const char* path, uint32_t* size, DateTime* modified) {
  DirIterator it;
  if (it.firstAll(path) != 0 || it.isDirectory()) return -1;
  if (size) *size = it.getSize();
  if (modified) modified->assign(it.getModified());
  return static_cast<int32_t>(it.getSize());
}
