// The few types of the component model that the host's code passes around:
// class identifiers, result codes and the three base interfaces in their
// usual method order. Interfaces are abstract classes; an object hands out
// pointers to itself and counts its references.
#pragma once

#include <cstdint>
#include <cstring>

namespace lx {

// Identifies a class or an interface. The first three fields are numbers in the machine's byte
// order, while Data4 is plain bytes in the order they are written.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
// 4 + 2 + 2 + 8 bytes leave no room for padding. The comparison below relies on this, as memcmp
// would also compare padding bytes, whose values are not defined.
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using REFIID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using HRESULT = int32_t;
using DISPID = int32_t;
using LCID = uint32_t;

constexpr HRESULT S_OK = 0;
// A success code too, so SUCCEEDED(S_FALSE) is true. Code that must tell yes from no has to
// compare with S_OK.
constexpr HRESULT S_FALSE = 1;
// The top bit marks failure and makes the signed value negative: 0x80004001 is -2147467263. The
// literals do not fit int32_t, hence the casts.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// Win32 error 87 (0x57) in the form that hresultFromWin32 builds; E_OUTOFMEMORY is error 14 (0x0E)
// in the same way.
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
// The DISP_E_ codes share the upper half 0x8002 and differ only in the lower one.
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_UNKNOWNLCID = static_cast<HRESULT>(0x8002000Cu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000Fu);
constexpr HRESULT DISP_E_BADCALLEE = static_cast<HRESULT>(0x80020010u);
constexpr HRESULT DISP_E_NOTACOLLECTION = static_cast<HRESULT>(0x80020011u);
constexpr HRESULT DISP_E_DIVBYZERO = static_cast<HRESULT>(0x80020012u);

// Zero and every positive code are successes; only the sign decides.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The result code that carries a Win32 error code.
constexpr HRESULT hresultFromWin32(uint32_t code) {
  // Zero is handled apart because the upper half alone would turn it into a failure. Only the low
  // 16 bits are kept: error 2 becomes 0x80070002.
  return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFF) | 0x80070000u);
}

constexpr GUID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// The interface ids are fixed by the component model. Libraries loaded at run time compare against
// the same values, so a changed digit makes QueryInterface fail.
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The id GetIDsOfNames stores for a name the object does not know.
constexpr DISPID DISPID_UNKNOWN = -1;
// Marks the argument that holds the new value when Invoke sets a property.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

// Invoke flags.
constexpr uint16_t DISPATCH_METHOD = 1;
// Each flag is one bit, so a caller may combine them: DISPATCH_METHOD | DISPATCH_PROPERTYGET is 3.
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
// Assigns a reference to an object, where DISPATCH_PROPERTYPUT assigns a value.
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

// Declarations are enough here, since the interfaces below use these types only through pointers.
struct VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;
class ITypeInfo;  // no type information is handed out here

// The order of the virtual methods is a binary contract with separately built libraries: each call
// goes through a slot number. Adding, removing or reordering a virtual method here shifts the
// slots of every derived interface as well.
class IUnknown {
 public:
  // A pointer handed out on success carries a reference that the caller must release.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  // Not virtual, so it takes no slot in the method table; protected, so deleting through an
  // interface pointer does not compile.
  ~IUnknown() = default;  // through Release only
};

// Its four methods take the slots after the three of IUnknown, and callers reach members by name
// in two steps: GetIDsOfNames gives the id, Invoke uses it.
class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) = 0;
  // names: count UTF-16 names (the member first); ids receive their DISPIDs.
  virtual HRESULT GetIDsOfNames(REFIID iid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, uint32_t* argError) = 0;

 protected:
  ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
 public:
  // outer is the enclosing object when the new one is to be aggregated, and null for an object
  // that stands alone, as createInstanceByProgId asks for.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};

}  // namespace lx
