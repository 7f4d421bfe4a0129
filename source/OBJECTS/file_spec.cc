#include "OBJECTS/file_spec.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "INDEX/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

void addMultiString(StringList& list, const char* text) {
  for (const char* p = text; p && *p; p += std::strlen(p) + 1) list.add(p);
}

// The text of a fixed 512-character record field, terminated even when full.
XString fieldText(const char* field) {
  XString s(513);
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

int FileSpec::listFiles(std::ostream& out, bool withDates, bool withSizes, int32_t& fileCount,
                        int32_t& byteCount) {
  refreshPointers();
  DirSearch search(abort_);
  search.setProgressCallback(progress_, progressContext_);
  search.setRefusedNameCallback(refused_, refusedContext_);
  debugLog("FileSpec::listFiles... ");
  int flags = (withDates ? DirSearch::kWithDates : 0) | (withSizes ? DirSearch::kWithSizes : 0);

  if (include_.count() == 0) search.addInclude("*");
  for (int i = 0; i < include_.count(); ++i) search.addInclude(include_.at(i));
  for (int i = 0; i < exclude_.count(); ++i) search.addExclude(exclude_.at(i));

  XString folder = fieldText(spec_.dir);
  if (!folder.isBlank()) {
    debugLogString("Listing files in directory ", folder.text());
    if (search.listFolder(out, folder.text(), flags, fileCount, byteCount) != 0) return -1;
  }

  XString dirList = fieldText(spec_.dirListName);
  if (!dirList.isBlank()) {
    debugLogString("Listing files in directories listed in ", dirList.text());
    if (listFromDirectoryList(out, search, flags, fileCount, byteCount) != 0) return -1;
  }

  for (int i = 0; i < extra_.count(); ++i) {
    debugLogString("Listing files in directory ", extra_.at(i));
    if (search.listFolder(out, extra_.at(i), flags, fileCount, byteCount) != 0) return -1;
  }

  XString fileList = fieldText(spec_.fileListName);
  if (!fileList.isBlank()) {
    debugLogString("Listing files in file list ", fileList.text());
    if (listFromFileList(out, flags, fileCount, byteCount) != 0) return -1;
  }
  return 0;
}

int FileSpec::listFromDirectoryList(std::ostream& out, DirSearch& search, int flags,
                                    int32_t& fileCount, int32_t& byteCount) {
  XString name = fieldText(spec_.dirListName);
  std::ifstream in(name.text());
  if (!in) {
    debugLogNumber("--->> Unable to access directory list file <<---, errno = ", errno);
    return 0;
  }
  PathName line;
  while (in.good() && !in.eof()) {
    if (stopped(abort_)) return -1;
    if (!(in >> line)) break;
    if (line.isBlank()) continue;
    uint32_t size = 0;
    DateTime date;
    if (fileSizeAndDate(line.text(), &size, &date) > 0) {
      if (!writeFileListLine(out, flags, date, size, line.text()) && refused_)
        refused_(refusedContext_, line.text(), RefusedFile::kUnsafeName);
      addToCounter(fileCount, 1);
      addToCounter(byteCount, size);
    } else if (search.listFolder(out, line.text(), flags, fileCount, byteCount) != 0) {
      return -1;
    }
  }
  return 0;
}

int FileSpec::listFromFileList(std::ostream& out, int flags, int32_t& fileCount,
                               int32_t& byteCount) {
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
      if (!writeFileListLine(out, flags, it.getModified(), it.getSize(), line.text()) && refused_)
        refused_(refusedContext_, line.text(), RefusedFile::kUnsafeName);
      addToCounter(fileCount, 1);
      addToCounter(byteCount, it.getSize());
    } else {
      debugLogString("File not added to list because it does not exist: ", line.text());
    }
  }
  return 0;
}
