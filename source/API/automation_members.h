// Table rows of the job objects beyond the plain fields of
// automation_object.h: client objects and methods without arguments.
#pragma once

#include "API/automation_object.h"

namespace lx {
namespace automation {

// A read-write property holding a client object (a counted reference).
template <class T>
DispatchMember storedObject(const char* name, DISPID id, IDispatch* T::*field) {
  return {name, id, MemberKind::kStored, VT_DISPATCH, {},
          [field](DispatchObject& self, VARIANT*, VARIANT* out) {
            *out = variantOfDispatch(static_cast<T&>(self).*field);
            return S_OK;
          },
          [field](DispatchObject& self, const VARIANT& v) {
            IDispatch*& held = static_cast<T&>(self).*field;
            if (v.pdispVal) v.pdispVal->AddRef();
            if (held) held->Release();
            held = v.pdispVal;
            return S_OK;
          }};
}

// A member that answers a new object made by make (the VARIANT takes its
// reference); null is answered as an empty object, or as E_OUTOFMEMORY
// when nullIsFailure.
template <class T>
DispatchMember newObject(const char* name, DISPID id, MemberKind kind, IDispatch* (*make)(T&),
                         bool nullIsFailure) {
  return {name, id, kind, VT_DISPATCH, {},
          [make, nullIsFailure](DispatchObject& self, VARIANT*, VARIANT* out) {
            IDispatch* object = make(static_cast<T&>(self));
            *out = variantOfDispatch(object);
            if (object) object->Release();
            return object || !nullIsFailure ? S_OK : E_OUTOFMEMORY;
          },
          nullptr};
}

// A method without arguments or result.
template <class T>
DispatchMember action(const char* name, DISPID id, void (*run)(T&)) {
  return {name, id, MemberKind::kMethod, VT_EMPTY, {},
          [run](DispatchObject& self, VARIANT*, VARIANT*) {
            run(static_cast<T&>(self));
            return S_OK;
          },
          nullptr};
}

}  // namespace automation
}  // namespace lx
