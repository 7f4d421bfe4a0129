// A late-bound client of an automation object for GoogleTest tests: the
// calls of DispatchClient, each expected to succeed (a failing one is
// reported with the member's name). Header only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dispatch_client.h"

namespace lxtest {

class LateBound {
 public:
  // Takes over one reference of object (may be null).
  explicit LateBound(lx::IDispatch* object) : client_(object) {}

  lx::IDispatch* get() const { return client_.get(); }
  explicit operator bool() const { return static_cast<bool>(client_); }
  // Hands the reference to the caller.
  lx::IDispatch* release() { return client_.release(); }
  void reset() { client_.reset(); }

  lx::DISPID id(const char* name) const {
    const lx::DISPID out = client_.id(name);
    EXPECT_NE(out, lx::DISPID_UNKNOWN) << name;
    return out;
  }
  // Reads a property or calls a method with the arguments in order; the
  // result (the caller clears it) and the HRESULT in *hr when given.
  lx::VARIANT invoke(const char* name, uint16_t flags, std::vector<lx::VARIANT> args = {},
                     lx::HRESULT* hr = nullptr) const {
    lx::VARIANT out;
    lx::VariantInit(&out);
    const lx::HRESULT r = client_.invoke(name, flags, std::move(args), &out);
    if (hr)
      *hr = r;
    else
      EXPECT_EQ(r, lx::S_OK) << name;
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
    EXPECT_EQ(client_.invoke(name, lx::DISPATCH_PROPERTYPUT, {value}, nullptr), lx::S_OK) << name;
  }
  void put(const char* name, const std::string& value) const { put(name, lx::variantOfText(value.c_str())); }
  void put(const char* name, const char* value) const { put(name, lx::variantOfText(value)); }
  void put(const char* name, int32_t value) const { put(name, lx::variantOfI4(value)); }
  void put(const char* name, bool value) const { put(name, lx::variantOfBool(value)); }

 private:
  DispatchClient client_;
};

}  // namespace lxtest
