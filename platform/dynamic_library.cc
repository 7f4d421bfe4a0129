/*
 * Wraps the dl functions: opening by absolute path, symbol lookup, closing, and finding the file
 * behind a handle or an address. openLibrary refuses bad paths before dlopen sees them, then
 * reports through *error and a text kept per thread, which each new call clears. isTrustedCodePath
 * is a separate check that openLibrary does not make itself.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace lx {
namespace {
thread_local std::string tLastError;
}

bool isTrustedCodePath(const char* path, bool folder, std::string* why) {
  std::string dummy;
  if (!why) why = &dummy;
  struct stat st;
  // lstat looks at the link itself; stat would follow it and the link test below could never
  // match.
  if (!path || lstat(path, &st) != 0) {
    *why = "not found";
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    *why = "a symbolic link";
    return false;
  }
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
    *why = folder ? "not a folder" : "not a regular file";
    return false;
  }
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    *why = "owned by another user";
    return false;
  }
  // Mode 0755 passes, 0775 is refused for its group write bit.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    *why = "writable by group or others";
    return false;
  }
  return true;
}

void* openLibrary(const char* path, uint32_t* error) {
  uint32_t dummy;
  if (!error) error = &dummy;
  *error = 0;
  tLastError.clear();
  if (!path || path[0] != '/') {
    *error = kLoadErrorBadPath;
    tLastError = "not an absolute path";
    return nullptr;
  }
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = kLoadErrorNotFound;
    tLastError = "no such file";
    return nullptr;
  }
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols from serving later loads.
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // Reading dlerror also clears it, so it is called once and kept.
    const char* e = dlerror();
    tLastError = e ? e : "load failed";
    *error = kLoadErrorBadModule;
  }
  return h;
}

void* librarySymbol(void* handle, const char* name) {
  if (!handle || !name || !*name) return nullptr;
  dlerror();
  return dlsym(handle, name);
}

bool closeLibrary(void* handle) { return handle && dlclose(handle) == 0; }

bool libraryPath(void* handle, std::string* out) {
  if (!handle) return false;
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name) return false;
  *out = map->l_name;
  return true;
}

std::string lastLoadErrorText() { return tLastError; }

bool libraryPathOfAddress(const void* address, std::string* out) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return false;
  // dli_fname can be relative; realpath makes it absolute in a malloc buffer, which is why free
  // releases it.
  char* full = realpath(info.dli_fname, nullptr);
  if (!full) return false;
  *out = full;
  std::free(full);
  return true;
}

}  // namespace lx
