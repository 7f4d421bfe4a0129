/*
 * Resets a user's registry settings when the version recorded for the machine is not the one
 * recorded for the user. ResetUserKeysOnVersionChange compares the two, has the user's keys and
 * then the legacy ones deleted, and records the new version last. Its callees ignore a failed
 * deletion of one key and go on to the next, so a missing key does not stop the rest.
 */
#include "legacy_key_migration.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/unicode_text.h"

namespace {

using lx::HKEY;

constexpr lx::REGSAM kTreeRights = lx::KEY_READ | lx::KEY_CREATE_SUB_KEY | lx::KEY_SET_VALUE;
constexpr uint32_t kTreeNameUnits = 256;

using lx::OpenKey;

// A text value: false when it is missing, empty or cannot be read.
bool readText(HKEY key, const char16_t* name, std::u16string* text) {
  return lx::readRegText(key, name, text) && !text->empty();
}

// The same of the key at path below root, opened with access.
bool readTextAt(HKEY root, const char16_t* path, lx::REGSAM access, const char16_t* name, std::u16string* text) {
  OpenKey key;
  return lx::RegOpenKeyExW(root, path, 0, access, &key.h) == 0 && readText(key.h, name, text);
}

// Makes the key at path below parent and writes text values into it.
void writeTextsAt(HKEY parent, const char16_t* path,
                  std::initializer_list<std::pair<const char16_t*, std::u16string>> values) {
  OpenKey key;
  if (lx::RegCreateKeyExW(parent, path, 0, nullptr, lx::REG_OPTION_NON_VOLATILE, lx::KEY_ALL_ACCESS, nullptr, &key.h,
                          nullptr) != 0)
    return;
  for (const auto& [name, text] : values) lx::writeRegText(key.h, name, text);
}

// Deletes a key with all its subkeys, stopping at the first failure.
int32_t deleteKeyTree(HKEY parent, const std::u16string& name) {
  // RegDeleteKeyW refuses a key that still has subkeys, so the children go first.
  OpenKey key;
  int32_t r = lx::RegOpenKeyExW(parent, name.c_str(), 0, kTreeRights, &key.h);
  if (r != 0) return r;
  for (;;) {
    char16_t sub[kTreeNameUnits];
    uint32_t size = kTreeNameUnits;
    // Index 0 each time, because a deletion moves the next subkey there. size is set anew on each
    // pass since the call replaces it with the name's length.
    if (lx::RegEnumKeyExW(key.h, 0, sub, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
    // Going on after a failure would meet the same subkey at index 0 for ever. The delete below
    // then fails on what is left, and its error is the answer.
    if (deleteKeyTree(key.h, sub) != 0) break;
  }
  lx::RegCloseKey(key.h);
  key.h = nullptr;
  return lx::RegDeleteKeyW(parent, name.c_str());
}

std::u16string below(const char16_t* parent, const std::u16string& name) {
  return std::u16string(parent) + u"\\" + name;
}

}  // namespace

bool IsHostKeyName(const std::u16string& name) {
  return lx::startsWithNoCase(name, kHostProductKey) || lx::startsWithNoCase(name, kPageViewerKey);
}

void DeleteStaleUserKeys(HKEY userKey) {
  deleteKeyTree(userKey, u"Uploader");
  deleteKeyTree(userKey, kWebCaptureKey);
  deleteKeyTree(userKey, below(u"PersistentData", kEasyLinksKey));

  uint32_t longest = 0;
  // The length reported leaves out the null, hence the + 1 below; 255 is the longest key name the
  // registry allows.
  if (lx::RegQueryInfoKeyW(userKey, nullptr, &longest, nullptr, nullptr, nullptr) != 0) longest = 255;
  std::vector<char16_t> name(longest + 1, u'\0');
  for (int64_t i = 0;; ++i) {
    uint32_t size = static_cast<uint32_t>(name.size());
    int32_t r =
        lx::RegEnumKeyExW(userKey, static_cast<uint32_t>(i), name.data(), &size, nullptr, nullptr, nullptr, nullptr);
    // The name does not fit the buffer; the index still moves on, so the walk cannot stick here.
    if (r == lx::kRegMoreData) continue;
    if (r != 0) break;
    std::u16string found(name.data(), size);
    // i steps back only after a successful deletion, or a key that cannot be deleted would come up
    // again and again. At i = 0 it becomes -1 and the loop makes it 0 again, which is why it is
    // signed.
    if (IsHostKeyName(found) && deleteKeyTree(userKey, found) == 0) --i;  // the next one moved up
  }
}

void DeleteLegacyKeys() {
  {
    OpenKey software;
    if (lx::RegOpenKeyExW(lx::HKEY_CURRENT_USER, u"Software", 0, lx::KEY_ALL_ACCESS, &software.h) == 0) {
      // Whole key names, not prefixes: "Quillmark Extra" below the legacy root stays.
      for (const std::u16string& key :
           {std::u16string(u"Oskwell\\Quillmark"), std::u16string(u"Oskwell\\Quillmark Desktop Group"),
            std::u16string(u"Oskwell\\Quillmark Desktop View"), below(u"Oskwell", kPageViewerKey),
            below(u"Oskwell", kLinkBarKey), below(u"Oskwell", kSimpleSearchKey),
            below(u"Oskwell\\PersistentData", kEasyLinksKey)})
        deleteKeyTree(software.h, key);
    }
  }

  // Opening the machine's tree for writing needs administrator rights.
  OpenKey machine;
  if (lx::RegOpenKeyExW(lx::HKEY_LOCAL_MACHINE, u"Software", 0, lx::KEY_ALL_ACCESS, &machine.h) != 0) return;
  // Only the host's own keys: the rest of the legacy tree is other programs'.
  deleteKeyTree(machine.h, u"Oskwell\\Quillmark");
  deleteKeyTree(machine.h, below(u"Oskwell\\PersistentData", kEasyLinksKey));

  std::u16string folder;
  if (!readTextAt(lx::HKEY_LOCAL_MACHINE, u"Software\\Halvorn\\Quillmark\\Directories", lx::KEY_ALL_ACCESS,
                  u"VexProgram", &folder))
    return;
  if (!folder.empty() && folder.back() == u'/') folder.pop_back();
  writeTextsAt(machine.h, u"Oskwell\\Quillmark\\Directories", {{u"VexProgram", folder}, {u"VexUtilities", folder}});
  std::u16string program = folder + u"/" + kHostProgramFile;
  for (const char16_t* version : {u"Oskwell\\Quillmark\\6.5", u"Oskwell\\Quillmark\\8.0"})
    writeTextsAt(machine.h, version, {{u"", program}});
}

void ResetUserKeysOnVersionChange() {
  std::u16string machineVersion;
  if (!readTextAt(lx::HKEY_LOCAL_MACHINE, u"Software\\Halvorn\\Quillmark\\Version", lx::KEY_READ, u"Version",
                  &machineVersion))
    return;
  // A user who never ran the host has nothing to reset.
  OpenKey user;
  if (lx::RegOpenKeyExW(lx::HKEY_CURRENT_USER, u"Software\\Halvorn", 0, lx::KEY_ALL_ACCESS, &user.h) != 0) return;
  std::u16string userVersion;
  if (readTextAt(user.h, u"Quillmark\\Version", lx::KEY_ALL_ACCESS, u"Version", &userVersion) &&
      userVersion == machineVersion)
    return;
  // The order matters: this call deletes the user's Quillmark key with the Version key below it,
  // so the version can be written only afterwards. If the reset is cut short, no matching version
  // is on record and the next call starts it again.
  DeleteStaleUserKeys(user.h);
  DeleteLegacyKeys();
  writeTextsAt(user.h, u"Quillmark\\Version", {{u"Version", machineVersion}});
}
