// The in-process server exports (declared in lxh_server_api.h): the class factory of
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

#include "API/lxh_server_api.h"
#include "platform/com_base.h"

namespace lx {

// The public record of an identifier (one layout).
inline const lxhGuid* guidRecord(const GUID& guid) { return reinterpret_cast<const lxhGuid*>(&guid); }

}  // namespace lx
