// The frame every link module compiles in: the seven exports the host calls,
// the binding to the host's link manager, the forwarders the manager calls
// back, and the module's view of the manager's service table.
//
// QMXLINK_Initialize finds the manager through the host's settings, loads it
// by absolute path, registers the module's callbacks through its gate and
// copies its service table; attach accepting makes the module bound. Until
// then, and after QMXLINK_Uninitialize, the module is unbound: the
// forwarding exports answer 2 and call nothing.
#pragma once

#include <cstdint>
#include <string>

#include "link_records.h"

#define LINK_EXPORT extern "C" __attribute__((visibility("default")))

LINK_EXPORT int32_t QMXLINK_CheckPresence();
// 0 bound; 2 when no manager is found, loaded or offers its gate or a table
// of 228 bytes (with the load-failure box); else the gate's or attach's
// refusal.
LINK_EXPORT int32_t QMXLINK_Initialize();
// detach's answer; 0 while unbound.
LINK_EXPORT int32_t QMXLINK_Uninitialize();
LINK_EXPORT int32_t QMXLINK_GetCaps(intptr_t a, intptr_t b, intptr_t c);
LINK_EXPORT int32_t QMXLINK_Send(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g);
LINK_EXPORT int32_t QMXLINK_Get(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e);
LINK_EXPORT int32_t QMXLINK_Setup(intptr_t a, intptr_t b);

// The module's own callbacks, handed to the manager in the registration.
// Each module defines LinkModuleCallbacks.
const LinkCallbacks& LinkModuleCallbacks();

// Forwarder k sets the host's current link to this module's and calls entry
// k of the host interface block with its arguments; 0 when the table has no
// such entry.
intptr_t ForwardHostCall1(intptr_t a);
intptr_t ForwardHostCall2(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
intptr_t ForwardHostCall3(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e);
intptr_t ForwardHostCall4(intptr_t a, intptr_t b);
intptr_t ForwardHostCall5(intptr_t a, intptr_t b);
intptr_t ForwardHostCall6(intptr_t a, intptr_t b);
intptr_t ForwardHostCall7(intptr_t a, intptr_t b);
intptr_t ForwardHostCall8(intptr_t a, intptr_t b);
intptr_t ForwardHostCall9(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g);

// The host's utilities folder of the current layout (HKEY_LOCAL_MACHINE
// "Software\Halvorn\Quillmark\Directories" "VexUtilities"); empty when unset.
std::u16string HostUtilitiesFolder();

// The module's instance, and its file name (after the last '/').
lx::HINSTANCE LinkModuleInstance();
std::string LinkModuleFileName();

// The copy of the manager's table: size 0 while nothing is copied.
const LinkServiceTable& LinkTable();
// The link handle the gate gave.
intptr_t LinkHandle();
bool LinkIsBound();
// The loaded manager library while bound, else null.
void* LinkManagerModule();
