// Directory search in the manner of the Windows find calls: one pattern (a
// folder and a name that may hold '*' and '?'), the matching entries in name
// order, one at a time. Names are bytes and are matched case-sensitively;
// "." and ".." are never reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lx {

// What the search reports of one entry.
struct FindData {
  std::string name;      // the entry's name, no folder
  uint64_t size = 0;     // bytes; 0 for a folder
  int64_t modified = 0;  // seconds since 1970, UTC
  int64_t created = 0;   // birth time when the file system keeps one, else modified
  int64_t accessed = 0;
  bool directory = false;
  bool special = false;   // neither a file nor a folder: a pipe, socket or device
  bool hidden = false;    // the name begins with a dot
  bool system = false;    // no such thing here; always false
  bool readOnly = false;  // the owner may not write it
  bool archive = false;   // no such thing here; always false
  uint64_t device = 0;    // with inode: which file this is, whatever its name
  uint64_t inode = 0;
};

// True when name matches a find pattern: '*' any run, '?' any one byte, and a
// name without a dot is also tried with a dot appended, so that "*.*" matches
// "README" and "*." matches only names without an extension.
bool findPatternMatches(const char* name, const char* pattern);

// True when the text holds '*' or '?'.
bool hasWildcards(const char* text);

class DirFind {
 public:
  DirFind() = default;
  DirFind(const DirFind&) = delete;
  DirFind& operator=(const DirFind&) = delete;

  // Starts a search over "folder/namepattern" (no folder: the current one). A
  // pattern whose last part has no wildcard names one entry, which is looked
  // up directly ("/" names the root). Trailing slashes are ignored.
  // Returns 0 positioned on the first entry, -1 when nothing matches
  // (lastError() then tells a missing or unreadable folder, as an errno, from
  // an empty result, 0).
  int first(const char* pattern);

  // Moves to the next entry; -1 at the end.
  int next();

  // Forgets the search.
  void close();

  bool isOpen() const { return pos_ < entries_.size(); }
  // The current entry; an empty one when the search is not on an entry.
  const FindData& data() const;
  int lastError() const { return error_; }

 private:
  std::vector<FindData> entries_;  // matches in name order
  size_t pos_ = 0;                 // current entry; entries_.size() when none
  int error_ = 0;                  // errno of the failed open, 0 otherwise
};

// Fills a FindData from the file at path (following symbolic links; a dangling
// link is reported as itself). errno-style code, 0 on success.
int statEntry(const std::string& path, const std::string& name, FindData* out);

}  // namespace lx
