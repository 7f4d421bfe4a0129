// What a script's log says of its searches, for tests that run lxhscript.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lxtest {

// The found files of each SEARCH: the path lines after its "Searching for: ".
inline std::vector<std::vector<std::string>> foundFiles(const std::string& out) {
  std::vector<std::vector<std::string>> found;
  bool open = false;
  for (const std::string& line : splitLines(out)) {
    if (line.rfind("Searching for: ", 0) == 0) {
      found.emplace_back();
      open = true;
    } else if (line.rfind("Retrieved: ", 0) == 0) {
      open = false;
    } else if (open && !line.empty() && line[0] == '/') {
      found.back().push_back(line);
    }
  }
  return found;
}

}  // namespace lxtest
