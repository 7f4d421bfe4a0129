// The mail link: the host hands it documents and it starts the desktop
// e-mail client with their file paths. Its callbacks go to the link manager
// in the registration; its two settings live under the current user's
// "Software\Halvorn\Quillmark\LinkSettings\RavenpostLink".
#pragma once

#include <cstdint>
#include <string>

#include "link_records.h"

// Registered with the host, owned by the module until term.
struct LinkSettingsRecord {
  int32_t linkId;               // what HostRegisterLink answered
  int32_t displayIcon;          // nonzero: the link shows its icon
  int32_t displayConfirmation;  // nonzero: the host asks before sending
};
static_assert(sizeof(LinkSettingsRecord) == 12);

constexpr uint32_t kMailLinkNameId = 1;
constexpr uint32_t kMailLinkIconGroup = 104;
constexpr uint32_t kMailLinkDialog = 102;
constexpr int32_t kMailLinkCapsQuery = 0x10000;
constexpr int32_t kMailLinkCaps = 0xF905;
constexpr int32_t kMailLinkCapsIcon = 0x20;
constexpr int32_t kMailLinkStartClient = 0x6005;

// The settings key below the current user's root.
std::u16string MailLinkSettingsKey();

// The client's program from HKEY_CURRENT_USER "SoftWare\Wrenlow\Ravenpost\V3.1"
// "RavenpostPath"; empty when it cannot be read.
std::string ReadMailClientPath();

// 0 ready, 2 when there is no client, the host refuses the version, has no
// memory or refuses the registration.
int32_t MailLinkInit(lx::HINSTANCE instance);
// Loads the host's shared resource library "Pennon.dll" from the module's
// folder, answers its handle through *resourceModule (null when it did not
// load), then MailLinkInit.
int32_t MailLinkInitWithResources(lx::HINSTANCE instance, void** resourceModule);
void MailLinkTerm();
// The capability word; answers the standard queries and query 0x10000.
int32_t MailLinkGetCaps(intptr_t unused, void* settings, int32_t query, intptr_t* out);
// Starts the client with the paths of the file items, in order, one
// argument each. 0.
int32_t MailLinkSend(intptr_t unused1, intptr_t unused2, const HostItemRef* items, int32_t count);
// Command 0x6005 (the third word of the record) starts the client.
void MailLinkCommand(intptr_t unused1, intptr_t unused2, const int32_t* command);
intptr_t MailLinkSettingsDlgProc(intptr_t unused1, intptr_t unused2, intptr_t unused3, uint32_t message,
                                 uintptr_t wParam);

// The record while the link is registered, else null.
const LinkSettingsRecord* MailLinkSettings();
