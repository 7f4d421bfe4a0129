// Creating automation objects by name, as a client does: HKEY_CLASSES_ROOT of
// the registry stand-in maps a ProgID to its class id ("PROGID\CLSID") and
// the class id to its in-process library ("CLSID\{...}\InprocServer32",
// an absolute path); the library is loaded and its DllGetClassObject hands
// out the class factory that makes the object. Loaded libraries stay loaded
// until freeUnusedLibraries finds that they can go. Calls come on the thread
// that made the object (no apartments, no marshalling).
#pragma once

#include <string>
#include <string_view>

#include "platform/com_base.h"

namespace lx {

// The exports an in-process server offers.
using DllGetClassObjectFn = HRESULT (*)(const GUID* clsid, const IID* iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string guidText(const GUID& guid);
// The GUID of such a text (braces and any case); false for anything else.
bool parseGuid(std::string_view text, GUID* out);

// The class id of a ProgID: CO_E_CLASSSTRING when it is not registered or
// names no valid class id.
HRESULT classIdOfProgId(const char* progId, GUID* clsid);

// Makes an object of the class registered under progId and asks it for iid;
// *out receives one reference, or null on failure. REGDB_E_CLASSNOTREG when
// the class has no in-process library, CO_E_DLLNOTFOUND when its path is not
// absolute or does not load, CO_E_ERRORINDLL when it lacks DllGetClassObject;
// else the answers of the factory.
HRESULT createInstanceByProgId(const char* progId, REFIID iid, void** out);

// Unloads every library loaded here whose DllCanUnloadNow answers S_OK.
void freeUnusedLibraries();

// The number of libraries loaded here and not yet unloaded.
int loadedServerLibraries();

}  // namespace lx
