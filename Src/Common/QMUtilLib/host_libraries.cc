/*
 * Loads texts from libraries in one folder: the one set by SetHostLibraryFolder or, without it,
 * that of the module this code is linked into.
 */
#include "host_libraries.h"

#include <mutex>

#include "platform/resource_strings.h"
#include "platform/system_info.h"

namespace {

std::mutex gMutex;
std::string gFolder;  // guarded by gMutex; empty: the module's own folder

std::string moduleFolder() {
  std::string path;
  if (!lx::modulePathOf(reinterpret_cast<const void*>(&HostLibraryFolder), &path)) return std::string();
  size_t cut = path.find_last_of('/');
  // "/opt/qm/prog" gives "/opt/qm"; "/prog" keeps its slash and gives "/".
  return cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
}

}  // namespace

std::string HostLibraryFolder() {
  {
    std::lock_guard<std::mutex> guard(gMutex);
    if (!gFolder.empty()) return gFolder;
  }
  return moduleFolder();
}

void SetHostLibraryFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(gMutex);
  gFolder = folder;
}

bool LoadHostString(const char* library, uint32_t id, int32_t maxUnits, std::u16string* out) {
  std::string folder = HostLibraryFolder();
  // A relative folder fails, so the current directory cannot decide which library loads.
  if (folder.empty() || folder[0] != '/') return false;
  if (folder.back() != '/') folder += '/';
  return lx::loadLibraryString(folder + lx::libraryFileName(library), id, maxUnits, out);
}
