// Whether two path spellings name one file, and whether two paths lie on one
// file system (so that a rename can move between them).
#pragma once

namespace lx {

// True when both paths exist and name the same file (device and inode).
bool sameFile(const char* a, const char* b);

// True when both paths lie on the same mounted file system. A path that does
// not exist yet is judged by its nearest existing parent folder.
bool sameFileSystem(const char* a, const char* b);

}  // namespace lx
