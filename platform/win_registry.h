// Registry calls in the shape the host's code uses them (open a key, query,
// set, enumerate, delete, close), over the file-backed store of
// registry_store.h. Key handles are numbers of our own, checked against the set
// of live handles; a handle names its key by path, so a key deleted under an
// open handle answers kRegKeyDeleted until it is made again.
//
// Rights: a handle holds the access mask it was opened with and a call needs
// its right (query and enumerating values KEY_QUERY_VALUE, set and delete
// value KEY_SET_VALUE, making a subkey KEY_CREATE_SUB_KEY, enumerating subkeys
// KEY_ENUMERATE_SUB_KEYS). Opening a key of HKEY_LOCAL_MACHINE with any write
// right is refused unless registryMachineWritable(). A test may deny keys of
// its choice through setRegistryAccessHook.
//
// The W calls take UTF-16 names and keep string data as stored; the A calls
// take UTF-8 names and convert REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data
// between UTF-8 and the stored UTF-16 both ways.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/registry_store.h"

namespace lx {

struct RegKeyObject;
using HKEY = RegKeyObject*;
using REGSAM = uint32_t;

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM kRegDelete = 0x00010000;  // DELETE
constexpr REGSAM kRegReadControl = 0x00020000;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr uint32_t REG_NONE = kRegNone;
constexpr uint32_t REG_SZ = kRegSz;
constexpr uint32_t REG_EXPAND_SZ = kRegExpandSz;
constexpr uint32_t REG_BINARY = kRegBinary;
constexpr uint32_t REG_DWORD = kRegDword;
constexpr uint32_t REG_MULTI_SZ = kRegMultiSz;

constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;
constexpr uint32_t REG_CREATED_NEW_KEY = 1;
constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// True when the rights of a mask include one that changes something.
bool registryAccessWrites(REGSAM access);

// Asked before a key is opened, made or deleted; answering true refuses that
// with kRegAccessDenied. Tests install one; an empty hook removes it.
using RegistryAccessHook = std::function<bool(RegistryRoot root, const std::string& keyPath, REGSAM access)>;
void setRegistryAccessHook(RegistryAccessHook hook);

int32_t RegOpenKeyExW(HKEY key, const char16_t* subKey, uint32_t options, REGSAM access, HKEY* result);
int32_t RegOpenKeyExA(HKEY key, const char* subKey, uint32_t options, REGSAM access, HKEY* result);

// Makes every missing key of the path. disposition may be null.
int32_t RegCreateKeyExW(HKEY key, const char16_t* subKey, uint32_t reserved, char16_t* keyClass, uint32_t options,
                        REGSAM access, void* security, HKEY* result, uint32_t* disposition);
int32_t RegCreateKeyExA(HKEY key, const char* subKey, uint32_t reserved, char* keyClass, uint32_t options,
                        REGSAM access, void* security, HKEY* result, uint32_t* disposition);
// RegCreateKeyExA with KEY_ALL_ACCESS.
int32_t RegCreateKeyA(HKEY key, const char* subKey, HKEY* result);

// Predefined roots are not closed; a handle that is not live gives
// kRegInvalidHandle.
int32_t RegCloseKey(HKEY key);

// With data null, *size gets the size the data needs. With a buffer too
// small, *size gets that size and the answer is kRegMoreData. A null or
// empty name is the unnamed value.
int32_t RegQueryValueExW(HKEY key, const char16_t* name, uint32_t* reserved, uint32_t* type, uint8_t* data,
                         uint32_t* size);
int32_t RegQueryValueExA(HKEY key, const char* name, uint32_t* reserved, uint32_t* type, uint8_t* data, uint32_t* size);

int32_t RegSetValueExW(HKEY key, const char16_t* name, uint32_t reserved, uint32_t type, const uint8_t* data,
                       uint32_t size);
int32_t RegSetValueExA(HKEY key, const char* name, uint32_t reserved, uint32_t type, const uint8_t* data,
                       uint32_t size);

// Deletes a key that has no subkeys (kRegAccessDenied while it has some).
int32_t RegDeleteKeyW(HKEY key, const char16_t* subKey);
int32_t RegDeleteKeyA(HKEY key, const char* subKey);
// Deletes a key with every key below it; nothing when one of them is denied.
int32_t RegDeleteTreeA(HKEY key, const char* subKey);
int32_t RegDeleteValueW(HKEY key, const char16_t* name);
int32_t RegDeleteValueA(HKEY key, const char* name);

// The index-th subkey's name. *nameSize holds the buffer's size in units on
// entry and the name's length without its null on success; a name that does
// not fit answers kRegMoreData. Past the last: kRegNoMoreItems. keyClass,
// classSize and lastWrite may be null (no class is kept).
int32_t RegEnumKeyExW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameSize, uint32_t* reserved,
                      char16_t* keyClass, uint32_t* classSize, void* lastWrite);
int32_t RegEnumKeyExA(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* reserved, char* keyClass,
                      uint32_t* classSize, void* lastWrite);

// The index-th value: name as in RegEnumKeyExW, then type and data as in
// RegQueryValueExW (each may be null).
int32_t RegEnumValueW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameSize, uint32_t* reserved, uint32_t* type,
                      uint8_t* data, uint32_t* size);
int32_t RegEnumValueA(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* reserved, uint32_t* type,
                      uint8_t* data, uint32_t* size);

// Counts and longest lengths (names in UTF-16 units without the null, data
// in bytes); any output may be null.
int32_t RegQueryInfoKeyW(HKEY key, uint32_t* subKeys, uint32_t* maxSubKeyLength, uint32_t* values,
                         uint32_t* maxValueNameLength, uint32_t* maxValueLength);

// Every change is on disk when its call returns: only checks the handle.
int32_t RegFlushKey(HKEY key);

// An open key, closed at the end of its scope.
struct OpenKey {
  HKEY h = nullptr;
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (h) RegCloseKey(h);
  }
};

// A text value whole, however long, without its null (its size first, then
// a buffer one unit larger); false when it is missing or cannot be read.
bool readRegText(HKEY key, const char16_t* name, std::u16string* text);
// Writes text as REG_SZ with its null; the call's code.
int32_t writeRegText(HKEY key, const char16_t* name, const std::u16string& text);

}  // namespace lx
