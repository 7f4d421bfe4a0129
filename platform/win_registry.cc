/*
 * Serves the Reg* calls from trees reached through RegistryStore. The wide and ANSI forms share
 * helpers, which resolve a handle to a root, a path and rights, check the right needed and run a
 * function on the key inside RegistryStore::read or update. Opening and creating also ask the
 * access hook and the machine-wide write setting; deleting asks the hook, while reads and value
 * changes rely on the rights the handle was opened with. The handle table and the hook are shared
 * by all threads under one mutex.
 */
#include "platform/win_registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/unicode_text.h"

namespace lx {

// A handle stands for a path, not for a key in memory: a key deleted and made again under the same
// path is reached by the old handle, and one that is gone answers kRegKeyDeleted.
struct RegKeyObject {
  RegistryRoot root;  // the tree the key lies in
  std::string path;   // from the root, '\' between names, as the caller spelt them
  REGSAM access;      // the rights it was opened with
};

namespace {

// The addresses of these entries are the predefined handles, so their order must match the HKEY_
// constants below. An empty path is the root of the tree.
RegKeyObject gPredefined[3] = {{RegistryRoot::ClassesRoot, "", KEY_ALL_ACCESS},
                               {RegistryRoot::CurrentUser, "", KEY_ALL_ACCESS},
                               {RegistryRoot::LocalMachine, "", KEY_ALL_ACCESS}};

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kRegDelete |
                                0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;

// Open keys by number: a handle is its number with the low bit set, never an
// address, so that a closed handle stays refused after its number is gone and
// no handle can be mistaken for a predefined root.
struct Handles {
  std::mutex mutex;
  std::unordered_map<uintptr_t, RegKeyObject> live;  // guarded by mutex
  uintptr_t next = 1;                                // guarded by mutex
  RegistryAccessHook hook;                           // guarded by mutex
};

Handles& handles() {
  static Handles h;
  return h;
}

bool isPredefined(HKEY key) { return key == &gPredefined[0] || key == &gPredefined[1] || key == &gPredefined[2]; }

// A copy of what a handle says, taken under the lock.
bool resolve(HKEY key, RegKeyObject* out) {
  if (isPredefined(key)) {
    *out = *key;
    return true;
  }
  Handles& h = handles();
  std::lock_guard<std::mutex> guard(h.mutex);
  auto it = h.live.find(reinterpret_cast<uintptr_t>(key));
  if (it == h.live.end()) return false;
  *out = it->second;
  return true;
}

// The hook is copied under the lock and called after the lock is released, since the mutex is not
// recursive and a hook that itself opened or closed a key would deadlock. Without a hook nothing
// is refused.
bool denied(RegistryRoot root, const std::string& path, REGSAM access) {
  Handles& h = handles();
  RegistryAccessHook hook;
  {
    std::lock_guard<std::mutex> guard(h.mutex);
    hook = h.hook;
  }
  return hook && hook(root, path, access);
}

std::string joinPath(const std::string& base, std::string_view sub) {
  if (sub.empty()) return base;
  if (base.empty()) return std::string(sub);
  std::string out = base;
  out += '\\';
  out += sub;
  return out;
}

HKEY newHandle(RegistryRoot root, std::string path, REGSAM access) {
  Handles& h = handles();
  std::lock_guard<std::mutex> guard(h.mutex);
  // Numbers 1, 2, 3 become handles 3, 5, 7. They are odd, while the entries of gPredefined lie at
  // even addresses.
  uintptr_t id = (h.next++ << 1) | 1;
  h.live.emplace(id, RegKeyObject{root, std::move(path), access});
  return reinterpret_cast<HKEY>(id);
}

bool isStringType(uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

// The data as the caller sees it: stored bytes, or for the A calls string
// data in UTF-8.
std::string dataSeen(const RegistryValue& v, bool ansi) {
  // The stored null is converted with the text: "A" with its null is 4 bytes in the store and 2
  // for an A call, and the sizes given out are those of the converted form.
  if (ansi && isStringType(v.type)) return utf16ToUtf8(utf16FromLeBytes(v.data));
  return v.data;
}

// Hands data out the way the query calls do.
int32_t giveData(const std::string& bytes, uint8_t* data, uint32_t* size) {
  if (!size) return data ? kRegInvalidParameter : kRegOk;
  uint32_t need = static_cast<uint32_t>(bytes.size());
  if (!data) {
    *size = need;
    return kRegOk;
  }
  // The needed size goes back with kRegMoreData, so the caller can enlarge the buffer and ask
  // again; data is left untouched.
  if (*size < need) {
    *size = need;
    return kRegMoreData;
  }
  if (need) std::memcpy(data, bytes.data(), need);
  *size = need;
  return kRegOk;
}

// Hands a name out: *size is the room in units with the null.
template <typename Char>
int32_t giveName(const std::basic_string<Char>& text, Char* name, uint32_t* size) {
  if (!name || !size) return kRegInvalidParameter;
  // The test is >= to keep room for the null: "abc" needs a *size of at least 4 and sets it to 3.
  // Unlike in giveData, a name that does not fit leaves *size as it was.
  if (text.size() >= *size) return kRegMoreData;
  std::memcpy(name, text.data(), text.size() * sizeof(Char));
  name[text.size()] = 0;
  *size = static_cast<uint32_t>(text.size());
  return kRegOk;
}

std::string nameOf(const char16_t* name) { return name ? utf16ToUtf8(name) : std::string(); }
std::string nameOf(const char* name) { return name ? std::string(name) : std::string(); }

// What a live handle says, when it holds the right (0: needs none).
int32_t keyWith(HKEY key, REGSAM right, RegKeyObject* k) {
  if (!resolve(key, k)) return kRegInvalidHandle;
  // One asked bit missing from the handle's access refuses the call: KEY_SET_VALUE on a handle
  // opened with KEY_QUERY_VALUE alone is denied.
  return (right & ~k->access) == 0 ? kRegOk : kRegAccessDenied;
}

// Runs fn on the key a handle names, as stored now.
int32_t readKey(HKEY key, REGSAM right, const std::function<int32_t(const RegistryKey&)>& fn) {
  RegKeyObject k;
  if (int32_t r = keyWith(key, right, &k)) return r;
  return RegistryStore::read(k.root, [&](const RegistryKey& tree) {
    const RegistryKey* at = tree.find(k.path);
    return at ? fn(*at) : kRegKeyDeleted;
  });
}

// Changes the key a handle names; the change is kept when fn answers 0.
int32_t changeKey(HKEY key, REGSAM right, const std::function<int32_t(RegistryKey&)>& fn) {
  RegKeyObject k;
  if (int32_t r = keyWith(key, right, &k)) return r;
  return RegistryStore::update(k.root, [&](RegistryKey& tree, bool* changed) {
    RegistryKey* at = tree.find(k.path);
    if (!at) return kRegKeyDeleted;
    int32_t r = fn(*at);
    *changed = r == kRegOk;
    return r;
  });
}

// The path that opening or making sub below parent with access reaches,
// when that is allowed.
int32_t target(HKEY parent, const std::string& sub, REGSAM access, RegKeyObject* base, std::string* path) {
  if (!resolve(parent, base)) return kRegInvalidHandle;
  *path = joinPath(base->path, sub);
  if (denied(base->root, *path, access)) return kRegAccessDenied;
  // In the machine tree a request with any write right fails as a whole while
  // registryMachineWritable() is false; it is not cut down to its reading part.
  if (base->root == RegistryRoot::LocalMachine && registryAccessWrites(access) && !registryMachineWritable())
    return kRegAccessDenied;
  return kRegOk;
}

int32_t openKey(HKEY parent, const std::string& sub, REGSAM access, HKEY* result) {
  if (!result) return kRegInvalidParameter;
  *result = nullptr;
  RegKeyObject base;
  std::string path;
  if (int32_t r = target(parent, sub, access, &base, &path)) return r;
  int32_t r = RegistryStore::read(base.root,
                                  [&](const RegistryKey& tree) { return tree.find(path) ? kRegOk : kRegFileNotFound; });
  if (r != kRegOk) return r;
  *result = newHandle(base.root, std::move(path), access);
  return kRegOk;
}

int32_t createKey(HKEY parent, const std::string& sub, REGSAM access, HKEY* result, uint32_t* disposition) {
  if (!result) return kRegInvalidParameter;
  *result = nullptr;
  RegKeyObject base;
  std::string path;
  if (int32_t r = target(parent, sub, access, &base, &path)) return r;
  bool existed = false;
  // Looking needs no right, so an existing key opens even through a parent opened without
  // KEY_CREATE_SUB_KEY; that right is asked for in the next step, when something must be made.
  int32_t r = readKey(parent, 0, [&](const RegistryKey& at) {
    existed = at.find(sub) != nullptr;
    return kRegOk;
  });
  if (r == kRegOk && !existed) {
    r = changeKey(parent, KEY_CREATE_SUB_KEY, [&](RegistryKey& at) {
      RegistryKey* key = &at;
      for (std::string_view part : splitRegistryPath(sub)) key = &key->addSubkey(part);
      return kRegOk;
    });
  }
  if (r != kRegOk) return r;
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = newHandle(base.root, std::move(path), access);
  return kRegOk;
}

int32_t queryValue(HKEY key, const std::string& name, bool ansi, uint32_t* type, uint8_t* data, uint32_t* size) {
  return readKey(key, KEY_QUERY_VALUE, [&](const RegistryKey& at) {
    const RegistryValue* v = at.value(name);
    if (!v) return kRegFileNotFound;
    // Set before the size is tested, so the caller learns the type even when the answer is
    // kRegMoreData.
    if (type) *type = v->type;
    return giveData(dataSeen(*v, ansi), data, size);
  });
}

int32_t setValue(HKEY key, const std::string& name, bool ansi, uint32_t type, const uint8_t* data, uint32_t size) {
  if (!data && size) return kRegInvalidParameter;
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  // Texts from A calls are stored as UTF-16 like those from W calls, so either form can read what
  // the other wrote; "A" with its null comes in as 2 bytes and is stored as 4.
  if (ansi && isStringType(type)) bytes = utf16ToLeBytes(utf8ToUtf16(bytes));
  return changeKey(key, KEY_SET_VALUE, [&](RegistryKey& at) {
    at.setValue(name, type, std::move(bytes));
    return kRegOk;
  });
}

// True when a key below key (at path) may not be deleted.
bool deniedBelow(RegistryRoot root, const std::string& path, const RegistryKey& key) {
  for (const auto& sub : key.subkeys()) {
    const std::string below = joinPath(path, sub->name());
    if (denied(root, below, kRegDelete) || deniedBelow(root, below, *sub)) return true;
  }
  return false;
}

// Deletes a key without subkeys, or with tree the key and all below it.
int32_t deleteKey(HKEY parent, const std::string& sub, bool tree = false) {
  std::vector<std::string_view> parts = splitRegistryPath(sub);
  // An empty path would mean the handle's own key, which cannot be removed from here because
  // removal goes through the key above.
  if (parts.empty()) return kRegInvalidParameter;
  RegKeyObject base;
  if (!resolve(parent, &base)) return kRegInvalidHandle;
  const std::string path = joinPath(base.path, sub);
  if (denied(base.root, path, kRegDelete)) return kRegAccessDenied;
  // The parent's rights do not matter to a delete.
  return changeKey(parent, 0, [&](RegistryKey& at) {
    RegistryKey* above = &at;
    // Stops one name short: for "A\B\C" above ends at B and the victim is C.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      above = above->subkey(parts[i]);
      if (!above) return kRegFileNotFound;
    }
    RegistryKey* victim = above->subkey(parts.back());
    if (!victim) return kRegFileNotFound;
    if (!tree && !victim->subkeys().empty()) return kRegAccessDenied;
    // The whole tree is asked about before anything is removed, so a refusal deep down leaves all
    // of it in place.
    if (tree && deniedBelow(base.root, path, *victim)) return kRegAccessDenied;
    above->removeSubkey(parts.back());
    return kRegOk;
  });
}

int32_t deleteValue(HKEY key, const std::string& name) {
  return changeKey(key, KEY_SET_VALUE,
                   [&](RegistryKey& at) { return at.removeValue(name) ? kRegOk : kRegFileNotFound; });
}

// Calls give(name) with the index-th subkey's name.
int32_t enumKey(HKEY key, uint32_t index, const std::function<int32_t(const std::string&)>& give) {
  // The index counts in the list as it stands at this call, so adding or removing keys between two
  // calls can shift what an index means.
  return readKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const RegistryKey& at) {
    return index < at.subkeys().size() ? give(at.subkeys()[index]->name()) : kRegNoMoreItems;
  });
}

int32_t enumValue(HKEY key, uint32_t index, const std::function<int32_t(const RegistryValue&)>& give) {
  return readKey(key, KEY_QUERY_VALUE, [&](const RegistryKey& at) {
    return index < at.values().size() ? give(at.values()[index]) : kRegNoMoreItems;
  });
}

}  // namespace

HKEY const HKEY_CLASSES_ROOT = &gPredefined[0];
HKEY const HKEY_CURRENT_USER = &gPredefined[1];
HKEY const HKEY_LOCAL_MACHINE = &gPredefined[2];

bool registryAccessWrites(REGSAM access) { return (access & kWriteRights) != 0; }

// Handles already open keep the rights they have; the new hook is asked at later opens, creates
// and deletes. An empty function lifts the check.
void setRegistryAccessHook(RegistryAccessHook hook) {
  Handles& h = handles();
  std::lock_guard<std::mutex> guard(h.mutex);
  h.hook = std::move(hook);
}

int32_t RegOpenKeyExW(HKEY key, const char16_t* subKey, uint32_t, REGSAM access, HKEY* result) {
  return openKey(key, nameOf(subKey), access, result);
}

int32_t RegOpenKeyExA(HKEY key, const char* subKey, uint32_t, REGSAM access, HKEY* result) {
  return openKey(key, nameOf(subKey), access, result);
}

int32_t RegCreateKeyExW(HKEY key, const char16_t* subKey, uint32_t, char16_t*, uint32_t, REGSAM access, void*,
                        HKEY* result, uint32_t* disposition) {
  return createKey(key, nameOf(subKey), access, result, disposition);
}

int32_t RegCreateKeyExA(HKEY key, const char* subKey, uint32_t, char*, uint32_t, REGSAM access, void*, HKEY* result,
                        uint32_t* disposition) {
  return createKey(key, nameOf(subKey), access, result, disposition);
}

// Asks for KEY_ALL_ACCESS, which holds write rights, so in a machine tree that is not writable it
// fails even for a key that exists.
int32_t RegCreateKeyA(HKEY key, const char* subKey, HKEY* result) {
  return createKey(key, nameOf(subKey), KEY_ALL_ACCESS, result, nullptr);
}

int32_t RegCloseKey(HKEY key) {
  if (isPredefined(key)) return kRegOk;
  Handles& h = handles();
  std::lock_guard<std::mutex> guard(h.mutex);
  // Handle numbers are not given out again, so a second close finds nothing and answers
  // kRegInvalidHandle instead of closing another caller's key.
  return h.live.erase(reinterpret_cast<uintptr_t>(key)) ? kRegOk : kRegInvalidHandle;
}

int32_t RegQueryValueExW(HKEY key, const char16_t* name, uint32_t*, uint32_t* type, uint8_t* data, uint32_t* size) {
  return queryValue(key, nameOf(name), false, type, data, size);
}

int32_t RegQueryValueExA(HKEY key, const char* name, uint32_t*, uint32_t* type, uint8_t* data, uint32_t* size) {
  return queryValue(key, nameOf(name), true, type, data, size);
}

int32_t RegSetValueExW(HKEY key, const char16_t* name, uint32_t, uint32_t type, const uint8_t* data, uint32_t size) {
  return setValue(key, nameOf(name), false, type, data, size);
}

int32_t RegSetValueExA(HKEY key, const char* name, uint32_t, uint32_t type, const uint8_t* data, uint32_t size) {
  return setValue(key, nameOf(name), true, type, data, size);
}

int32_t RegDeleteKeyW(HKEY key, const char16_t* subKey) { return deleteKey(key, nameOf(subKey)); }
int32_t RegDeleteKeyA(HKEY key, const char* subKey) { return deleteKey(key, nameOf(subKey)); }
int32_t RegDeleteTreeA(HKEY key, const char* subKey) { return deleteKey(key, nameOf(subKey), true); }
int32_t RegDeleteValueW(HKEY key, const char16_t* name) { return deleteValue(key, nameOf(name)); }
int32_t RegDeleteValueA(HKEY key, const char* name) { return deleteValue(key, nameOf(name)); }

int32_t RegEnumKeyExW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameSize, uint32_t*, char16_t* keyClass,
                      uint32_t* classSize, void*) {
  return enumKey(key, index, [&](const std::string& found) {
    int32_t r = giveName(utf8ToUtf16(found), name, nameSize);
    // No class is kept with a key, so it comes back as an empty text of length 0, and only when
    // the name was given out.
    if (r == kRegOk && keyClass && classSize && *classSize) keyClass[0] = 0;
    if (r == kRegOk && classSize) *classSize = 0;
    return r;
  });
}

int32_t RegEnumKeyExA(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t*, char* keyClass,
                      uint32_t* classSize, void*) {
  return enumKey(key, index, [&](const std::string& found) {
    // Sizes count UTF-8 bytes here and UTF-16 units in the W form: a name of one U+00E9 needs 3
    // with the null here, 2 there.
    int32_t r = giveName(found, name, nameSize);
    if (r == kRegOk && keyClass && classSize && *classSize) keyClass[0] = 0;
    if (r == kRegOk && classSize) *classSize = 0;
    return r;
  });
}

int32_t RegEnumValueW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameSize, uint32_t*, uint32_t* type,
                      uint8_t* data, uint32_t* size) {
  return enumValue(key, index, [&](const RegistryValue& v) {
    // When the name does not fit, type and data stay untouched. When the name fits and the data
    // does not, *nameSize already holds the length without the null, so the caller must set it
    // back to the room before trying again.
    int32_t r = giveName(utf8ToUtf16(v.name), name, nameSize);
    if (r != kRegOk) return r;
    if (type) *type = v.type;
    return giveData(v.data, data, size);
  });
}

int32_t RegEnumValueA(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t*, uint32_t* type,
                      uint8_t* data, uint32_t* size) {
  return enumValue(key, index, [&](const RegistryValue& v) {
    int32_t r = giveName(v.name, name, nameSize);
    if (r != kRegOk) return r;
    if (type) *type = v.type;
    return giveData(dataSeen(v, true), data, size);
  });
}

int32_t RegQueryInfoKeyW(HKEY key, uint32_t* subKeys, uint32_t* maxSubKeyLength, uint32_t* values,
                         uint32_t* maxValueNameLength, uint32_t* maxValueLength) {
  return readKey(key, KEY_QUERY_VALUE, [&](const RegistryKey& at) {
    // Name lengths are in UTF-16 units without the null, so a buffer for RegEnumValueW needs one
    // more; data lengths are the stored bytes, null included where one was stored.
    uint32_t longestKey = 0, longestName = 0, longestData = 0;
    for (const auto& sub : at.subkeys())
      longestKey = std::max(longestKey, static_cast<uint32_t>(utf8ToUtf16(sub->name()).size()));
    for (const RegistryValue& v : at.values()) {
      longestName = std::max(longestName, static_cast<uint32_t>(utf8ToUtf16(v.name).size()));
      longestData = std::max(longestData, static_cast<uint32_t>(v.data.size()));
    }
    if (subKeys) *subKeys = static_cast<uint32_t>(at.subkeys().size());
    if (maxSubKeyLength) *maxSubKeyLength = longestKey;
    if (values) *values = static_cast<uint32_t>(at.values().size());
    if (maxValueNameLength) *maxValueNameLength = longestName;
    if (maxValueLength) *maxValueLength = longestData;
    return kRegOk;
  });
}

int32_t RegFlushKey(HKEY key) {
  RegKeyObject k;
  // Nothing is written here; the call just tells whether the handle is live.
  return resolve(key, &k) ? kRegOk : kRegInvalidHandle;
}

bool readRegText(HKEY key, const char16_t* name, std::u16string* text) {
  uint32_t size = 0, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != kRegOk) return false;
  // One zeroed unit more than the data ends the text even when it was stored without a null: 6
  // bytes give 4 units and a room of 8.
  std::vector<char16_t> buffer(size / 2 + 1, u'\0');
  uint32_t room = static_cast<uint32_t>(buffer.size() * 2);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<uint8_t*>(buffer.data()), &room) != kRegOk)
    return false;
  text->assign(buffer.data());
  return true;
}

int32_t writeRegText(HKEY key, const char16_t* name, const std::u16string& text) {
  // The two extra bytes store the null: "ab" is written as 6 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                        static_cast<uint32_t>(text.size() * 2 + 2));
}

}  // namespace lx
