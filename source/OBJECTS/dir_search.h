// The recursive walk over a folder that selects files by name patterns, and
// the file-list lines it writes for the indexer and the file scan:
//
//   [MM/DD/YYYY HH:MM:SS ][size ]full name\n
//
// (the date only when dates are wanted, the size only when sizes are).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "OBJECTS/date_time.h"
#include "OBJECTS/dir_iterator.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/string_list.h"

class AbortChecker;

// Called after each listed file with its context and the files listed so far.
using FileProgressCallback = void (*)(void* context, int32_t* count);
// Why a selected entry is not listed.
enum class RefusedFile {
  kUnsafeName,   // a line break or a blank at an end: no file-list line holds it
  kNotRegular,   // a named pipe, socket or device: reading it could wait for ever
  kPathTooLong,  // its full path has kCapacity bytes or more (a folder: its files)
  kTooDeep,      // a folder below the walk's last level: its files
};
// Told of each entry of a selection that is not listed, and why.
using RefusedNameCallback = void (*)(void* context, const char* name, RefusedFile why);

// A list of lower-cased name patterns.
class FilenameFilter {
 public:
  FilenameFilter();

  // Adds a lower-cased copy; empty patterns are skipped.
  void add(const char* pattern);
  void addPatterns(const StringList& patterns);
  // True when any pattern matches: a pattern holding '/' against the whole
  // lower-cased path, any other against its last component. A name without
  // a dot is matched with a dot appended, so "*.*" matches "README".
  bool matches(const char* path) const;
  int count() const { return patterns_.count(); }

 private:
  StringList patterns_;
};

class DirSearch {
 public:
  static constexpr int kMaxLevels = 64;  // the starting folder and 63 below it
  enum ListFlags { kWithDates = 1, kWithSizes = 2 };

  explicit DirSearch(AbortChecker* abort);
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  void addInclude(const char* pattern) { include_.add(pattern); }
  void addExclude(const char* pattern) { exclude_.add(pattern); }
  void setProgressCallback(FileProgressCallback fn, void* context);
  void setRefusedNameCallback(RefusedNameCallback fn, void* context);

  // Starts on a folder text; "<+>" after its start (or "\"+\"") asks for the
  // subfolders too. A folder with a ".." component is refused. 0 when a first
  // file was accepted, -1 when none. Files the patterns select that cannot
  // be listed (not regular files, paths too long), and subfolders that
  // cannot be walked (paths too long, past the last level), go to the
  // refused callback.
  int start(const char* folder);
  // The folder of such a text, its end trimmed, and whether it asks for the
  // subfolders.
  static bool splitFolderSpec(const char* text, XString& folder);
  // The folder of a text as one spelling: made absolute against the current
  // folder, "." components, doubled and trailing separators dropped, the
  // subfolder mark kept. A folder with a ".." component stays as written.
  static void normalizeFolderSpec(const char* text, XString& out);
  // 0 with the next accepted file stored; -1 at the end.
  int findNext();

  // Writes the file-list lines of one folder selection, adding to the
  // counters. flags: kWithDates, kWithSizes. Returns -1 when the abort
  // checker stopped the listing, else 0.
  int listFolder(std::ostream& out, const char* folder, int flags, int32_t& fileCount, int32_t& byteCount);

  const PathName& fileName() const { return fileName_; }
  const DateTime& fileDate() const { return fileDate_; }
  uint32_t fileSize() const { return fileSize_; }
  bool recursive() const { return recurse_ != 0; }

 private:
  void openLevel(int depth, const char* folder);
  bool onCurrentPath(const lx::FindData& folder) const;
  void advance(int depth);
  bool accept(const DirIterator& it);
  void refuse(const char* name, RefusedFile why) const;

  int32_t recurse_ = 0;
  std::unique_ptr<DirIterator[]> levels_;  // one iterator per depth, one block
  int32_t status_[kMaxLevels];             // 0 while a level has an entry, -1 when done
  uint64_t levelDevice_[kMaxLevels];       // which folder each level walks, so that a
  uint64_t levelInode_[kMaxLevels];        // link back to one of them is not followed
  int32_t depth_ = 0;
  FilenameFilter include_;
  FilenameFilter exclude_;
  PathName fileName_;
  DateTime fileDate_;
  uint32_t fileSize_ = 0;
  FileProgressCallback progress_ = nullptr;
  void* progressContext_ = nullptr;
  RefusedNameCallback refused_ = nullptr;
  void* refusedContext_ = nullptr;
  AbortChecker* abort_;
};

// Writes one file-list line; false (nothing written) for a name with a line
// break or a blank at an end, which could not be read back as written.
bool writeFileListLine(std::ostream& out, int flags, const DateTime& date, uint32_t size, const char* name);

// Adds n to a counter, stopping at the largest value it holds.
void addToCounter(int32_t& counter, uint32_t n);

// writeFileListLine, then a listed file counted (one in fileCount, its size
// in byteCount) or a refused name handed to refused (when set) as an unsafe
// name. Whether it was listed.
bool listFileLine(std::ostream& out, int flags, const DateTime& date, uint32_t size, const char* name,
                  RefusedNameCallback refused, void* context, int32_t& fileCount, int32_t& byteCount);
