// Automation strings and values. A BSTR points at UTF-16 text preceded by
// its length in bytes (a 32-bit word) and followed by a 16-bit NUL; the
// null BSTR is the empty text. A VARIANT is 16 bytes:
//
//   0  u16  vt (its low 12 bits the type)
//   2  u16  reserved, three words
//   8  union: i16, i32, VARIANT_BOOL (-1 true), DATE (double), BSTR, IDispatch*
//
// Engine text is Windows-1252; the conversions go through char_maps.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com_base.h"
#include "platform/win_time.h"

namespace lx {

using BSTR = char16_t*;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;  // days since 30 December 1899, the time as the fraction

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_TYPEMASK = 0x0FFF,
};

BSTR SysAllocString(const char16_t* text);                 // null text: null
BSTR SysAllocStringLen(const char16_t* text, uint32_t n);  // null text: n blanks of 0
void SysFreeString(BSTR s);
uint32_t SysStringLen(BSTR s);  // units, 0 for null

// A BSTR of Windows-1252 text (null text: the empty BSTR).
BSTR bstrFromText(const char* text);
// The Windows-1252 text of a BSTR ('?' for what the code page lacks).
std::string textFromBstr(BSTR s);

#pragma pack(push, 1)
struct VARIANT {
  VARTYPE vt;
  uint16_t reserved1;
  uint16_t reserved2;
  uint16_t reserved3;
  union {
    int16_t iVal;
    int32_t lVal;
    VARIANT_BOOL boolVal;
    DATE date;
    BSTR bstrVal;
    IDispatch* pdispVal;
    uint64_t bits;  // the value word as it lies
  };
};
#pragma pack(pop)
static_assert(sizeof(VARIANT) == 16, "VARIANT is 16 bytes");

struct DISPPARAMS {
  VARIANT* rgvarg;            // the arguments, last first
  DISPID* rgdispidNamedArgs;  // DISPIDs of the named ones
  uint32_t cArgs;
  uint32_t cNamedArgs;
};

// What a failing Invoke may fill (DISP_E_EXCEPTION).
struct EXCEPINFO {
  uint16_t wCode;
  uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  int32_t scode;
};

void VariantInit(VARIANT* v);
// Frees a BSTR, releases an object; the value becomes VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// dst (cleared first) becomes a copy: a new BSTR, a counted object reference.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
// dst becomes src as type vt among EMPTY, I2, I4, BOOL, DATE and BSTR
// (numbers in decimal both ways; BOOL true is -1). DISP_E_TYPEMISMATCH for
// what has no such form, DISP_E_OVERFLOW for a number that does not fit.
// dst may be src.
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, uint16_t flags, VARTYPE vt);

// Filled VARIANTs (a BSTR made from Windows-1252 text; an object AddRef'd).
VARIANT variantOfI4(int32_t n);
VARIANT variantOfI2(int16_t n);
VARIANT variantOfBool(bool b);
VARIANT variantOfDate(DATE d);
VARIANT variantOfText(const char* text);
VARIANT variantOfDispatch(IDispatch* object);

// DATE and the broken-down time, to the second (the nearer one). Both
// answer 0 for a value outside 1 January 100 to 31 December 9999 or a
// field out of range, else 1.
int VariantTimeToSystemTime(DATE date, SystemTime* st);
int SystemTimeToVariantTime(const SystemTime* st, DATE* date);

}  // namespace lx
