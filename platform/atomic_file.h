// Whole files replaced at once: the new contents go to a temporary file in the
// same folder, which then takes the old file's place by rename, so that a
// reader sees the old or the new file, never half of one.
#pragma once

#include <string>
#include <string_view>

namespace lx {

// mkdir -p with mode 0700 for the folders it makes; true when dir is a
// folder afterwards.
bool makeFolders(const std::string& dir);

// Writes data as the new contents of path, creating missing folders and
// keeping the old file's permissions (0600 for a new file). False (with
// errno) on failure; the old file is then untouched.
bool replaceFile(const std::string& path, std::string_view data);

// Reads a whole file. False (with errno) when it cannot be opened or read;
// a symbolic link is not followed when noFollow is set.
bool readWholeFile(const std::string& path, std::string* data, bool noFollow = false);

}  // namespace lx
