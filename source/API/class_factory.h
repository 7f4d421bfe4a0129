// The library's in-process server exports: the class factory of
// AutomationServer (the only class made through it), the unload check and
// the registration under HKEY_CLASSES_ROOT of the registry stand-in:
//
//   LexhoundEngine.Server              (default) "LexhoundEngine.Server"  kept when present
//   LexhoundEngine.Server\CLSID        (default) "{server CLSID}"
//   CLSID\{server CLSID}               (default) "LexhoundEngine.Server"  kept when present
//   CLSID\{server CLSID}\ProgID        (default) "LexhoundEngine.Server"
//   CLSID\{server CLSID}\InProcServer32 (default) the library's absolute path
//                                      ThreadingModel "Apartment"
#pragma once

#include "API/lxh_export.h"
#include "platform/com_base.h"

// The factory for the server's CLSID with the interface asked for;
// CLASS_E_CLASSNOTAVAILABLE and a null pointer for any other class.
LXH_EXTERN_C lx::HRESULT DllGetClassObject(const lx::GUID& clsid, const lx::IID& iid, void** object);
// S_FALSE while an automation object lives or a client holds the factory,
// else S_OK.
LXH_EXTERN_C lx::HRESULT DllCanUnloadNow();
// Writes the entries above; SELFREG_E_CLASS when a write fails.
LXH_EXTERN_C lx::HRESULT DllRegisterServer();
// Removes the entries DllRegisterServer wrote (the ProgID key only while it
// names this class); SELFREG_E_CLASS when a removal fails.
LXH_EXTERN_C lx::HRESULT DllUnregisterServer();
