/*
 * Makes an object from a ProgID in steps: one registry read gives the class id, a second gives the
 * library path, and the library's class factory then creates the object. The registry reads run
 * without a lock. The list of loaded libraries is shared by creating, unloading and counting, and
 * each of these holds gLibrariesLock while it uses the list. A library enters the list on first
 * use and leaves it only through freeUnusedLibraries.
 */
#include "platform/class_activation.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/registry_store.h"
#include "platform/unicode_text.h"

namespace lx {

namespace {

struct ServerLibrary {
  std::string path;
  void* handle;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;  // may be null: then it stays
};

// Guards the list below. serverLibrary does not lock for itself, so its caller must already hold
// this.
std::mutex gLibrariesLock;
std::vector<ServerLibrary>& libraries() {
  static std::vector<ServerLibrary> list;
  return list;
}

// The unnamed value of a key of HKEY_CLASSES_ROOT as UTF-8, its null dropped.
bool defaultText(const std::string& keyPath, std::string* out) {
  RegistryValue v;
  if (registryGetValue(RegistryRoot::ClassesRoot, keyPath, "", &v) != kRegOk) return false;
  if (v.type != kRegSz && v.type != kRegExpandSz) return false;
  // The stored data may include the terminating null. Left on, it would make a class id 39
  // characters long and parseGuid would refuse it.
  std::u16string units = utf16FromLeBytes(v.data);
  while (!units.empty() && units.back() == 0) units.pop_back();
  *out = utf16ToUtf8(units);
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The library loaded from path (loaded now when it is not yet), or null with
// *hr set.
ServerLibrary* serverLibrary(const std::string& path, HRESULT* hr) {
  // The pointer returned points into the vector, so it holds only until the next push_back or
  // erase; callers use it while they hold the lock.
  for (ServerLibrary& lib : libraries())
    if (lib.path == path) return &lib;
  void* handle = openLibrary(path.c_str(), nullptr);
  if (!handle) {
    *hr = CO_E_DLLNOTFOUND;
    return nullptr;
  }
  auto get = reinterpret_cast<DllGetClassObjectFn>(librarySymbol(handle, "DllGetClassObject"));
  if (!get) {
    // Nothing has recorded the handle yet, so it is closed here or it would stay open for good.
    closeLibrary(handle);
    *hr = CO_E_ERRORINDLL;
    return nullptr;
  }
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(librarySymbol(handle, "DllCanUnloadNow"));
  libraries().push_back({path, handle, get, canUnload});
  return &libraries().back();
}

}  // namespace

std::string guidText(const GUID& g) {
  char text[40];
  // The text is 38 characters and a null, which fits the 40 bytes.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

bool parseGuid(std::string_view text, GUID* out) {
  // {8-4-4-4-12}: 38 characters, dashes at fixed places.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  std::string_view body = text.substr(1, 36);
  uint8_t bytes[16];
  size_t k = 0;
  for (size_t i = 0; i < body.size();) {
    // Dash places are counted without the opening brace. Each digit group has an even length, so a
    // pair of digits never spans a dash in valid text.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (body[i] != '-') return false;
      ++i;
      continue;
    }
    const int hi = hexDigit(body[i]);
    // A missing second digit counts as a bad one, so the read stays inside body.
    const int lo = i + 1 < body.size() ? hexDigit(body[i + 1]) : -1;
    if (hi < 0 || lo < 0 || k >= sizeof bytes) return false;
    bytes[k++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  if (k != sizeof bytes) return false;
  GUID g;
  // The text has the highest byte first, so shifts build the numbers whatever the machine's byte
  // order: 0A 1B 2C 3D becomes 0x0A1B2C3D. The cast keeps a first byte of 0x80 or more from
  // overflowing int.
  g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  *out = g;
  return true;
}

HRESULT classIdOfProgId(const char* progId, GUID* clsid) {
  if (!progId || !*progId || !clsid) return CO_E_CLASSSTRING;
  std::string text;
  if (!defaultText(std::string(progId) + "\\CLSID", &text) || !parseGuid(text, clsid)) return CO_E_CLASSSTRING;
  return S_OK;
}

HRESULT createInstanceByProgId(const char* progId, REFIID iid, void** out) {
  // Tested before anything else because *out is cleared next, which gives every later failure a
  // null result.
  if (!out) return E_POINTER;
  *out = nullptr;
  GUID clsid;
  HRESULT hr = classIdOfProgId(progId, &clsid);
  if (FAILED(hr)) return hr;
  std::string path;
  if (!defaultText("CLSID\\" + guidText(clsid) + "\\InprocServer32", &path) || path.empty()) return REGDB_E_CLASSNOTREG;
  if (path[0] != '/') return CO_E_DLLNOTFOUND;  // no search path decides what loads

  // Held until the object exists, so that no other thread unloads the
  // library in between.
  std::lock_guard<std::mutex> hold(gLibrariesLock);
  ServerLibrary* lib = serverLibrary(path, &hr);
  if (!lib) return hr;
  IClassFactory* factory = nullptr;
  hr = lib->getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  // A server may report success and still leave the factory null; this stops the call through it.
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(nullptr, iid, out);
  // The factory reference was only needed for the one call; the new object carries its own.
  factory->Release();
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

void freeUnusedLibraries() {
  std::lock_guard<std::mutex> hold(gLibrariesLock);
  std::vector<ServerLibrary>& list = libraries();
  for (size_t i = 0; i < list.size();) {
    // Compared with S_OK and not tested with SUCCEEDED, since S_FALSE, the answer of a server
    // still in use, also counts as success.
    if (list[i].canUnloadNow && list[i].canUnloadNow() == S_OK) {
      closeLibrary(list[i].handle);
      // The next entry moves into place i, so i advances only when nothing was erased.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

int loadedServerLibraries() {
  std::lock_guard<std::mutex> hold(gLibrariesLock);
  return static_cast<int>(libraries().size());
}

}  // namespace lx
