/*
 * Implements length-prefixed strings, tagged VARIANT values with their conversions, and dates kept
 * as day numbers. A BSTR points just past its length word, so it must be released with
 * SysFreeString, not free. A VARIANT owns its string and holds a reference on its object:
 * VariantCopy duplicates or adds one, VariantClear gives it back. Both VariantCopy and
 * VariantChangeType clear their target, which must therefore be initialised beforehand.
 */
#include "platform/ole_variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <strings.h>

#include "platform/char_maps.h"

namespace lx {

namespace {

// The length word sits just before the text.
uint32_t* lengthWord(BSTR s) { return reinterpret_cast<uint32_t*>(s) - 1; }

// Days from 1 January 1970 back to the DATE epoch, 30 December 1899.
const int64_t kDateEpochDays = daysFromCivil(1899, 12, 30);
constexpr double kMinDate = -657434.0;  // 1 January 100
constexpr double kMaxDate = 2958466.0;  // the end of 31 December 9999

}  // namespace

// A null text gives n zero units for the caller to fill in. The terminator is stored after the n
// units and is not counted in the length.
BSTR SysAllocStringLen(const char16_t* text, uint32_t n) {
  // Keeps the block size, 4 + 2n + 2, within 32 bits, and with it the byte count in the length
  // word.
  if (n > (UINT32_MAX - 6) / 2) return nullptr;
  void* block = std::malloc(4 + 2 * static_cast<size_t>(n) + 2);
  if (!block) return nullptr;
  auto* length = static_cast<uint32_t*>(block);
  *length = 2 * n;
  BSTR s = reinterpret_cast<BSTR>(length + 1);
  if (text)
    std::memcpy(s, text, 2 * static_cast<size_t>(n));
  else
    std::memset(s, 0, 2 * static_cast<size_t>(n));
  s[n] = 0;
  return s;
}

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  uint32_t n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR s) {
  if (s) std::free(lengthWord(s));
}

// The word counts bytes, hence the halving; nulls inside the text are counted too.
uint32_t SysStringLen(BSTR s) { return s ? *lengthWord(s) / 2 : 0; }

BSTR bstrFromText(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  // Windows-1252 has one byte per character, so n units are enough. A null text gives an empty
  // string, not a null one.
  BSTR s = SysAllocStringLen(nullptr, static_cast<uint32_t>(n));
  if (s && n) windows1252ToUtf16(text, n, s);
  return s;
}

std::string textFromBstr(BSTR s) {
  const uint32_t n = SysStringLen(s);
  std::string out(n, '\0');
  out.resize(utf16ToWindows1252(s, n, out.data()));
  return out;
}

void VariantInit(VARIANT* v) { std::memset(static_cast<void*>(v), 0, sizeof *v); }

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  switch (v->vt & VT_TYPEMASK) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH:
      if (v->pdispVal) v->pdispVal->Release();
      break;
    default: break;
  }
  // Zeroing the whole value drops the released pointer, so clearing again releases nothing twice.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (!dst || !src) return E_INVALIDARG;
  // Clearing the target first would free the very string to be copied.
  if (dst == src) return S_OK;
  VariantClear(dst);
  VARIANT copy = *src;
  switch (src->vt & VT_TYPEMASK) {
    case VT_BSTR:
      if (src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        // The target has already been cleared at this point and stays so on failure.
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
      break;
    case VT_DISPATCH:
      if (src->pdispVal) src->pdispVal->AddRef();
      break;
    default: break;
  }
  *dst = copy;
  return S_OK;
}

namespace {

// The value of a number-like VARIANT; false for other types.
bool numberOf(const VARIANT& v, double* out) {
  switch (v.vt & VT_TYPEMASK) {
    case VT_EMPTY: *out = 0; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_BOOL: *out = v.boolVal; return true;
    case VT_DATE: *out = v.date; return true;
    case VT_BSTR: {
      const std::string text = textFromBstr(v.bstrVal);
      const char* p = text.c_str();
      while (*p == ' ') ++p;
      // Blank text needs its own refusal: strtod would answer 0 and leave end at the terminator,
      // which looks like success below.
      if (*p == 0) return false;
      char* end = nullptr;
      // strtod sets errno on a range error but does not reset it on success.
      errno = 0;
      const double d = std::strtod(p, &end);
      while (*end == ' ') ++end;
      // The whole text must be used up: "12 " gives 12, while "12x", "1e999" and "inf" are
      // refused.
      if (*end != 0 || errno == ERANGE || !std::isfinite(d)) return false;
      *out = d;
      return true;
    }
    default: return false;
  }
}

// Rounds half to even, as the automation coercions do.
double roundEven(double d) { return std::nearbyint(d); }

}  // namespace

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, uint16_t, VARTYPE vt) {
  if (!dst || !src) return E_INVALIDARG;
  const VARTYPE from = src->vt & VT_TYPEMASK;
  if (from == vt) return VariantCopy(dst, src);
  VARIANT out;
  VariantInit(&out);
  out.vt = vt;
  double d = 0;
  switch (vt) {
    case VT_EMPTY: break;
    case VT_BSTR: {
      if (!numberOf(*src, &d)) return DISP_E_TYPEMISMATCH;
      char text[64];
      // numberOf has only confirmed the type here; a boolean is written as a word, not as its
      // number.
      if (from == VT_BOOL)
        std::snprintf(text, sizeof text, "%s", src->boolVal ? "True" : "False");
      else
        std::snprintf(text, sizeof text, "%.15g", d);
      out.bstrVal = bstrFromText(text);
      if (!out.bstrVal) return E_OUTOFMEMORY;
      break;
    }
    case VT_I2:
    case VT_I4: {
      if (!numberOf(*src, &d)) return DISP_E_TYPEMISMATCH;
      // Rounding comes before the range check: for VT_I2, 32767.4 becomes 32767 and fits, while
      // 32767.5 becomes 32768 and overflows. Halves go to the even neighbour, so 2.5 gives 2 and
      // 3.5 gives 4.
      d = roundEven(d);
      const double low = vt == VT_I2 ? INT16_MIN : INT32_MIN;
      const double high = vt == VT_I2 ? INT16_MAX : INT32_MAX;
      if (d < low || d > high) return DISP_E_OVERFLOW;
      if (vt == VT_I2)
        out.iVal = static_cast<int16_t>(d);
      else
        out.lVal = static_cast<int32_t>(d);
      break;
    }
    case VT_BOOL:
      // Text other than these two words goes on to numberOf: "0" becomes false, "2" true, and
      // "yes" is a type mismatch.
      if (from == VT_BSTR) {
        const std::string text = textFromBstr(src->bstrVal);
        if (strcasecmp(text.c_str(), "true") == 0) {
          out.boolVal = VARIANT_TRUE;
          break;
        }
        if (strcasecmp(text.c_str(), "false") == 0) {
          out.boolVal = VARIANT_FALSE;
          break;
        }
      }
      if (!numberOf(*src, &d)) return DISP_E_TYPEMISMATCH;
      out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_DATE:
      if (from == VT_BSTR || !numberOf(*src, &d)) return DISP_E_TYPEMISMATCH;
      if (d < kMinDate || d >= kMaxDate) return DISP_E_OVERFLOW;
      out.date = d;
      break;
    default: return DISP_E_BADVARTYPE;
  }
  // The target is touched only once the result is complete, so a failed conversion leaves it as it
  // was, and dst may be the same VARIANT as src.
  VariantClear(dst);
  *dst = out;
  return S_OK;
}

namespace {

VARIANT ofType(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

}  // namespace

VARIANT variantOfI4(int32_t n) {
  VARIANT v = ofType(VT_I4);
  v.lVal = n;
  return v;
}

VARIANT variantOfI2(int16_t n) {
  VARIANT v = ofType(VT_I2);
  v.iVal = n;
  return v;
}

VARIANT variantOfBool(bool b) {
  VARIANT v = ofType(VT_BOOL);
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT variantOfDate(DATE d) {
  VARIANT v = ofType(VT_DATE);
  v.date = d;
  return v;
}

VARIANT variantOfText(const char* text) {
  VARIANT v = ofType(VT_BSTR);
  v.bstrVal = bstrFromText(text);
  return v;
}

VARIANT variantOfDispatch(IDispatch* object) {
  VARIANT v = ofType(VT_DISPATCH);
  v.pdispVal = object;
  // The VARIANT takes a reference of its own, which VariantClear releases; the caller keeps the
  // one it had.
  if (object) object->AddRef();
  return v;
}

int VariantTimeToSystemTime(DATE date, SystemTime* st) {
  if (!st || !std::isfinite(date) || date < kMinDate || date >= kMaxDate) return 0;
  // The fraction counts forward from the day's midnight also before the
  // epoch: -1.25 is 29 December 1899, 06:00.
  double whole = std::trunc(date);
  int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  // Rounding to seconds can reach a full day: 1.999999 gives about 86399.9 seconds, hence 86400,
  // and becomes midnight of day 2.
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += 1;  // the next day, before the epoch too
  }
  int64_t year;
  unsigned month, day, weekday;
  civilFromDays(kDateEpochDays + static_cast<int64_t>(whole), &year, &month, &day, &weekday);
  // The carry above can pass the range check's upper end: the last half second of 9999 rounds into
  // year 10000 and is refused.
  if (year < 100 || year > 9999) return 0;
  st->year = static_cast<uint16_t>(year);
  st->month = static_cast<uint16_t>(month);
  st->day = static_cast<uint16_t>(day);
  st->dayOfWeek = static_cast<uint16_t>(weekday);
  st->hour = static_cast<uint16_t>(seconds / 3600);
  st->minute = static_cast<uint16_t>(seconds / 60 % 60);
  st->second = static_cast<uint16_t>(seconds % 60);
  st->milliseconds = 0;
  return 1;
}

int SystemTimeToVariantTime(const SystemTime* st, DATE* date) {
  if (!st || !date || st->year < 100 || st->year > 9999 || st->month < 1 || st->month > 12 || st->day < 1 ||
      st->hour > 23 || st->minute > 59 || st->second > 59)
    return 0;
  int64_t y;
  unsigned m, d, w;
  const int64_t days = daysFromCivil(st->year, st->month, st->day);
  civilFromDays(days, &y, &m, &d, &w);
  if (d != st->day) return 0;  // 31 April and the like
  const double whole = static_cast<double>(days - kDateEpochDays);
  // Before the epoch the fraction is subtracted, the form VariantTimeToSystemTime reads: 29
  // December 1899, 06:00 is day -1 with fraction 0.25, stored as -1.25.
  const double fraction = (st->hour * 3600.0 + st->minute * 60.0 + st->second) / 86400.0;
  *date = whole >= 0 ? whole + fraction : whole - fraction;
  return 1;
}

}  // namespace lx
