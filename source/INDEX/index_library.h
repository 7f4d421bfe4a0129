// IndexLibrary: the engine's list of known indexes, a display name for each
// index folder. Own entries come from the user's library file and are saved
// at every change; shared entries come from shared library files and are
// listed, never written. Entries are kept sorted by name without regard to
// case, and names are unique without regard to case.
//
// Library file (text, every line ends in CR LF):
//   Lexhound Index Library            title, compared without case on reading
//   2                                 number of own entries (not used on reading)
//   "Name one", "/path/of/index"      one line per own entry, in name order
//   ...
// A path is written as stored, or relative to the library file's folder
// when relative paths are on; on reading it is resolved against that folder.
// Saving writes a temporary file beside the library and renames it over the
// old one, so a failed save leaves the old file whole.
#pragma once

#include <cstdint>

#include "OBJECTS/array_v.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/path_name.h"

class IndexLibrary {
 public:
  static constexpr int32_t kNameSize = 40;   // name buffer; 39 characters at most
  static constexpr int32_t kPathSize = 512;  // path buffer; 511 characters at most

  IndexLibrary();
  IndexLibrary(const IndexLibrary&) = delete;
  IndexLibrary& operator=(const IndexLibrary&) = delete;

  // Start-up loading. indexLibraryOption is the user's library file name
  // (blank: "ixlib.ilb"); sharedLibraries is the comma-separated list of
  // shared library files, rewritten when the home folder's library is added
  // to it. Returns true in sharedChanged when it was rewritten.
  void loadAll(const char* indexLibraryOption, DString& sharedLibraries, bool* sharedChanged = nullptr);
  // Reads a library file into this library (the own one when not shared).
  // 0 or -1.
  int32_t read(const char* fileName, bool shared);
  // Saves the own entries to the library file. 0 or -1.
  int32_t write();
  // Makes a new, empty library file and switches to it. 0 or -1.
  int32_t create(const char* fileName, bool quiet);
  // -1 when the name exists; else inserts an own entry and saves (a failed
  // save posts message 152 and returns the post's result). 0.
  int32_t add(const char* name, const char* path);
  // -1 when the name is not found; else removes the entry and saves.
  int32_t remove(const char* name);

  int32_t findByName(const char* name) const;  // index or -1; case and blanks ignored
  int32_t findByPath(const char* path) const;  // index or -1; paths are bytes, compared exactly
  const char* getName(int32_t i) const;        // null outside 0..count-1
  const char* getPath(int32_t i) const;
  bool isShared(int32_t i) const;
  const char* getNameByPath(const char* path) const;  // null when none
  const char* getPathByName(const char* name) const;
  void setCurrent(int32_t i);  // 0 when i is invalid
  void setCurrentByName(const char* name);
  int32_t current() const { return current_; }
  int32_t getCount() const { return entries_.getCount(); }
  int32_t ownCount() const;
  void setFileName(const char* name) { fileName_ = name; }
  const char* fileName() const { return fileName_; }
  bool isChanged() const { return changed_ != 0; }
  void clear();

  // Paths are written relative to the library file's folder when set (the
  // user option for relative paths; off by default).
  void setRelativePaths(bool on) { relativePaths_ = on; }

  // The name a library is written under: fileName resolved against the
  // private folder with the extension "ILB".
  static void libraryFileName(PathName& out, const char* fileName);
  // True when the file that create(fileName) would write is there.
  static bool libraryFileExists(const char* fileName);

 private:
  struct Entry {
    int32_t shared;        // 1 = read from a shared library file
    char name[kNameSize];  // trimmed
    char path[kPathSize];
  };

  // Inserts after every entry whose name compares lower without case.
  void insertSorted(const Entry& entry);
  void copyFrom(const IndexLibrary& other);
  int32_t saveOrReport();  // write; on failure posts message 152

  PathName fileName_;             // the own library file
  ArrayV<Entry> entries_{32, 1};  // sorted by name without case
  int32_t changed_ = 0;           // own entries changed since the last save
  int32_t current_ = 0;           // current entry index
  bool relativePaths_ = false;    // write paths relative to the file's folder
};

namespace lx {
// The process-wide library.
IndexLibrary& indexLibrary();
}  // namespace lx
