// DynaZip: the binding of the unzip module libdunzip32.so and its one entry
// point "dunzip". The module is looked for by absolute path only: in the
// engine's home folder, then in the folder of the engine library's own file.
#pragma once

#include <cstdint>

#include "OBJECTS/dll_module.h"
#include "plugins/dunzip/dunzip_api.h"

class DynaZip {
 public:
  static constexpr const char* kLibraryName = "libdunzip32.so";

  DynaZip() = default;
  ~DynaZip();  // clears the entry point and frees the module
  DynaZip(const DynaZip&) = delete;
  DynaZip& operator=(const DynaZip&) = delete;

  // The engine's one binding.
  static DynaZip& instance();

  // Loads the module from homeFolder, else from libraryFolder (each skipped
  // when blank or not absolute) and looks its entry point up, logging each
  // try. Nothing more once loaded. 0 when ready, else -1.
  int load(const char* homeFolder, const char* libraryFolder);
  // Loaded, and the entry point was found.
  bool isReady() const { return entry_ != nullptr; }
  // One operation; DUNZIP_BAD_COMMAND while not ready.
  int32_t run(DunzipCommand* command) const;

 private:
  DunzipEntryFn entry_ = nullptr;  // null until bound
  DllModule module_;               // the loaded module
};
