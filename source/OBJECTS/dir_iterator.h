// One folder's entries, in name order, through the platform's find calls.
// Also the existence and size tests and the folder listings of the debug log.
#pragma once

#include <cstdint>
#include <string>

#include "OBJECTS/date_time.h"
#include "OBJECTS/path_name.h"
#include "platform/dir_find.h"

struct DirEntry {
  PathName fullName;   // folder + name
  PathName shortName;  // the name itself (there are no 8.3 names here)
  uint32_t size = 0;   // low 32 bits of the file size
  DateTime modified;   // UTC
  DateTime created;    // UTC
  DateTime accessed;   // UTC
  uint8_t directory = 0;
  uint8_t special = 0;  // a pipe, socket or device: nothing to read as a file
  uint8_t hidden = 0;   // the name begins with a dot
  uint8_t system = 0;
  uint8_t readOnly = 0;
  uint8_t archive = 0;

  void clear();
};

class DirIterator {
 public:
  DirIterator() = default;
  DirIterator(const DirIterator&) = delete;
  DirIterator& operator=(const DirIterator&) = delete;

  // Start a search over a pattern such as "/docs/*.*": files only (hidden
  // and system files too), or files and folders. 0 positioned on an entry,
  // -1 when nothing matches.
  int firstFile(const char* pattern);
  int firstAll(const char* pattern);
  // The next entry that passes the include flags; -1 at the end.
  int next();

  const PathName& getName() const { return entry_.fullName; }
  const PathName& getShortName() const { return entry_.shortName; }
  uint32_t getSize() const { return entry_.size; }
  const DateTime& getModified() const { return entry_.modified; }
  bool isDirectory() const { return entry_.directory != 0; }
  bool isSpecial() const { return entry_.special != 0; }
  // The folder and the name whole, and whether a PathName can hold them
  // (getName is cut at its capacity).
  std::string wholeName() const;
  bool nameFits() const;
  // The entry is "." or "..".
  bool isDotEntry() const;
  const DirEntry& entry() const { return entry_; }
  // What the platform reported of the current entry (device and inode too).
  const lx::FindData& findData() const { return find_.data(); }
  // errno of a folder that could not be read, 0 when it was read.
  int lastError() const { return find_.lastError(); }

  uint8_t includeDirectories = 0;
  uint8_t includeHidden = 0;
  uint8_t includeSystem = 0;

 private:
  int start(const char* pattern);
  bool passes() const;
  void fill();

  lx::DirFind find_;  // the platform search
  PathName folder_;   // the pattern's folder, ending in '/' (empty: current folder)
  DirEntry entry_;    // the current entry
};

// Sets a DateTime from seconds since 1970 UTC.
void setDateTimeFromUnix(DateTime& out, int64_t seconds);

// True when the path names an existing file or folder (hidden ones too).
bool pathExists(const char* path);

// The size and modified date of an existing file, and the size as result;
// -1 when there is none or the path names a folder.
int32_t fileSizeAndDate(const char* path, uint32_t* size, DateTime* modified);
