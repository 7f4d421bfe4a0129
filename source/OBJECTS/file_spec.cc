/*
 * Keeps a private copy of a file-selection record and writes the files it selects as file-list
 * lines. The pattern and folder lists live in this object, and the record's pointers are
 * redirected to them whenever the lists change. Listing first gathers the folders from the
 * record's sources, drops those another folder covers, then walks the sources again in the same
 * order and writes as it goes. The file list comes last and bypasses the patterns. Unreadable list
 * files are logged and skipped, while a stop by the abort checker ends the listing with -1.
 */
#include "OBJECTS/file_spec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "OBJECTS/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

// The text is a run of zero-terminated entries closed by an empty one. For "*.txt\0*.doc\0\0" p
// moves on by 6 twice, adds both patterns and stops at the empty entry. A null text adds nothing.
void addMultiString(StringList& list, const char* text) {
  for (const char* p = text; p && *p; p += std::strlen(p) + 1) list.add(p);
}

// The text of a fixed 512-character record field, terminated even when full.
XString fieldText(const char* field) {
  XString s(513);
  // strnlen stops at 512, so a completely filled field without a terminator is not read beyond its
  // end.
  s.appendBytes(field, static_cast<int>(strnlen(field, 512)));
  return s;
}

bool stopped(AbortChecker* abort) { return abort && abort->checkAbort(); }

}  // namespace

FileSpec::FileSpec(AbortChecker* abort, const lxhFileSpec& spec)
    : include_(512), exclude_(512), extra_(512), abort_(abort) {
  assign(spec);
}

void FileSpec::assign(const lxhFileSpec& spec) {
  if (&spec == &spec_) {
    refreshPointers();
    return;
  }
  // The entries are gathered in temporaries first, because the given record may be a copy whose
  // pointers lead into this object's own lists, which are cleared below.
  StringList inc(512), exc(512), extra(512);
  addMultiString(inc, spec.includeFilters);
  addMultiString(exc, spec.excludeFilters);
  addMultiString(extra, spec.dirs);
  spec_.copy(spec);
  include_.clear();
  exclude_.clear();
  extra_.clear();
  for (int i = 0; i < inc.count(); ++i) include_.add(inc.at(i));
  for (int i = 0; i < exc.count(); ++i) exclude_.add(exc.at(i));
  for (int i = 0; i < extra.count(); ++i) extra_.add(extra.at(i));
  refreshPointers();
}

void FileSpec::clear() {
  spec_.clear();
  include_.clear();
  exclude_.clear();
  extra_.clear();
  refreshPointers();
}

// The record must not keep pointers to the caller's texts or to an earlier state of the lists, so
// this has to follow every change to include_, exclude_ or extra_.
void FileSpec::refreshPointers() {
  spec_.includeFilters = include_.text();
  spec_.excludeFilters = exclude_.text();
  spec_.dirs = extra_.text();
}

void FileSpec::setIncludeFilters(const char* text) {
  include_.clear();
  include_.add(text);
  refreshPointers();
}

bool FileSpec::hasNoIncludeFilter() const {
  return include_.count() == 0 || (include_.count() == 1 && isBlank(include_.at(0)));
}

void FileSpec::setProgressCallback(FileProgressCallback fn, void* context) {
  progress_ = fn;
  progressContext_ = context;
}

void FileSpec::setRefusedNameCallback(RefusedNameCallback fn, void* context) {
  refused_ = fn;
  refusedContext_ = context;
}

namespace {

// One folder of the selection in its one spelling.
struct FolderSpec {
  std::string folder;
  bool recursive = false;
  explicit FolderSpec(const char* text) {
    XString normal(PathName::kCapacity), plain(PathName::kCapacity);
    // Normalizing comes before splitting, so that relative names, "./" and doubled separators give
    // the same folder text and covers can compare plain strings.
    DirSearch::normalizeFolderSpec(text, normal);
    recursive = DirSearch::splitFolderSpec(normal.text(), plain);
    folder = plain.text();
  }
  std::string text() const { return recursive ? folder + "<+>" : folder; }
};

// True when listing b lists every file of a: the same folder, or a folder
// below b when b takes its subfolders. Components are compared, not texts.
bool covers(const FolderSpec& b, const FolderSpec& a) {
  // "/a<+>" covers "/a" and "/a/b", but "/a" alone does not cover "/a<+>". "/ab" is not below
  // "/a", since the character after the prefix is 'b' and not '/'. The root already ends in its
  // separator, so that check is waived for it.
  if (b.folder == a.folder) return b.recursive || !a.recursive;
  if (!b.recursive || a.folder.size() <= b.folder.size()) return false;
  const bool root = b.folder == "/";
  return a.folder.compare(0, b.folder.size(), b.folder) == 0 && (root || a.folder[b.folder.size()] == '/');
}

}  // namespace

int FileSpec::listFiles(std::ostream& out, bool withDates, bool withSizes, int32_t& fileCount, int32_t& byteCount) {
  refreshPointers();
  DirSearch search(abort_);
  search.setProgressCallback(progress_, progressContext_);
  search.setRefusedNameCallback(refused_, refusedContext_);
  debugLog("FileSpec::listFiles... ");
  int flags = (withDates ? DirSearch::kWithDates : 0) | (withSizes ? DirSearch::kWithSizes : 0);

  if (include_.count() == 0) search.addInclude("*");
  for (int i = 0; i < include_.count(); ++i) search.addInclude(include_.at(i));
  for (int i = 0; i < exclude_.count(); ++i) search.addExclude(exclude_.at(i));

  // The folders of the selection, in listing order: the folder, the lines of
  // the directory list that name no file, the extra folders.
  std::vector<std::string> listed;  // the directory list's lines
  XString dirList = fieldText(spec_.dirListName);
  if (!dirList.isBlank()) {
    std::ifstream in(dirList.text());
    if (!in) debugLogNumber("--->> Unable to access directory list file <<---, errno = ", errno);
    PathName line;
    while (in >> line)
      if (!line.isBlank()) listed.emplace_back(line.text());
  }
  XString folder = fieldText(spec_.dir);
  std::vector<FolderSpec> folders;
  std::vector<int> isFolder(listed.size(), 0);
  if (!folder.isBlank()) folders.emplace_back(folder.text());
  for (size_t i = 0; i < listed.size(); ++i) {
    uint32_t size = 0;
    DateTime date;
    // The verdict is stored rather than asked for again later: if a file appeared or vanished in
    // between, the second loop would pair lines with the wrong entries of folders.
    isFolder[i] = fileSizeAndDate(listed[i].c_str(), &size, &date) > 0 ? 0 : 1;
    if (isFolder[i]) folders.emplace_back(listed[i].c_str());
  }
  for (int i = 0; i < extra_.count(); ++i) folders.emplace_back(extra_.at(i));
  // A folder that another one lists already is left out, so that a file is
  // listed once however its folder was spelt.
  std::vector<int> keep(folders.size(), 1);
  // Entry a is dropped when a kept entry b covers it. If the two cover each other they are the
  // same selection, and the earlier one stays. With "/d", "/d/sub" and "/d<+>" the first two go
  // and only the last is listed, at its own later place.
  for (size_t a = 0; a < folders.size(); ++a)
    for (size_t b = 0; b < folders.size() && keep[a]; ++b)
      if (b != a && keep[b] && covers(folders[b], folders[a]) && (b < a || !covers(folders[a], folders[b])))
        keep[a] = 0;
  size_t next = 0;  // the next entry of folders
  // Must be called exactly once for each entry and in the order folders was filled, since next is
  // the only link between the two passes. A dropped entry still moves it forward and counts as
  // success.
  auto listNext = [&](const char* label) {
    const FolderSpec& f = folders[next];
    if (!keep[next++]) {
      debugLogString("Folder listed already: ", f.text().c_str());
      return 0;
    }
    debugLogString(label, f.text().c_str());
    return search.listFolder(out, f.text().c_str(), flags, fileCount, byteCount);
  };

  if (!folder.isBlank() && listNext("Listing files in directory ") != 0) return -1;
  if (!dirList.isBlank()) debugLogString("Listing files in directories listed in ", dirList.text());
  std::unordered_set<std::string> files;  // the files the directory list named
  for (size_t i = 0; i < listed.size(); ++i) {
    if (stopped(abort_)) return -1;
    if (isFolder[i]) {
      if (listNext("Listing files in directory ") != 0) return -1;
      continue;
    }
    XString name(PathName::kCapacity);
    DirSearch::normalizeFolderSpec(listed[i].c_str(), name);
    // Normalized names make two spellings of one file equal, so only the first is written. These
    // files go straight to listFileLine without passing through search, so the patterns do not
    // apply to them.
    if (!files.insert(name.text()).second) continue;
    uint32_t size = 0;
    DateTime date;
    fileSizeAndDate(name.text(), &size, &date);
    listFileLine(out, flags, date, size, name.text(), refused_, refusedContext_, fileCount, byteCount);
  }
  for (int i = 0; i < extra_.count(); ++i)
    if (listNext("Listing files in directory ") != 0) return -1;

  XString fileList = fieldText(spec_.fileListName);
  if (!fileList.isBlank()) {
    debugLogString("Listing files in file list ", fileList.text());
    if (listFromFileList(out, flags, fileCount, byteCount) != 0) return -1;
  }
  return 0;
}

int FileSpec::listFromFileList(std::ostream& out, int flags, int32_t& fileCount, int32_t& byteCount) {
  XString name = fieldText(spec_.fileListName);
  std::ifstream in(name.text());
  if (!in) {
    debugLog("--->> Unable to access file list <<---");
    return 0;
  }
  PathName line;
  while (in.good() && !in.eof()) {
    if (stopped(abort_)) return -1;
    if (!(in >> line)) break;
    DirIterator it;
    const bool found = it.firstFile(line.text()) == 0;
    if (found && it.isSpecial()) {
      debugLogString("Not listed: ", line.text());
      if (refused_) refused_(refusedContext_, line.text(), RefusedFile::kNotRegular);
    } else if (found) {
      debugLogString("   from file list: ", line.text());
      // The name is written as spelt in the list, without normalizing and without a check for
      // duplicates.
      listFileLine(out, flags, it.getModified(), it.getSize(), line.text(), refused_, refusedContext_, fileCount,
                   byteCount);
    } else {
      debugLogString("File not added to list because it does not exist: ", line.text());
    }
  }
  return 0;
}
