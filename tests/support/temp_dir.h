// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <vector>

namespace lxtest {

class TempDir {
 public:
  TempDir();  // a new empty folder under $TMPDIR (or /tmp)
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }     // no trailing '/'
  std::string file(const std::string& name) const;      // path() + "/" + name

  // Writes bytes to path()/name (creating subfolders) and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;  // absolute path of the folder
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// The lines of a text, split at line feeds (which are dropped).
std::vector<std::string> splitLines(const std::string& text);

// Path of a committed fixture under tests/data.
std::string dataPath(const std::string& name);

}  // namespace lxtest
