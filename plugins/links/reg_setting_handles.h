// Registry settings reached through flat handles, for the link modules'
// plain-function callbacks. A creator builds one registry object and answers
// a block whose first entry is the object and whose other entries are its
// operations, each taking the handle first; the last, destroy, takes the
// address of the caller's handle variable and leaves it null. Root kinds are
// those of RegRoot. Registry failures are reported the registry classes' way
// and getters answer their defaults. A handle is used on the thread that made
// it.
#pragma once

#include <cstdint>

#include "reg_key_str.h"
#include "reg_section.h"
#include "reg_value.h"

struct RegSectionHandle {
  RegSection* object;
  int32_t (*Exists)(RegSectionHandle* handle);
  // 1 when the index-th name was put into a buffer of kRegNameUnits units.
  int32_t (*EnumSubKey)(RegSectionHandle* handle, uint32_t index, char16_t* name);
  int32_t (*EnumValue)(RegSectionHandle* handle, uint32_t index, char16_t* name);
  // 1 when the key is gone.
  int32_t (*DeleteTree)(RegSectionHandle* handle);
  void (*CopyTreeFrom)(RegSectionHandle* handle, RegSectionHandle* source);
  void (*Flush)(RegSectionHandle* handle);
  void (*Create)(RegSectionHandle* handle);
  void (*destroy)(RegSectionHandle** handle);
};

// The two kinds of DWORD value: numbers and switches.
template <class Object>
struct NumberSettingHandle {
  Object* object;
  int32_t (*Exists)(NumberSettingHandle* handle);
  void (*Set)(NumberSettingHandle* handle, int32_t value);
  int32_t (*Get)(NumberSettingHandle* handle);
  void (*destroy)(NumberSettingHandle** handle);
};
using DwordSettingHandle = NumberSettingHandle<RegKeyDWORD>;
using BoolSettingHandle = NumberSettingHandle<RegKeyBOOL>;

struct StringSettingHandle {
  RegKeySTR* object;
  int32_t (*Exists)(StringSettingHandle* handle);
  void (*Set)(StringSettingHandle* handle, const char16_t* text);
  // Owned by the object until the next Get or destroy.
  const char16_t* (*Get)(StringSettingHandle* handle);
  void (*destroy)(StringSettingHandle** handle);
};

struct BinarySettingHandle {
  RegKeyBIN* object;
  int32_t (*Exists)(BinarySettingHandle* handle);
  void (*Set)(BinarySettingHandle* handle, const void* bytes, uint32_t length);
  // The bytes and their length together; {null, 0} when missing.
  RegKeyBIN::Bytes (*Get)(BinarySettingHandle* handle);
  void (*destroy)(BinarySettingHandle** handle);
};

struct RawSettingHandle {
  RegValue* object;
  int32_t (*Exists)(RawSettingHandle* handle);
  void (*SetData)(RawSettingHandle* handle, const void* bytes, uint32_t length);
  const uint8_t* (*GetData)(RawSettingHandle* handle, uint32_t* length);
  void (*Delete)(RawSettingHandle* handle);
  uint32_t (*GetType)(RawSettingHandle* handle);
  void (*destroy)(RawSettingHandle** handle);
};

static_assert(sizeof(RegSectionHandle) == 9 * sizeof(void*));
static_assert(sizeof(DwordSettingHandle) == 5 * sizeof(void*));
static_assert(sizeof(RawSettingHandle) == 7 * sizeof(void*));

// Null when the block or the object cannot be had. Null texts count as empty.
RegSectionHandle* CreateRegSectionHandle(int32_t rootKind, const char16_t* keyPath);
DwordSettingHandle* CreateDwordSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                       int32_t def);
BoolSettingHandle* CreateBoolSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName, int32_t def);
StringSettingHandle* CreateStringSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                         const char16_t* def);
BinarySettingHandle* CreateBinarySetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName);
// expectedType 0 takes any type.
RawSettingHandle* CreateRawSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                   uint32_t expectedType);
