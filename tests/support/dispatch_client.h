// A late-bound client of an automation object, as a scripting client drives
// one: every member found by name with GetIDsOfNames, every read, write and
// call made through Invoke. Arguments are given first to last. Header only;
// it needs the platform layer alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_base.h"
#include "platform/ole_variant.h"

namespace lxtest {

class DispatchClient {
 public:
  // Takes over one reference (a null object gives a view that fails every call).
  explicit DispatchClient(lx::IDispatch* object = nullptr) : object_(object) {}
  DispatchClient(DispatchClient&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  DispatchClient& operator=(DispatchClient&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  DispatchClient(const DispatchClient&) = delete;
  DispatchClient& operator=(const DispatchClient&) = delete;
  ~DispatchClient() { reset(); }

  lx::IDispatch* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) object_->Release();
    object_ = nullptr;
  }
  // Hands the reference to the caller.
  lx::IDispatch* release() {
    lx::IDispatch* out = object_;
    object_ = nullptr;
    return out;
  }

  // The DISPID of a name, or DISPID_UNKNOWN.
  lx::DISPID id(const std::string& name) const {
    if (!object_) return lx::DISPID_UNKNOWN;
    std::u16string wide(name.begin(), name.end());
    char16_t* names[] = {wide.data()};
    lx::DISPID found = lx::DISPID_UNKNOWN;
    object_->GetIDsOfNames(lx::IID_NULL, names, 1, 0, &found);
    return found;
  }

  // Invoke of a member by name with flags; *out (cleared by the caller)
  // receives the result.
  lx::HRESULT invoke(const std::string& name, uint16_t flags, std::vector<lx::VARIANT> args, lx::VARIANT* out) const {
    const lx::DISPID member = id(name);
    lx::HRESULT hr = member == lx::DISPID_UNKNOWN ? lx::DISP_E_UNKNOWNNAME : lx::S_OK;
    if (hr == lx::S_OK) {
      std::vector<lx::VARIANT> reversed(args.rbegin(), args.rend());  // Invoke takes them last first
      lx::DISPID put = lx::DISPID_PROPERTYPUT;
      const bool isPut = flags & (lx::DISPATCH_PROPERTYPUT | lx::DISPATCH_PROPERTYPUTREF);
      lx::DISPPARAMS p{reversed.empty() ? nullptr : reversed.data(), isPut ? &put : nullptr,
                       static_cast<uint32_t>(reversed.size()), isPut ? 1u : 0u};
      hr = object_->Invoke(member, lx::IID_NULL, 0, flags, &p, out, nullptr, nullptr);
    }
    for (lx::VARIANT& a : args) lx::VariantClear(&a);
    return hr;
  }

  // A property read or a method call; the result (empty on failure, *hr
  // set when asked).
  lx::VARIANT call(const std::string& name, std::vector<lx::VARIANT> args = {}, lx::HRESULT* hr = nullptr) const {
    lx::VARIANT out;
    lx::VariantInit(&out);
    const lx::HRESULT r = invoke(name, lx::DISPATCH_METHOD | lx::DISPATCH_PROPERTYGET, std::move(args), &out);
    if (hr) *hr = r;
    return out;
  }
  lx::HRESULT put(const std::string& name, lx::VARIANT value) const {
    const uint16_t flags =
        (value.vt & lx::VT_TYPEMASK) == lx::VT_DISPATCH ? lx::DISPATCH_PROPERTYPUTREF : lx::DISPATCH_PROPERTYPUT;
    return invoke(name, flags, {value}, nullptr);
  }
  lx::HRESULT put(const std::string& name, const std::string& text) const {
    return put(name, lx::variantOfText(text.c_str()));
  }

  // Results of one type (a text of another type is converted).
  std::string text(const std::string& name, std::vector<lx::VARIANT> args = {}) const {
    lx::VARIANT v = call(name, std::move(args));
    lx::VARIANT t;
    lx::VariantInit(&t);
    std::string s =
        lx::SUCCEEDED(lx::VariantChangeType(&t, &v, 0, lx::VT_BSTR)) ? lx::textFromBstr(t.bstrVal) : "<no text>";
    lx::VariantClear(&t);
    lx::VariantClear(&v);
    return s;
  }
  int32_t number(const std::string& name, std::vector<lx::VARIANT> args = {}) const {
    lx::VARIANT v = call(name, std::move(args));
    lx::VARIANT n;
    lx::VariantInit(&n);
    const int32_t value = lx::SUCCEEDED(lx::VariantChangeType(&n, &v, 0, lx::VT_I4)) ? n.lVal : INT32_MIN;
    lx::VariantClear(&v);
    return value;
  }
  // An object result, owned by the view returned.
  DispatchClient object(const std::string& name, std::vector<lx::VARIANT> args = {}) const {
    lx::VARIANT v = call(name, std::move(args));
    if ((v.vt & lx::VT_TYPEMASK) != lx::VT_DISPATCH) {
      lx::VariantClear(&v);
      return DispatchClient();
    }
    return DispatchClient(v.pdispVal);  // the reference of the result
  }

 private:
  lx::IDispatch* object_;
};

}  // namespace lxtest
