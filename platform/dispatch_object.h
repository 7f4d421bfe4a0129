// A base for objects that callers reach late-bound through IDispatch: a
// table of members (name, DISPID, kind, types, the member itself), names
// matched without regard to case, arguments coerced to the member's types,
// an atomic reference count. No type information is handed out
// (GetTypeInfoCount answers 0).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/com_base.h"
#include "platform/ole_variant.h"

namespace lx {

class DispatchObject;

enum class MemberKind : uint8_t {
  kMethod,    // called with DISPATCH_METHOD (or read like a property when it takes nothing)
  kReadOnly,  // a property that is read; a write answers DISP_E_EXCEPTION
  kStored,    // a property that is read and written
};

struct DispatchMember {
  const char* name;
  DISPID id;
  MemberKind kind;
  VARTYPE type;               // of the result or the property; VT_EMPTY: none
  std::vector<VARTYPE> args;  // of the arguments, in order
  // Reads the property or runs the method: the arguments in order, each of
  // its type; result is empty on entry and coerced to type afterwards.
  std::function<HRESULT(DispatchObject& self, VARIANT* args, VARIANT* result)> get;
  // Writes a stored property; value is of its type.
  std::function<HRESULT(DispatchObject& self, const VARIANT& value)> put;
};

using DispatchTable = std::vector<DispatchMember>;

class DispatchObject : public IDispatch {
 public:
  // table (which outlives the object) lists the members; iid is the
  // object's own interface, answered by QueryInterface with IUnknown and
  // IDispatch. The count starts at 1, owned by the maker.
  DispatchObject(const DispatchTable& table, const IID& iid);
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;  // deletes the object at 0
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* argError) override;

  uint32_t refCount() const { return refs_.load(); }
  // The member of a name (any case), or null.
  const DispatchMember* findMember(const char* name) const;

 protected:
  virtual ~DispatchObject() = default;

 private:
  const DispatchMember* findMember(DISPID id) const;

  const DispatchTable& table_;
  IID iid_;
  std::atomic<uint32_t> refs_{1};
};

}  // namespace lx
