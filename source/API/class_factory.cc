/*
 * Hands clients the factory through which AutomationServer objects are made, and writes or removes
 * the registry entries that lead COM to it. DllGetClassObject checks the class and passes the
 * request to one static factory, whose CreateInstance makes a server and asks it for the wanted
 * interface. Factory references and LockServer calls feed a library-wide lock count, from which
 * DllCanUnloadNow answers. DllRegisterServer and DllUnregisterServer build the class key with the
 * same helper, so they work on the same entries.
 */
#include "API/class_factory.h"

#include <atomic>
#include <cstring>
#include <string>

#include "API/automation_object.h"
#include "API/automation_server.h"
#include "OBJECTS/debug_log.h"
#include "platform/class_activation.h"
#include "platform/dynamic_library.h"
#include "platform/win_registry.h"

namespace lx {

namespace {

// The one factory, living as long as the library. Every reference beyond its
// own counts as a lock on the library, as LockServer does.
class ServerFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override {
    lockAutomationLibrary();
    return ++refs_;
  }
  uint32_t Release() override {
    unlockAutomationLibrary();
    return --refs_;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    AutomationServer* made = newAutomationServer();
    if (!made) return E_OUTOFMEMORY;
    // newAutomationServer hands over one reference. A successful query makes it two and the
    // Release below leaves the client's one; a refused interface leaves it at one, so that Release
    // gives up the last.
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();  // the client's reference, if any, remains
    return hr;
  }
  HRESULT LockServer(int32_t lock) override {
    if (lock)
      lockAutomationLibrary();
    else
      unlockAutomationLibrary();
    return S_OK;
  }

 private:
  // The starting 1 is the factory's own and is never given up. Release deletes nothing, since the
  // object is a static.
  std::atomic<uint32_t> refs_{1};
};

ServerFactory& serverFactory() {
  static ServerFactory factory;
  return factory;
}

std::string classKey() { return "CLSID\\" + guidText(kClsidServer); }

// Sets the unnamed value of a key of HKEY_CLASSES_ROOT (made when missing);
// onlyNew leaves a key that was there as it is. False when a call fails.
bool writeDefault(const std::string& keyPath, const std::string& data, bool onlyNew) {
  HKEY key = nullptr;
  uint32_t disposition = 0;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != kRegOk)
    return false;
  int32_t r = kRegOk;
  // With onlyNew and an existing key nothing is written and r stays kRegOk, which counts as
  // success. The size includes the closing zero, as REG_SZ data should: "abc" is stored as 4
  // bytes.
  if (!onlyNew || disposition == REG_CREATED_NEW_KEY)
    r = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const uint8_t*>(data.c_str()),
                       static_cast<uint32_t>(data.size() + 1));
  RegCloseKey(key);
  return r == kRegOk;
}

bool writeThreadingModel(const std::string& keyPath) {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, keyPath.c_str(), &key) != kRegOk) return false;
  static const char kModel[] = "Apartment";
  const int32_t r =
      RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const uint8_t*>(kModel), sizeof kModel);
  RegCloseKey(key);
  return r == kRegOk;
}

// Removes a key with everything below it; a missing key is no failure.
bool removeTree(const std::string& keyPath) {
  const int32_t r = RegDeleteTreeA(HKEY_CLASSES_ROOT, keyPath.c_str());
  return r == kRegOk || r == kRegFileNotFound;
}

}  // namespace

}  // namespace lx

using namespace lx;

static_assert(sizeof(lxhGuid) == sizeof(GUID), "one identifier layout");

HRESULT DllGetClassObject(const lxhGuid* clsid, const lxhGuid* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  GUID asked;
  std::memcpy(&asked, clsid, sizeof asked);
  if (!(asked == kClsidServer)) return CLASS_E_CLASSNOTAVAILABLE;
  GUID interface;
  std::memcpy(&interface, iid, sizeof interface);
  return serverFactory().QueryInterface(interface, object);
}

HRESULT DllCanUnloadNow(void) { return automationLibraryLocks() > 0 ? S_FALSE : S_OK; }

HRESULT DllRegisterServer(void) {
  std::string library;
  if (!libraryPathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer), &library)) return SELFREG_E_CLASS;
  const std::string clsid = guidText(kClsidServer);
  const std::string progId = kServerProgId;
  const std::string server = classKey() + "\\InProcServer32";
  // The parent keys must come first: creating progId\CLSID would create progId as well, and
  // onlyNew would then take it for an old key and leave it without a value. The chain stops at the
  // first failed write, and entries already written stay.
  const bool ok = writeDefault(progId, progId, true) && writeDefault(classKey(), progId, true) &&
                  writeDefault(progId + "\\CLSID", clsid, false) &&
                  writeDefault(classKey() + "\\ProgID", progId, false) && writeDefault(server, library, false) &&
                  writeThreadingModel(server);
  debugLogString(ok ? "DllRegisterServer:" : "DllRegisterServer failed:", library.c_str());
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT DllUnregisterServer(void) {
  bool ok = true;
  GUID named{};
  // The ProgID goes only if it still names this class; another server may have taken it over.
  if (classIdOfProgId(kServerProgId, &named) == S_OK && named == kClsidServer) ok = removeTree(kServerProgId);
  // The removal stands left of && so that it runs even when the ProgID could not be removed.
  ok = removeTree(classKey()) && ok;
  debugLog(ok ? "DllUnregisterServer" : "DllUnregisterServer failed");
  return ok ? S_OK : SELFREG_E_CLASS;
}
