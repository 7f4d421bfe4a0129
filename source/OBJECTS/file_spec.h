// A job's file selection: the working copy of an lxhFileSpec record, turned
// into the list of selected files (file-list lines, see dir_search.h).
//
// Sources, in this order: the folder (ending in "<+>" for its subfolders),
// the folders and files named in a directory-list file, the extra folders,
// and the files named in a file list (not filtered by the patterns).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "API/lxh_file_spec.h"
#include "OBJECTS/dir_search.h"
#include "OBJECTS/string_list.h"

class AbortChecker;

class FileSpec {
 public:
  FileSpec(AbortChecker* abort, const lxhFileSpec& spec);
  FileSpec(const FileSpec&) = delete;
  FileSpec& operator=(const FileSpec&) = delete;

  // Copies the record and its pattern and folder lists; the record's list
  // fields then point at this object's own lists.
  void assign(const lxhFileSpec& spec);
  // Empties the record and the lists.
  void clear();

  // The include list becomes that one pattern.
  void setIncludeFilters(const char* text);
  // True when the include list is empty or holds one blank entry.
  bool hasNoIncludeFilter() const;
  void setProgressCallback(FileProgressCallback fn, void* context);
  // Told of each selected file whose name cannot be listed.
  void setRefusedNameCallback(RefusedNameCallback fn, void* context);

  // Writes the selected files as file-list lines, adding to both counters.
  // Returns -1 when the abort checker stopped the listing, else 0.
  int listFiles(std::ostream& out, bool withDates, bool withSizes, int32_t& fileCount, int32_t& byteCount);

  const lxhFileSpec& record() const { return spec_; }
  const StringList& includes() const { return include_; }
  const StringList& excludes() const { return exclude_; }
  const StringList& extraFolders() const { return extra_; }

 private:
  void refreshPointers();
  int listFromFileList(std::ostream& out, int flags, int32_t& fileCount, int32_t& byteCount);

  lxhFileSpec spec_;
  StringList include_;
  StringList exclude_;
  StringList extra_;
  FileProgressCallback progress_ = nullptr;
  void* progressContext_ = nullptr;
  RefusedNameCallback refused_ = nullptr;
  void* refusedContext_ = nullptr;
  AbortChecker* abort_;
};
