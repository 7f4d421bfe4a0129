/*
 * Loads the shared libraries of one folder and collects the document parsers and data-source
 * providers they offer. registerExternalViewers works out the folder and passes it to loadFolder,
 * which checks the folder, then each file in it, and loads what passes. registerModule then moves
 * the loaded module into the list before asking it for anything, so the code behind a registered
 * parser is already owned by the list. Parsers go to the engine through lxhRegisterViewer,
 * providers to the list the caller gave. A file that is refused or fails to load is logged and the
 * loop goes on with the next one.
 */
#include "API/external_module_list.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "API/lexhound_instance.h"
#include "API/viewer_info.h"
#include "IMPORT/data_source_list.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "platform/dynamic_library.h"

namespace {

using MakeViewerInfoFn = int32_t (*)(int32_t index, ViewerInfo* info);
using MakeProviderFn = void (*)(DataSourceProviderInfo* info);

// The text must be longer than the tail, so a file named just ".so" does not count as a library.
bool endsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() > n && text.compare(text.size() - n, n, tail) == 0;
}

// Stops at size when the text has no terminating zero, as a module may fill its name array to the
// last byte.
std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

ExternalModuleList& ExternalModuleList::process() {
  static ExternalModuleList list;
  return list;
}

void ExternalModuleList::loadFolder(const char* folder, DataSourceList* providers) {
  std::string why;
  if (!lx::isTrustedCodePath(folder, true, &why)) {
    if (why != "not found") lx::logJoined("Viewer folder skipped: ", folder, " -- ", why.c_str());
    return;
  }
  DIR* dir = opendir(folder);
  if (!dir) return;
  // The names are collected and the directory closed before any module's code runs, so nothing a
  // module does can disturb the reading. They keep the order readdir gives, which is not sorted.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  closedir(dir);

  for (const std::string& name : names) {
    const std::string path = std::string(folder) + "/" + name;
    if (!endsWith(name, ".so")) {
      lx::logJoined("Viewer file skipped: ", path.c_str(), " -- not a \".so\" file");
      continue;
    }
    if (!lx::isTrustedCodePath(path.c_str(), false, &why)) {
      lx::logJoined("Viewer file skipped: ", path.c_str(), " -- ", why.c_str());
      continue;
    }
    // Asked before the load, because loading already runs a library's initializers.
    if (full()) {
      lx::logJoined("Viewer file skipped: ", path.c_str(), " -- the module list is full");
      continue;
    }
    lx::logJoined("Loading external viewer: ", path.c_str());
    DllModule module;
    if (module.load(path.c_str()) != 0) {
      lx::logJoinedNumber("Load failed -- error = ", static_cast<int32_t>(module.lastError()));
      continue;
    }
    registerModule(module, providers);
  }
}

bool ExternalModuleList::registerModule(DllModule& module, DataSourceList* providers) {
  if (full()) return false;
  modules_.push_back(std::move(module));
  // The move has emptied the caller's module, so the exports are looked up through the list's
  // element.
  const DllModule& held = modules_.back();

  ViewerInfo info;
  auto makeInfo = reinterpret_cast<MakeViewerInfoFn>(held.getProc("lxhMakeViewerInfo"));
  debugLog("calling lxhMakeViewerInfo...");
  if (!makeInfo) {
    debugLog("No Register Function found");
  } else {
    // The record is not cleared between calls: a module may fill it in steps.
    for (int32_t index = 0; makeInfo(index, &info) != -1; ++index) {
      lxhRegisterViewer(&info);
      lx::logJoined("    External viewer registered: ", bounded(info.name, sizeof info.name).c_str());
    }
  }

  // Asked whether or not the module has a parser function, so a module may offer a provider alone.
  auto makeProvider = reinterpret_cast<MakeProviderFn>(held.getProc("lxhMakeDataSourceProvider"));
  if (makeProvider) {
    DataSourceProviderInfo provider;
    makeProvider(&provider);
    lx::logJoined("     Data Source Provider registered: ", provider.name ? provider.name : "");
    if (providers) providers->addProvider(provider);
  }
  return true;
}

void registerExternalViewers() {
  debugLog("Registering external viewers...");
  std::string folder = HomeDirPath("viewers").text();
  if (folder.empty() || folder[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    folder = std::string(cwd) + "/" + folder;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Without a current engine the parsers are still registered, but the providers have no list to
  // join.
  LexhoundInstance* engine = LexhoundInstance::current();
  ExternalModuleList::process().loadFolder(folder.c_str(), engine ? &engine->getDataSourceList() : nullptr);
}
