/*
 * Builds each handle by filling a local block with function pointers and passing it to makeHandle,
 * which copies it to the heap and adds the object. The operations are lambdas without captures,
 * since just those turn into plain function pointers, and they reach their object through the
 * handle given first. A block owns its object, and destroyHandle deletes both.
 */
#include "reg_setting_handles.h"

#include <memory>
#include <new>

#include "win_exception.h"

namespace {

std::u16string text(const char16_t* t) { return t ? std::u16string(t) : std::u16string(); }

// A block with its object, or null when either cannot be had.
template <class Handle, class Object, class... Args>
Handle* makeHandle(Handle filled, Args&&... args) {
  // A failed allocation gives null here instead of throwing. Until release the unique_ptr owns the
  // block, so it is freed when the object cannot be built.
  std::unique_ptr<Handle> block(new (std::nothrow) Handle(filled));
  if (!block) return nullptr;
  // Just bad_alloc becomes a null answer; another exception from the constructor goes on to the
  // caller.
  try {
    block->object = new Object(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return block.release();
}

template <class Handle>
void destroyHandle(Handle** handle) {
  if (!handle || !*handle) return;
  // The object goes first, because its address is stored in the block.
  delete (*handle)->object;
  delete *handle;
  *handle = nullptr;
}

// The typed values share Exists, Set, Get and destroy.
template <class Handle>
Handle typedValueHandle() {
  // Set stays null here, since its parameters differ with the kind of value; a creator that starts
  // from this block must fill it in before makeHandle.
  Handle h{};
  h.Exists = [](Handle* self) { return self->object->Exists(); };
  h.Get = [](Handle* self) { return self->object->Get(); };
  h.destroy = &destroyHandle<Handle>;
  return h;
}

template <class Object>
NumberSettingHandle<Object>* numberSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                           int32_t def) {
  using Handle = NumberSettingHandle<Object>;
  Handle h = typedValueHandle<Handle>();
  h.Set = [](Handle* self, int32_t value) { self->object->Set(value); };
  return makeHandle<Handle, Object>(h, RegRoot(rootKind), text(keyPath), text(valueName), def);
}

}  // namespace

RegSectionHandle* CreateRegSectionHandle(int32_t rootKind, const char16_t* keyPath) {
  RegSectionHandle h{};
  h.Exists = [](RegSectionHandle* self) { return self->object->Exists(); };
  h.EnumSubKey = [](RegSectionHandle* self, uint32_t index, char16_t* name) {
    return self->object->EnumSubKey(index, name);
  };
  h.EnumValue = [](RegSectionHandle* self, uint32_t index, char16_t* name) {
    return self->object->EnumValue(index, name);
  };
  // The lambda has to return exactly int32_t to fit the pointer, hence 1 and 0 and not
  // DeleteTree's own answer.
  h.DeleteTree = [](RegSectionHandle* self) { return self->object->DeleteTree() ? 1 : 0; };
  h.CopyTreeFrom = [](RegSectionHandle* self, RegSectionHandle* source) {
    if (!source) return;
    // A WinException ends here in its report, so it does not pass through the function pointer
    // into the caller.
    try {
      self->object->CopyTreeFrom(*source->object);
    } catch (const WinException& e) {
      e.Report();
    }
  };
  h.Flush = [](RegSectionHandle* self) { self->object->Flush(); };
  h.Create = [](RegSectionHandle* self) { self->object->Create(); };
  h.destroy = &destroyHandle<RegSectionHandle>;
  return makeHandle<RegSectionHandle, RegSection>(h, RegRoot(rootKind), text(keyPath));
}

DwordSettingHandle* CreateDwordSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                       int32_t def) {
  return numberSetting<RegKeyDWORD>(rootKind, keyPath, valueName, def);
}

BoolSettingHandle* CreateBoolSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                     int32_t def) {
  return numberSetting<RegKeyBOOL>(rootKind, keyPath, valueName, def);
}

StringSettingHandle* CreateStringSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                         const char16_t* def) {
  StringSettingHandle h = typedValueHandle<StringSettingHandle>();
  // A null value is set as an empty text; it does not remove the stored one.
  h.Set = [](StringSettingHandle* self, const char16_t* value) { self->object->Set(text(value)); };
  return makeHandle<StringSettingHandle, RegKeySTR>(h, RegRoot(rootKind), text(keyPath), text(valueName), text(def));
}

BinarySettingHandle* CreateBinarySetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName) {
  BinarySettingHandle h = typedValueHandle<BinarySettingHandle>();
  h.Set = [](BinarySettingHandle* self, const void* bytes, uint32_t length) { self->object->Set(bytes, length); };
  return makeHandle<BinarySettingHandle, RegKeyBIN>(h, RegRoot(rootKind), text(keyPath), text(valueName));
}

RawSettingHandle* CreateRawSetting(int32_t rootKind, const char16_t* keyPath, const char16_t* valueName,
                                   uint32_t expectedType) {
  // Filled entry by entry, because SetData, GetData and Delete have no counterpart in
  // typedValueHandle.
  RawSettingHandle h{};
  h.Exists = [](RawSettingHandle* self) { return self->object->Exists(); };
  h.SetData = [](RawSettingHandle* self, const void* bytes, uint32_t length) { self->object->SetData(bytes, length); };
  h.GetData = [](RawSettingHandle* self, uint32_t* length) {
    // A local takes the length, so a caller that does not need it may pass null.
    uint32_t size = 0;
    const uint8_t* data = self->object->GetData(&size);
    if (length) *length = size;
    return data;
  };
  h.Delete = [](RawSettingHandle* self) { self->object->Delete(); };
  h.GetType = [](RawSettingHandle* self) { return self->object->GetType(); };
  h.destroy = &destroyHandle<RawSettingHandle>;
  return makeHandle<RawSettingHandle, RegValue>(h, RegRoot(rootKind), text(keyPath), text(valueName), expectedType);
}
