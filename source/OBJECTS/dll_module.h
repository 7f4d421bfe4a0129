// A library loaded at run time (external viewers, converters, the archive
// library). Only absolute paths are loaded.
#pragma once

#include <cstdint>

class DString;

class DllModule {
 public:
  DllModule() = default;
  // Holds a module loaded elsewhere; it is not freed by this holder.
  explicit DllModule(void* handle) : handle_(handle) {}
  ~DllModule() { unload(); }
  DllModule(const DllModule&) = delete;
  DllModule& operator=(const DllModule&) = delete;
  // Moving hands the module over; the source is left empty.
  DllModule(DllModule&& other) noexcept;
  DllModule& operator=(DllModule&& other) noexcept;

  // Unloads what it held, then loads the library at path and owns it. 0, or
  // -1 with lastError() set.
  int load(const char* path);
  // Frees the library when owned; clears handle, error and ownership.
  void unload();
  bool isLoaded() const { return handle_ != nullptr; }
  uint32_t lastError() const { return lastError_; }
  // The file the held module was loaded from; -1 when unknown.
  int getPath(DString& out) const;

  // The exported function of that name; with variants also "_" + name, the
  // same upper-cased, and the upper-cased name. Null when none exists.
  void* getProc(const char* name, bool tryVariants = true) const;
  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;  // the loaded module
  uint32_t lastError_ = 0;  // from the failed load
  int32_t owned_ = 0;       // this holder loaded it and frees it
};
