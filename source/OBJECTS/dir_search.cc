/*
 * Walks a folder, and its subfolders when asked, without recursive calls: levels_ holds an
 * iterator per depth, status_ tells whether that level still has an entry, and depth_ is the level
 * in use. start splits the folder text and opens level 0; findNext carries on from where the walk
 * stopped, going down and back up, and returns at each regular file the filters accept. listFolder
 * drives the two and writes a line per file, and whatever is selected but cannot be listed goes to
 * the refused callback.
 */
#include "OBJECTS/dir_search.h"

#include <climits>
#include <cstring>
#include <ostream>

#include "OBJECTS/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

// True when a component of the path is "..".
bool hasParentComponent(const char* path) {
  // Whole components are compared, so "a/../b" is caught at its second part while "..name" passes.
  const char* p = path;
  while (*p) {
    const char* end = std::strchr(p, '/');
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

}  // namespace

FilenameFilter::FilenameFilter() : patterns_(512) {}

void FilenameFilter::add(const char* pattern) {
  if (!pattern || !*pattern) return;
  XString lower(pattern);
  lower.toLower();
  patterns_.add(lower.text());
}

void FilenameFilter::addPatterns(const StringList& patterns) {
  for (int i = 0; i < patterns.count(); ++i) add(patterns.at(i));
}

bool FilenameFilter::matches(const char* path) const {
  if (!path) return false;
  // On the stack: asked for every listed file and every format a document
  // is tried with.
  char fullText[PathName::kCapacity], nameText[XString::kDefaultCapacity];
  PathName full(fullText, sizeof fullText);
  full.assign(path);
  full.toLower();
  XString name(nameText, sizeof nameText);
  const char* slash = std::strrchr(full.text(), '/');
  name.assign(slash ? slash + 1 : full.text());
  if (name.findChar('.') < 0) {
    name.appendChar('.');
    full.appendChar('.');
  }
  for (int i = 0; i < patterns_.count(); ++i) {
    const char* pat = patterns_.at(i);
    const char* subject = std::strchr(pat, '/') ? full.text() : name.text();
    if (wildcardMatch(subject, pat)) return true;
  }
  return false;
}

DirSearch::DirSearch(AbortChecker* abort) : levels_(new DirIterator[kMaxLevels]), abort_(abort) {
  // Levels begin as finished, so findNext returns -1 when start has not been called.
  for (int32_t& s : status_) s = -1;
}

void DirSearch::setProgressCallback(FileProgressCallback fn, void* context) {
  progress_ = fn;
  progressContext_ = context;
}

void DirSearch::setRefusedNameCallback(RefusedNameCallback fn, void* context) {
  refused_ = fn;
  refusedContext_ = context;
}

void DirSearch::openLevel(int depth, const char* folder) {
  debugLogString("Searching directory", folder);
  if (hasParentComponent(folder)) {
    // A refused folder is left as a finished level: findNext climbs back out of it, or returns -1
    // at depth 0.
    status_[depth] = -1;
    return;
  }
  lx::FindData self;
  // The slots still hold the folder last walked at this depth, so they are cleared first; inode 0
  // makes onCurrentPath skip the level.
  levelDevice_[depth] = levelInode_[depth] = 0;
  if (lx::statEntry(folder, "", &self) == 0) {
    levelDevice_[depth] = self.device;
    levelInode_[depth] = self.inode;
  }
  PathName pattern(folder);
  // The search takes every name, because a subfolder must be entered even when its own name
  // matches no pattern.
  pattern.appendComponent("*.*");
  DirIterator& it = levels_[depth];
  status_[depth] = it.firstAll(pattern.text());
  while (status_[depth] == 0 && it.isDotEntry()) status_[depth] = it.next();
}

void DirSearch::advance(int depth) {
  DirIterator& it = levels_[depth];
  do {
    status_[depth] = it.next();
  } while (status_[depth] == 0 && it.isDotEntry());
}

// The fields are filled before the filters decide, so they describe an accepted file only while
// findNext has just returned 0.
bool DirSearch::accept(const DirIterator& it) {
  fileName_.assign(it.getName());
  fileSize_ = it.getSize();
  fileDate_.assign(it.getModified());
  return include_.matches(fileName_.text()) && !exclude_.matches(fileName_.text());
}

bool DirSearch::splitFolderSpec(const char* text, XString& folder) {
  folder.assign(text ? text : "");
  folder.trimRight();
  int at = folder.find("<+>");
  // A marker at position 0 does not count, as no folder stands before it. In "/docs<+>" it is
  // found at 5, which leaves "/docs".
  if (at <= 0) at = folder.find("\"+\"");
  if (at <= 0) return false;
  folder.truncate(at);
  return true;
}

void DirSearch::normalizeFolderSpec(const char* text, XString& out) {
  XString folder(PathName::kCapacity);
  const bool recurse = splitFolderSpec(text, folder);
  out.assign(folder);
  // A ".." component is left in the text, so that openLevel can still see it and refuse the
  // folder.
  if (!folder.isBlank() && !hasParentComponent(folder.text())) {
    PathName full(folder.text());
    full.makeFullPath();
    if (full.length() > 1 && full.text()[full.length() - 1] == '/') full.truncate(full.length() - 1);
    out.assign(full.text());
  }
  if (recurse) out.appendText("<+>");
}

int DirSearch::start(const char* folder) {
  XString text(folder ? folder : "");
  recurse_ = splitFolderSpec(folder, text) ? 1 : 0;
  depth_ = 0;
  openLevel(0, text.text());
  return findNext();
}

void DirSearch::refuse(const char* name, RefusedFile why) const {
  debugLogString("Not listed: ", name);
  if (refused_) refused_(refusedContext_, name, why);
}

int DirSearch::findNext() {
  for (;;) {
    // When a level is finished, its parent still stands on the folder just left; advancing the
    // parent here keeps that folder from being entered again.
    if (status_[depth_] != 0) {
      if (depth_ == 0) return -1;
      --depth_;
      advance(depth_);
      continue;
    }
    DirIterator& it = levels_[depth_];
    if (!it.isDirectory()) {
      bool ok;
      if (!it.nameFits()) {
        // Its name cut to fit would be another file's: matched by its own name.
        ok = false;
        const char* shortName = it.findData().name.c_str();
        if (include_.matches(shortName) && !exclude_.matches(shortName))
          refuse(it.wholeName().c_str(), RefusedFile::kPathTooLong);
      } else {
        ok = accept(it);
        if (ok && it.isSpecial()) {
          refuse(fileName_.text(), RefusedFile::kNotRegular);
          ok = false;
        }
      }
      // accept has stored the file's details and refuse has had its name, so the iterator can move
      // on before the file is returned.
      advance(depth_);
      if (ok) return 0;
    } else if (recurse_ && !onCurrentPath(it.findData())) {
      // The last index is 63, so a folder met at depth_ 63 is reported instead of opened, which
      // keeps the per-level arrays in range.
      if (!it.nameFits() || depth_ >= kMaxLevels - 1) {
        refuse(it.wholeName().c_str(), it.nameFits() ? RefusedFile::kTooDeep : RefusedFile::kPathTooLong);
        advance(depth_);
      } else {
        ++depth_;
        openLevel(depth_, it.getName().text());
      }
    } else {
      advance(depth_);
    }
  }
}

// An inode number is unique only within its device, so both are compared. Just the open levels are
// checked: a folder reached by two separate links is walked twice, but a loop has to meet an open
// level.
bool DirSearch::onCurrentPath(const lx::FindData& folder) const {
  for (int d = 0; d <= depth_; ++d)
    if (levelInode_[d] != 0 && levelDevice_[d] == folder.device && levelInode_[d] == folder.inode) return true;
  return false;
}

void addToCounter(int32_t& counter, uint32_t n) {
  // The sum is made in 64 bits: 2147483000 plus 1000 gives 2147484000, which is stored as
  // 2147483647 instead of wrapping.
  int64_t sum = static_cast<int64_t>(counter) + n;
  counter = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

bool listFileLine(std::ostream& out, int flags, const DateTime& date, uint32_t size, const char* name,
                  RefusedNameCallback refused, void* context, int32_t& fileCount, int32_t& byteCount) {
  if (!writeFileListLine(out, flags, date, size, name)) {
    if (refused) refused(context, name, RefusedFile::kUnsafeName);
    return false;
  }
  addToCounter(fileCount, 1);
  addToCounter(byteCount, size);
  return true;
}

bool writeFileListLine(std::ostream& out, int flags, const DateTime& date, uint32_t size, const char* name) {
  // A name with a line break or blanks at an end would not read back as
  // written (and could forge list lines): it is left out and logged.
  const size_t n = name ? std::strlen(name) : 0;
  // n is 0 for a null name as for an empty one, and testing it first keeps the other tests from
  // reading through null or before the start.
  if (n == 0 || std::strpbrk(name, "\r\n") != nullptr || name[0] == ' ' || name[n - 1] == ' ' || name[0] == '\t' ||
      name[n - 1] == '\t') {
    debugLog("File name not listed (line break or blank at an end): ");
    if (n != 0) debugLog(name);
    return false;
  }
  XString line(1024);
  if (flags & DirSearch::kWithDates) {
    appendDateTime(line, date);
    line.appendChar(' ');
  }
  if (flags & DirSearch::kWithSizes) {
    line.appendULong(size);
    line.appendChar(' ');
  }
  line.appendText(name);
  out << line.text() << '\n';
  return true;
}

int DirSearch::listFolder(std::ostream& out, const char* folder, int flags, int32_t& fileCount, int32_t& byteCount) {
  if (!out.good() || !folder || !*folder) return 0;
  // Counts this folder alone, which is what the progress callback sees; it is added to fileCount
  // at the end, after an abort too.
  int32_t listed = 0;
  int result = 0;
  for (int rc = start(folder); rc == 0; rc = findNext()) {
    if (abort_ && abort_->checkAbort()) {
      result = -1;
      break;
    }
    if (listFileLine(out, flags, fileDate_, fileSize_, fileName_.text(), refused_, refusedContext_, listed,
                     byteCount) &&
        progress_)
      progress_(progressContext_, &listed);
  }
  addToCounter(fileCount, static_cast<uint32_t>(listed));
  return result;
}
