// lxhregsvr [-u] LIBRARY: registers an in-process automation server (or,
// with -u, removes its registration) by loading the library from its
// absolute path and calling its DllRegisterServer or DllUnregisterServer.
// Prints the result code; exits 0 when it succeeded, 1 when it failed and 2
// for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/class_activation.h"
#include "platform/com_base.h"
#include "platform/dynamic_library.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: lxhregsvr [-u] LIBRARY   (LIBRARY an absolute path)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0 && !unregister && !library)
      unregister = true;
    else if (!library && argv[i][0] != '-')
      library = argv[i];
    else
      return usage();
  }
  if (!library) return usage();
  if (library[0] != '/') {
    std::fprintf(stderr, "lxhregsvr: %s: not an absolute path\n", library);
    return 2;
  }
  uint32_t error = 0;
  void* handle = lx::openLibrary(library, &error);
  if (!handle) {
    std::fprintf(stderr, "lxhregsvr: %s: cannot be loaded: %s\n", library, lx::lastLoadErrorText().c_str());
    return 1;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<lx::DllRegisterServerFn>(lx::librarySymbol(handle, entry));
  if (!fn) {
    std::fprintf(stderr, "lxhregsvr: %s: has no %s\n", library, entry);
    lx::closeLibrary(handle);
    return 1;
  }
  const lx::HRESULT hr = fn();
  std::printf("%s: 0x%08X\n", entry, static_cast<unsigned>(hr));
  lx::closeLibrary(handle);
  return lx::SUCCEEDED(hr) ? 0 : 1;
}
