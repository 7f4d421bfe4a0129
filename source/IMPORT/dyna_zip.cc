/*
 * Binds the unzip module at run time and passes commands to its one entry point. load tries the
 * folders in order until a module loads and then looks up the entry; run hands a command on only
 * once that lookup has succeeded.
 */
#include "IMPORT/dyna_zip.h"

#include <cstdio>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/text_utils.h"

DynaZip::~DynaZip() {
  entry_ = nullptr;
  module_.unload();
}

DynaZip& DynaZip::instance() {
  static DynaZip zip;
  return zip;
}

int DynaZip::load(const char* homeFolder, const char* libraryFolder) {
  debugLog("DynaZip::load...");
  if (module_.isLoaded()) {
    debugLog("DynaZip already loaded");
    // A module that loaded without the entry point stays loaded, so later calls return -1 without
    // trying again.
    return isReady() ? 0 : -1;
  }
  for (const char* folder : {homeFolder, libraryFolder}) {
    // Never a bare name or a relative one: no search path and no current
    // folder decides which file becomes code in the process.
    if (isBlank(folder) || folder[0] != '/') continue;
    PathName path(folder);
    path.appendComponent(kLibraryName);
    debugLogString("LoadLibrary:", path.text());
    if (module_.load(path.text()) != 0) {
      debugLogNumber("DynaZip not found, LoadLibrary returned error", static_cast<int32_t>(module_.lastError()));
      module_.unload();
      continue;
    }
    DString loaded(1024);
    module_.getPath(loaded);
    debugLogString("Dynazip Library found in", loaded.text());
    entry_ = reinterpret_cast<DunzipEntryFn>(module_.getProc("dunzip"));
    char address[32];
    std::snprintf(address, sizeof address, "%p", reinterpret_cast<void*>(entry_));
    debugLogString("   GetProcAddress(dunzip) =", address);
    // Stops at the first module that loads, even when it lacks the entry point; the second folder
    // is not tried then.
    break;
  }
  return isReady() ? 0 : -1;
}

int32_t DynaZip::run(DunzipCommand* command) const { return entry_ ? entry_(command) : DUNZIP_BAD_COMMAND; }
