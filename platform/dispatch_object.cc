/*
 * Answers IDispatch calls from a table of members. A caller turns a name into a DISPID with
 * GetIDsOfNames, then passes it to Invoke, which finds the member, checks the kind of call and the
 * argument count, coerces the values and runs the member's get or put. The object keeps only a
 * reference to the table, so the table has to outlive it. Its lifetime is governed by the
 * reference count.
 */
#include "platform/dispatch_object.h"

#include <cstring>
#include <string>

#include "platform/char_maps.h"

namespace lx {

namespace {

// The name upper-cased in the code page, for matching in any case.
std::string foldedName(const char16_t* name) {
  size_t n = 0;
  while (name[n]) ++n;
  std::string text(n, '\0');
  // The buffer has one byte per UTF-16 unit, enough for a single-byte code page; resize then trims
  // it to the length written.
  text.resize(utf16ToWindows1252(name, n, text.data()));
  charUpperBuff(text.data(), text.size());
  return text;
}

std::string foldedName(const char* name) {
  std::string text(name);
  charUpperBuff(text.data(), text.size());
  return text;
}

void fillException(EXCEPINFO* exception, HRESULT code, const char* description) {
  if (!exception) return;
  // The caller's structure may hold anything, so it is zeroed before the two fields are set. The
  // description string becomes the caller's to free.
  std::memset(static_cast<void*>(exception), 0, sizeof *exception);
  exception->bstrDescription = bstrFromText(description);
  exception->scode = code;
}

}  // namespace

DispatchObject::DispatchObject(const DispatchTable& table, const IID& iid) : table_(table), iid_(iid) {}

HRESULT DispatchObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == iid_) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t DispatchObject::AddRef() { return ++refs_; }

uint32_t DispatchObject::Release() {
  // The result of the atomic decrement is kept because refs_ must not be read again: once the
  // count is lowered, another thread may delete the object.
  const uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(uint32_t, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

const DispatchMember* DispatchObject::findMember(const char* name) const {
  const std::string wanted = foldedName(name);
  for (const DispatchMember& m : table_)
    if (foldedName(m.name) == wanted) return &m;
  return nullptr;
}

const DispatchMember* DispatchObject::findMember(DISPID id) const {
  for (const DispatchMember& m : table_)
    if (m.id == id) return &m;
  return nullptr;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID iid, char16_t** names, uint32_t count, LCID, DISPID* ids) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Set before any lookup, so each id is defined even when a name is not found.
  for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  const std::string wanted = foldedName(names[0]);
  for (const DispatchMember& m : table_) {
    if (foldedName(m.name) == wanted) {
      ids[0] = m.id;
      // Names after the first would be argument names, which members do not have. The call then
      // fails, but ids[0] still holds the member's id.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // no argument names
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, uint32_t* argError) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const DispatchMember* m = findMember(id);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;

  // A write is tested for first, so flags that combine a put with a get or method call are handled
  // as a write.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (m->kind == MemberKind::kMethod) return DISP_E_MEMBERNOTFOUND;
    if (m->kind == MemberKind::kReadOnly) {
      fillException(exception, DISP_E_EXCEPTION, "The property is read-only");
      return DISP_E_EXCEPTION;
    }
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    // By the IDispatch convention the new value of a property arrives as one argument named
    // DISPID_PROPERTYPUT.
    if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTFOUND;
    VARIANT value;
    VariantInit(&value);
    // The conversion goes into a local copy, so the caller's argument stays as it was.
    if (FAILED(VariantChangeType(&value, &params->rgvarg[0], 0, m->type))) {
      if (argError) *argError = 0;
      return DISP_E_TYPEMISMATCH;
    }
    const HRESULT hr = m->put ? m->put(*this, value) : E_NOTIMPL;
    VariantClear(&value);
    return hr;
  }

  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return E_INVALIDARG;
  // Some callers read a method without arguments as a property; one that takes arguments needs
  // DISPATCH_METHOD.
  if (m->kind == MemberKind::kMethod && !(flags & DISPATCH_METHOD) && !m->args.empty()) return DISP_E_MEMBERNOTFOUND;
  if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
  if (params->cArgs != m->args.size()) return DISP_E_BADPARAMCOUNT;

  // The arguments in the member's order (they arrive last first).
  const uint32_t n = params->cArgs;
  std::vector<VARIANT> args(n);
  HRESULT hr = S_OK;
  // The loop runs on after a failed conversion so that every element is initialised before the
  // clean-up clears them all. With n = 3, args[0] comes from rgvarg[2].
  for (uint32_t i = 0; i < n; ++i) {
    VariantInit(&args[i]);
    if (SUCCEEDED(hr) && FAILED(VariantChangeType(&args[i], &params->rgvarg[n - 1 - i], 0, m->args[i]))) {
      // The index reported is the position in the caller's reversed array, not in the member's
      // order.
      if (argError) *argError = n - 1 - i;
      hr = DISP_E_TYPEMISMATCH;
    }
  }
  VARIANT out;
  VariantInit(&out);
  if (SUCCEEDED(hr)) hr = m->get ? m->get(*this, args.data(), &out) : E_NOTIMPL;
  // The mask drops flag bits such as array or by-reference before the types are compared. A member
  // of type VT_EMPTY keeps whatever get left in out.
  if (SUCCEEDED(hr) && m->type != VT_EMPTY && (out.vt & VT_TYPEMASK) != m->type)
    hr = VariantChangeType(&out, &out, 0, m->type);
  for (VARIANT& a : args) VariantClear(&a);
  if (FAILED(hr)) {
    VariantClear(&out);
    return hr;
  }
  if (result) {
    // The result must arrive initialised, since its old contents are freed here. The plain copy
    // then hands over what out owns, which is why out is not cleared on this path.
    VariantClear(result);
    *result = out;
  } else {
    VariantClear(&out);
  }
  return S_OK;
}

}  // namespace lx
