/*
 * Keeps one run-time library handle together with a flag telling whether this object has to close
 * it. load opens a library through the platform layer, and getPath and getProc then query the
 * handle. The destructor, load and move assignment go through unload, so an owned library is
 * closed before its handle is replaced.
 */
#include "OBJECTS/dll_module.h"

#include <string>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring.h"
#include "platform/dynamic_library.h"

DllModule::DllModule(DllModule&& other) noexcept
    : handle_(other.handle_), lastError_(other.lastError_), owned_(other.owned_) {
  other.handle_ = nullptr;
  other.lastError_ = 0;
  other.owned_ = 0;
}

DllModule& DllModule::operator=(DllModule&& other) noexcept {
  if (this != &other) {
    unload();
    handle_ = other.handle_;
    lastError_ = other.lastError_;
    owned_ = other.owned_;
    other.handle_ = nullptr;
    other.lastError_ = 0;
    other.owned_ = 0;
  }
  return *this;
}

int DllModule::load(const char* path) {
  // Unloading first also zeroes lastError_, so the error stored below belongs to this attempt.
  unload();
  uint32_t error = 0;
  handle_ = lx::openLibrary(path, &error);
  lastError_ = error;
  owned_ = 1;
  if (!handle_) {
    debugLogStrings("DllModule::load failed:", path ? path : "(null)", lx::lastLoadErrorText().c_str());
    return -1;
  }
  return 0;
}

void DllModule::unload() {
  if (handle_ && owned_) lx::closeLibrary(handle_);
  handle_ = nullptr;
  lastError_ = 0;
  owned_ = 0;
}

int DllModule::getPath(DString& out) const {
  std::string path;
  if (!lx::libraryPath(handle_, &path)) return -1;
  out.assign(path.c_str());
  return 0;
}

void* DllModule::getProc(const char* name, bool tryVariants) const {
  if (!handle_ || !name || !*name) return nullptr;
  if (void* p = lx::librarySymbol(handle_, name)) return p;
  if (!tryVariants) return nullptr;
  // For "ViewerInit" the further tries are "_ViewerInit", "_VIEWERINIT" and, by skipping the
  // underscore with + 1, "VIEWERINIT".
  std::string under = std::string("_") + name;
  if (void* p = lx::librarySymbol(handle_, under.c_str())) return p;
  std::string upper = under;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (void* p = lx::librarySymbol(handle_, upper.c_str())) return p;
  return lx::librarySymbol(handle_, upper.c_str() + 1);
}
