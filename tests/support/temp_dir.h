// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lxtest {

class TempDir {
 public:
  TempDir();  // a new empty folder under $TMPDIR (or /tmp)
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }  // no trailing '/'
  std::string file(const std::string& name) const;   // path() + "/" + name

  // Writes bytes to path()/name (creating subfolders) and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // A file of size bytes that holds each piece at its offset and zeros
  // elsewhere, written sparse: a file of gigabytes takes no room on disk.
  std::string writeSparse(const std::string& name, int64_t size,
                          const std::vector<std::pair<int64_t, std::string>>& pieces) const;

 private:
  std::string path_;  // absolute path of the folder
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// The names in a folder, those beginning with '.' aside, sorted; empty when
// it cannot be read.
std::vector<std::string> filesIn(const std::string& folder);

// The lines of a text, split at line feeds (which are dropped).
std::vector<std::string> splitLines(const std::string& text);

// Path of a committed fixture under tests/data.
std::string dataPath(const std::string& name);

}  // namespace lxtest
