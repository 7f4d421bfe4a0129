// A late-bound client of an automation object: members found by name with
// GetIDsOfNames and reached through Invoke, as a script client does. Header
// only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/dispatch_object.h"
#include "platform/ole_variant.h"

namespace lxtest {

class LateBound {
 public:
  // Takes over one reference of object (may be null).
  explicit LateBound(lx::IDispatch* object) : object_(object) {}
  ~LateBound() { reset(); }
  LateBound(const LateBound&) = delete;
  LateBound& operator=(const LateBound&) = delete;

  lx::IDispatch* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands the reference to the caller.
  lx::IDispatch* release() {
    lx::IDispatch* out = object_;
    object_ = nullptr;
    return out;
  }
  void reset() {
    if (object_) object_->Release();
    object_ = nullptr;
  }

  lx::DISPID id(const char* name) const {
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    char16_t* names[] = {wide.data()};
    lx::DISPID out = -1;
    EXPECT_EQ(object_->GetIDsOfNames(lx::IID_NULL, names, 1, 0, &out), lx::S_OK) << name;
    return out;
  }
  // Reads a property or calls a method with the arguments in order; the
  // result (the caller clears it) and the HRESULT in *hr when given.
  lx::VARIANT invoke(const char* name, uint16_t flags, std::vector<lx::VARIANT> args = {},
                     lx::HRESULT* hr = nullptr) const {
    std::vector<lx::VARIANT> reversed(args.rbegin(), args.rend());
    lx::DISPPARAMS p{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
    lx::VARIANT out;
    lx::VariantInit(&out);
    const lx::HRESULT r = object_->Invoke(id(name), lx::IID_NULL, 0, flags, &p, &out, nullptr, nullptr);
    if (hr)
      *hr = r;
    else
      EXPECT_EQ(r, lx::S_OK) << name;
    for (lx::VARIANT& a : args) lx::VariantClear(&a);
    return out;
  }
  lx::VARIANT call(const char* name, std::vector<lx::VARIANT> args = {}) const {
    return invoke(name, lx::DISPATCH_METHOD, std::move(args));
  }
  lx::VARIANT read(const char* name, std::vector<lx::VARIANT> args = {}) const {
    return invoke(name, lx::DISPATCH_PROPERTYGET, std::move(args));
  }
  int32_t number(const char* name, std::vector<lx::VARIANT> args = {}) const {
    lx::VARIANT v = read(name, std::move(args));
    lx::VARIANT n;
    lx::VariantInit(&n);
    EXPECT_EQ(lx::VariantChangeType(&n, &v, 0, lx::VT_I4), lx::S_OK) << name;
    lx::VariantClear(&v);
    return n.lVal;
  }
  std::string text(const char* name, std::vector<lx::VARIANT> args = {}) const {
    lx::VARIANT v = read(name, std::move(args));
    EXPECT_EQ(v.vt, lx::VT_BSTR) << name;
    std::string s = v.vt == lx::VT_BSTR ? lx::textFromBstr(v.bstrVal) : std::string();
    lx::VariantClear(&v);
    return s;
  }
  // An object property or method result, its reference taken over (or null).
  lx::IDispatch* object(const char* name, uint16_t flags = lx::DISPATCH_PROPERTYGET) const {
    lx::VARIANT v = invoke(name, flags);
    EXPECT_EQ(v.vt, lx::VT_DISPATCH) << name;
    return v.vt == lx::VT_DISPATCH ? v.pdispVal : nullptr;
  }
  void put(const char* name, lx::VARIANT value) const {
    lx::DISPID named = lx::DISPID_PROPERTYPUT;
    lx::DISPPARAMS p{&value, &named, 1, 1};
    EXPECT_EQ(object_->Invoke(id(name), lx::IID_NULL, 0, lx::DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr),
              lx::S_OK)
        << name;
    lx::VariantClear(&value);
  }
  void put(const char* name, const std::string& value) const { put(name, lx::variantOfText(value.c_str())); }
  void put(const char* name, const char* value) const { put(name, lx::variantOfText(value)); }
  void put(const char* name, int32_t value) const { put(name, lx::variantOfI4(value)); }
  void put(const char* name, bool value) const { put(name, lx::variantOfBool(value)); }

 private:
  lx::IDispatch* object_;
};

}  // namespace lxtest
