// The records a link module exchanges with the host's link manager, and the
// shapes of the functions they carry.
//
// The manager's 32-bit layout is kept field for field with native pointers
// and words: every field stays in its place in the order, and what the
// manager counts in bytes of that layout (the table's size word, the limits
// 228 and 540, a service's position p) stays counted so. The field at layout
// offset o >= 8 of the service table is the native entry (o - 8) / 4 after
// the two leading words; service position p is services[(p - 60) / 4].
//
//   LinkRegistration  version 0x5000, size, thunks, reserved 0, then the
//                     module's seven callbacks (LinkCallbacks)
//   LinkThunkBlock    version 1, size, ForwardHostCall1 .. ForwardHostCall9
//   LinkServiceTable  (not used), size in layout bytes (228 to 540 copied),
//                     host interface block, current-link variable, (not
//                     used), enter, leave, second enter, second leave,
//                     attach, detach, getCaps, send, get, setup, and the 120
//                     services at positions 60, 64, ..., 536
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dialog_window.h"
#include "platform/module_resources.h"

// An item of the host's desktop, passed by value.
struct HostItemRef {
  int32_t a;
  int32_t b;
  int32_t c;
};
static_assert(sizeof(HostItemRef) == 12);

// The answer of a service that must give an item and cannot.
constexpr HostItemRef kNoHostItem = {2, 0, 0};

// The module's callbacks that the manager calls.
using LinkInitFn = int32_t (*)(lx::HINSTANCE instance);
using LinkInitWithResourcesFn = int32_t (*)(lx::HINSTANCE instance, void** resourceModule);
using LinkTermFn = void (*)();
using LinkGetCapsFn = int32_t (*)(intptr_t unused, void* settings, int32_t query, intptr_t* out);
using LinkSendFn = int32_t (*)(intptr_t unused1, intptr_t unused2, const HostItemRef* items, int32_t count);
using LinkCommandFn = void (*)(intptr_t unused1, intptr_t unused2, const int32_t* command);
using LinkSettingsDlgProcFn = intptr_t (*)(intptr_t unused1, intptr_t unused2, intptr_t unused3, uint32_t message,
                                           uintptr_t wParam);

// Function types of the manager's table.
using LinkEnterFn = intptr_t (*)(intptr_t link);
using LinkLeaveFn = void (*)(intptr_t link, intptr_t cookie);
using LinkAttachFn = int32_t (*)(intptr_t link);
using LinkTableGetCapsFn = int32_t (*)(intptr_t link, intptr_t, intptr_t, intptr_t);
using LinkTableSendFn = int32_t (*)(intptr_t link, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                    intptr_t);
using LinkTableGetFn = int32_t (*)(intptr_t link, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
using LinkTableSetupFn = int32_t (*)(intptr_t link, intptr_t, intptr_t);

constexpr int32_t kLinkVersion = 0x5000;
constexpr int32_t kThunkVersion = 1;
constexpr int32_t kForwarderCount = 9;
constexpr int32_t kServiceCount = 120;
constexpr int32_t kFirstService = 60;  // layout offset of the first service
constexpr int32_t kLastService = 536;
constexpr int32_t kMinServiceTable = 228;  // a smaller table binds nothing
constexpr int32_t kMaxServiceTable = 540;  // at most this much is copied

// The index of service position p among the services.
constexpr int32_t serviceIndex(int32_t position) { return (position - kFirstService) / 4; }

struct LinkThunkBlock {
  int32_t version;  // kThunkVersion
  int32_t size;     // sizeof(LinkThunkBlock)
  void* forwarders[kForwarderCount];
};

// The module's own callbacks, in the registration's order.
struct LinkCallbacks {
  LinkInitFn init;
  LinkTermFn term;
  LinkGetCapsFn getCaps;
  LinkSendFn send;
  LinkCommandFn command;
  LinkSettingsDlgProcFn settingsDlgProc;
  LinkInitWithResourcesFn initWithResources;
};

struct LinkRegistration {
  int32_t version;  // kLinkVersion
  int32_t size;     // sizeof(LinkRegistration)
  LinkThunkBlock* thunks;
  intptr_t reserved;  // 0; a native word, so the callbacks stay aligned
  LinkCallbacks callbacks;
};

// The block of host functions behind the forwarders: forwarder k calls
// entries[k + 1] (layout offset 4 + 4k).
struct HostInterfaceBlock {
  void* entries[kForwarderCount + 2];
};

struct LinkServiceTable {
  int32_t unused0;
  int32_t size;  // layout bytes
  HostInterfaceBlock* host;
  intptr_t* currentLink;
  void* unused16;
  LinkEnterFn enter;
  LinkLeaveFn leave;
  LinkEnterFn enter2;
  LinkLeaveFn leave2;
  LinkAttachFn attach;
  LinkAttachFn detach;
  LinkTableGetCapsFn getCaps;
  LinkTableSendFn send;
  LinkTableGetFn get;
  LinkTableSetupFn setup;
  void* services[kServiceCount];
};

// Every field falls in its native place without packing.
static_assert(sizeof(LinkThunkBlock) == 8 + kForwarderCount * sizeof(void*));
static_assert(sizeof(LinkRegistration) == 8 + 9 * sizeof(void*));
static_assert(offsetof(LinkRegistration, callbacks) == 8 + 2 * sizeof(void*));
static_assert(offsetof(LinkServiceTable, host) == 8);
static_assert(offsetof(LinkServiceTable, services) == 8 + (kFirstService - 8) * 2);
static_assert(sizeof(LinkServiceTable) == 8 + (kMaxServiceTable - 8) * 2);

// The manager's entry: fills *reply and *link; 0 = registered.
using LinkGateFn = int32_t (*)(lx::HINSTANCE instance, LinkRegistration* registration, LinkServiceTable** reply,
                               intptr_t* link);
