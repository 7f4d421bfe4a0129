// A client object for the engine's late-bound callbacks: methods and
// properties added by name on the dispatch table of the automation layer,
// every call recorded as "Name(arg, arg)" (texts in double quotes). Header
// only.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/dispatch_object.h"
#include "platform/ole_variant.h"

namespace lxtest {

struct FakeClientTable {
  lx::DispatchTable table;
};

class FakeClient : private FakeClientTable, public lx::DispatchObject {
 public:
  using Method = std::function<lx::VARIANT(const std::vector<lx::VARIANT>& args)>;

  FakeClient() : lx::DispatchObject(table, kIid) {}

  // A method taking args (types in order), answering what fn gives (or
  // nothing); its calls are recorded.
  FakeClient& method(const char* name, std::vector<lx::VARTYPE> args, lx::VARTYPE result = lx::VT_EMPTY,
                     Method fn = nullptr) {
    lx::DispatchMember m{name, nextId(), lx::MemberKind::kMethod, result, std::move(args), nullptr, nullptr};
    const std::string label = name;
    m.get = [this, label, fn, n = m.args.size()](lx::DispatchObject&, lx::VARIANT* a, lx::VARIANT* out) {
      std::vector<lx::VARIANT> list(a, a + n);
      record(label, list);
      if (fn) *out = fn(list);
      return lx::S_OK;
    };
    table.push_back(std::move(m));
    return *this;
  }
  // A method that answers a fixed 32-bit result of type vt.
  FakeClient& answering(const char* name, lx::VARIANT value) {
    return method(name, {}, value.vt, [value](const std::vector<lx::VARIANT>&) { return value; });
  }
  // A method that fails (the client raises an error).
  FakeClient& failing(const char* name) {
    lx::DispatchMember m{name, nextId(), lx::MemberKind::kMethod, lx::VT_I4, {}, nullptr, nullptr};
    const std::string label = name;
    m.get = [this, label](lx::DispatchObject&, lx::VARIANT*, lx::VARIANT*) {
      record(label, {});
      return lx::E_FAIL;
    };
    table.push_back(std::move(m));
    return *this;
  }
  // A read-only property whose reads are counted and recorded as "get Name".
  FakeClient& property(const char* name, std::function<lx::VARIANT()> value) {
    lx::DispatchMember m{name, nextId(), lx::MemberKind::kReadOnly, lx::VT_EMPTY, {}, nullptr, nullptr};
    const std::string label = name;
    m.get = [this, label, value](lx::DispatchObject&, lx::VARIANT*, lx::VARIANT* out) {
      calls_.push_back("get " + label);
      *out = value();
      return lx::S_OK;
    };
    table.push_back(std::move(m));
    return *this;
  }
  FakeClient& text(const char* name, const std::string& value) {
    return property(name, [value] { return lx::variantOfText(value.c_str()); });
  }

  const std::vector<std::string>& calls() const { return calls_; }
  // The recorded calls of one name (their argument lists).
  std::vector<std::string> callsOf(const std::string& name) const {
    std::vector<std::string> out;
    for (const std::string& c : calls_)
      if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c.substr(name.size()));
    return out;
  }
  void clearCalls() { calls_.clear(); }

  static constexpr lx::GUID kIid = {0x5A5A0001, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};

 private:
  lx::DISPID nextId() { return static_cast<lx::DISPID>(table.size() + 1); }
  void record(const std::string& name, const std::vector<lx::VARIANT>& args) {
    std::string line = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) line += ", ";
      const lx::VARIANT& v = args[i];
      if (v.vt == lx::VT_BSTR)
        line += "\"" + lx::textFromBstr(v.bstrVal) + "\"";
      else if (v.vt == lx::VT_I4)
        line += std::to_string(v.lVal);
      else
        line += "?";
    }
    calls_.push_back(line + ")");
  }

  std::vector<std::string> calls_;
};

// A VARIANT holding the client (a counted reference, cleared by the caller).
inline lx::VARIANT clientVariant(FakeClient& client) { return lx::variantOfDispatch(&client); }

}  // namespace lxtest
