// External viewer modules: shared libraries in the home folder's "viewers"
// folder that offer document parsers and data-source providers. A module
// may export
//   int32_t lxhMakeViewerInfo(int32_t index, ViewerInfo* info)  -1: no more
//   void lxhMakeDataSourceProvider(DataSourceProviderInfo* info)
// Loaded modules stay loaded as long as their list lives, since their
// parsers stay registered.
#pragma once

#include <vector>

#include "OBJECTS/dll_module.h"

class DataSourceList;

class ExternalModuleList {
 public:
  static constexpr int kMaxModules = 30;

  explicit ExternalModuleList(int capacity = kMaxModules) : capacity_(capacity) {}
  ExternalModuleList(const ExternalModuleList&) = delete;
  ExternalModuleList& operator=(const ExternalModuleList&) = delete;

  // The process's list, whose modules are unloaded when the engine library is.
  static ExternalModuleList& process();

  // Loads every trusted ".so" file of folder (an absolute path) and
  // registers what it offers; providers join providers (may be null). A
  // missing folder loads nothing.
  void loadFolder(const char* folder, DataSourceList* providers);
  // Takes a loaded module into the list and asks it for its parsers and
  // provider; false (module left with the caller) when the list is full.
  bool registerModule(DllModule& module, DataSourceList* providers);
  int count() const { return static_cast<int>(modules_.size()); }
  bool full() const { return count() >= capacity_; }

 private:
  int capacity_;
  std::vector<DllModule> modules_;  // in load order
};

// The home folder's "viewers" folder loaded into the process's list, the
// providers given to the current engine instance.
void registerExternalViewers();
