// The start-up reset of a user's settings after the host was installed or
// upgraded to another version, and the clean-up of the legacy vendor's keys,
// which leaves the legacy program-folder keys pointing at the host's folder
// for programs of the earlier vendor. It works on the registry calls
// directly, reports nothing and never fails the caller.
#pragma once

#include <string>

#include "platform/win_registry.h"

// Names of the host's components below the vendor roots.
constexpr const char16_t* kHostProductKey = u"Quillmark";
constexpr const char16_t* kPageViewerKey = u"PageLens";
constexpr const char16_t* kWebCaptureKey = u"WebSnare";
constexpr const char16_t* kEasyLinksKey = u"EasyLinks";
constexpr const char16_t* kLinkBarKey = u"Quillmark LinkBar";
constexpr const char16_t* kSimpleSearchKey = u"Quillmark QuickFind";
constexpr const char16_t* kHostProgramFile = u"Quillmrk.exe";

// When the machine's host version (HKEY_LOCAL_MACHINE) differs from the one
// this user's settings were last reset for, deletes the user's host keys and
// the legacy keys and records the machine's version for the user.
void ResetUserKeysOnVersionChange();

// Deletes the host's keys below the user's open "Software\Halvorn" key: the
// uploader, web-capture and easy-links keys and every key IsHostKeyName
// accepts.
void DeleteStaleUserKeys(lx::HKEY userKey);

// Deletes the host's keys below the legacy vendor root, the user's and, when
// the machine tree is writable, the machine's; then points the machine's
// legacy program-folder keys at the host's program folder.
void DeleteLegacyKeys();

// True when the name begins, without regard to case, with "Quillmark" or with
// the page viewer's name.
bool IsHostKeyName(const std::u16string& name);
