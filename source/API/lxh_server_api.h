// The in-process automation server's entry points. A client reaches them
// through the registry stand-in (platform/class_activation.h) rather than
// by linking; results are HRESULT words (0 S_OK, 1 S_FALSE, negative
// failures). lxhGuid is the 16-byte class and interface identifier.
#pragma once

#include <assert.h>
#include <stdint.h>

#include "lxh_export.h"

typedef struct lxhGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} lxhGuid;

static_assert(sizeof(lxhGuid) == 16, "lxhGuid is 16 bytes");

// The class factory of the server class with the interface asked for;
// CLASS_E_CLASSNOTAVAILABLE and a null pointer for any other class.
LXH_EXTERN_C int32_t DllGetClassObject(const lxhGuid* clsid, const lxhGuid* iid, void** object);
// S_FALSE while an automation object lives or a client holds the factory,
// else S_OK.
LXH_EXTERN_C int32_t DllCanUnloadNow(void);
// Writes the server's entries under HKEY_CLASSES_ROOT; SELFREG_E_CLASS
// (0x80040201) when a write fails.
LXH_EXTERN_C int32_t DllRegisterServer(void);
// Removes them again; SELFREG_E_CLASS when a removal fails.
LXH_EXTERN_C int32_t DllUnregisterServer(void);
