// The common ground of the engine's automation classes: each is a dispatch
// object that holds one lock on the library from its creation to its
// destruction (so the library is not unloaded under it), with helpers that
// make the table rows of plain fields. Text is kept as 8-bit text in the
// code page and exchanged as BSTR; switches are kept as 32-bit flags (any
// non-zero value is on) and exchanged as VARIANT_BOOL.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dispatch_object.h"

namespace lx {

// The class, interface and library identifiers of the automation server,
// fixed for the build.
extern const GUID kLibidLexcore;
extern const GUID kClsidServer, kIidServer;
extern const GUID kClsidSearchJob, kIidSearchJob;
extern const GUID kClsidOptions, kIidOptions;
extern const GUID kClsidFileConverter, kIidFileConverter;
extern const GUID kClsidIndexJob, kIidIndexJob;
extern const GUID kClsidWordListBuilder, kIidWordListBuilder;
extern const GUID kClsidSearchResults, kIidSearchResults;
extern const GUID kClsidJobErrorInfo, kIidJobErrorInfo;
extern const GUID kClsidSearchReportJob, kIidSearchReportJob;

// Locks taken on the library by living automation objects and by clients
// of the class factory (LockServer).
void lockAutomationLibrary();
void unlockAutomationLibrary();
long automationLibraryLocks();

class AutomationObject : public DispatchObject {
 protected:
  AutomationObject(const DispatchTable& table, const IID& iid);
  ~AutomationObject() override;
};

// Appends what of bytes[0..n) fits when text is kept to at most maxSize
// bytes (below 1: no limit); at the limit full is set. Nothing is taken
// once full. Answers the number of bytes taken.
int32_t appendBounded(std::string& text, bool& full, int32_t maxSize, const char* bytes, int32_t n);

// Table rows of plain fields of class T (a DispatchObject).
namespace automation {

template <class T>
DispatchMember storedText(const char* name, DISPID id, std::string T::*field) {
  return {name, id, MemberKind::kStored, VT_BSTR, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfText((static_cast<T&>(self).*field).c_str());
            return S_OK;
          },
          [field](DispatchObject& self, const VARIANT& v) {
            static_cast<T&>(self).*field = textFromBstr(v.bstrVal);
            return S_OK;
          }};
}

template <class T>
DispatchMember storedSwitch(const char* name, DISPID id, int32_t T::*field) {
  return {name, id, MemberKind::kStored, VT_BOOL, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfBool(static_cast<T&>(self).*field != 0);
            return S_OK;
          },
          [field](DispatchObject& self, const VARIANT& v) {
            static_cast<T&>(self).*field = v.boolVal != 0 ? 1 : 0;
            return S_OK;
          }};
}

template <class T>
DispatchMember storedLong(const char* name, DISPID id, int32_t T::*field) {
  return {name, id, MemberKind::kStored, VT_I4, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfI4(static_cast<T&>(self).*field);
            return S_OK;
          },
          [field](DispatchObject& self, const VARIANT& v) {
            static_cast<T&>(self).*field = v.lVal;
            return S_OK;
          }};
}

template <class T>
DispatchMember storedShort(const char* name, DISPID id, int16_t T::*field) {
  return {name, id, MemberKind::kStored, VT_I2, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfI2(static_cast<T&>(self).*field);
            return S_OK;
          },
          [field](DispatchObject& self, const VARIANT& v) {
            static_cast<T&>(self).*field = v.iVal;
            return S_OK;
          }};
}

template <class T>
DispatchMember readOnlyLong(const char* name, DISPID id, int32_t T::*field) {
  return {name, id, MemberKind::kReadOnly, VT_I4, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfI4(static_cast<T&>(self).*field);
            return S_OK;
          },
          nullptr};
}

template <class T>
DispatchMember readOnlyShort(const char* name, DISPID id, int16_t T::*field) {
  return {name, id, MemberKind::kReadOnly, VT_I2, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfI2(static_cast<T&>(self).*field);
            return S_OK;
          },
          nullptr};
}

template <class T>
DispatchMember readOnlyText(const char* name, DISPID id, std::string T::*field) {
  return {name, id, MemberKind::kReadOnly, VT_BSTR, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfText((static_cast<T&>(self).*field).c_str());
            return S_OK;
          },
          nullptr};
}

}  // namespace automation
}  // namespace lx
