/*
 * Fetches texts by calling a function exported from a shared library, either one opened for a
 * single call or the program's current one. Both ways go through textFrom, which looks up the
 * export and copies its answer out. The current library is shared by the process, and its mutex is
 * held for the whole of a load, so a replacement cannot unload code that is running.
 */
#include "platform/resource_strings.h"

#include <mutex>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/unicode_text.h"

namespace lx {
namespace {

using LoadFn = int32_t (*)(uint32_t, char16_t*, int32_t);

constexpr int32_t kMaxText = 4096;  // units of the longest resource text

bool textFrom(void* library, uint32_t id, int32_t maxUnits, std::u16string* out,
              const char* exportName = "LoadResourceString") {
  auto load = reinterpret_cast<LoadFn>(librarySymbol(library, exportName));
  // With maxUnits at 1 there is room just for the null; the test also keeps negative sizes from
  // the cast below.
  if (!load || maxUnits <= 1) return false;
  std::vector<char16_t> buffer(static_cast<size_t>(maxUnits), u'\0');
  int32_t n = load(id, buffer.data(), maxUnits);
  if (n <= 0) return false;
  // Keeps a library that answers more than fits from causing a read past the buffer.
  if (n > maxUnits - 1) n = maxUnits - 1;
  out->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

struct Current {
  std::mutex mutex;
  void* library = nullptr;  // guarded by mutex
};

Current& current() {
  static Current c;
  return c;
}

}  // namespace

std::string libraryFileName(std::string_view name) {
  // A bare ".dll" is not stripped, which would leave an empty name.
  if (name.size() > 4 && equalNoCase(name.substr(name.size() - 4), ".dll")) name.remove_suffix(4);
  return "lib" + std::string(name) + ".so";
}

bool loadLibraryString(const std::string& path, uint32_t id, int32_t maxUnits, std::u16string* out) {
  uint32_t error = 0;
  void* library = openLibrary(path.c_str(), &error);
  if (!library) return false;
  bool ok = textFrom(library, id, maxUnits, out);
  closeLibrary(library);
  return ok;
}

bool setResourceLibrary(const std::string& path) {
  void* library = nullptr;
  if (!path.empty()) {
    uint32_t error = 0;
    library = openLibrary(path.c_str(), &error);
  }
  Current& c = current();
  std::lock_guard<std::mutex> guard(c.mutex);
  // The old library goes even when the new one failed to open.
  if (c.library) closeLibrary(c.library);
  c.library = library;
  return path.empty() || library;
}

bool loadResourceString(uint32_t id, std::u16string* out) {
  Current& c = current();
  std::lock_guard<std::mutex> guard(c.mutex);
  return c.library && textFrom(c.library, id, kMaxText, out);
}

bool loadResourceTemplate(uint32_t id, std::u16string* out) {
  Current& c = current();
  std::lock_guard<std::mutex> guard(c.mutex);
  return c.library && textFrom(c.library, id, kMaxText, out, "LoadResourceTemplate");
}

}  // namespace lx
