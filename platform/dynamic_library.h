// Libraries loaded at run time. Only absolute paths are loaded, so that no
// search path or current folder decides which file becomes code in the process.
#pragma once

#include <cstdint>
#include <string>

namespace lx {

// Error codes kept by a failed load (the values of the Windows codes the
// engine's callers know).
constexpr uint32_t kLoadErrorBadPath = 87;     // empty or relative path
constexpr uint32_t kLoadErrorNotFound = 2;     // no file at the path
constexpr uint32_t kLoadErrorBadModule = 193;  // a file that is no loadable library

// Loads the library at an absolute path; null with *error set on failure.
void* openLibrary(const char* path, uint32_t* error);

// The address of an exported symbol, or null.
void* librarySymbol(void* handle, const char* name);

// Drops one reference to a library opened with openLibrary; false when the
// handle is null or the system refuses.
bool closeLibrary(void* handle);

// The file path the library was loaded from; false when unknown.
bool libraryPath(void* handle, std::string* out);

// The absolute path of the loaded library that holds an address (a
// function of its own); false when the address lies in none.
bool libraryPathOfAddress(const void* address, std::string* out);

// The text of the last failed load on this thread (empty when none).
std::string lastLoadErrorText();

// Whether a path may give code to the process: no symbolic link, a folder
// (folder true) or a regular file, owned by this user or root and writable
// by neither group nor others. On false, *why says what is wrong.
bool isTrustedCodePath(const char* path, bool folder, std::string* why);

}  // namespace lx
