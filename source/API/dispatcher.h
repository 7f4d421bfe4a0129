// Dispatcher: the engine's caller of a client object's methods and
// properties, late-bound by name through its IDispatch. Texts go out as
// BSTRs of the engine's Windows-1252 text, integers as VT_I4; a method the
// client lacks is skipped. Results are read as 32-bit values, 16-bit ones
// (VT_I2, VT_BOOL) sign-extended, so a Boolean true answers -1.
#pragma once

#include <cstdint>
#include <string>

#include "API/lxh_job_records.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/dstring.h"
#include "platform/com_base.h"
#include "platform/ole_variant.h"

class Dispatcher {
 public:
  static constexpr uint32_t kTag = 0x22222222;

  // A counted reference to object; null gives an invalid dispatcher.
  explicit Dispatcher(lx::IDispatch* object);
  // The object of a VT_DISPATCH VARIANT; anything else is invalid.
  explicit Dispatcher(const lx::VARIANT* variant);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // The live dispatcher that untyped callback data points at, or null.
  static Dispatcher* fromData(void* data);
  static int32_t liveCount();

  bool isValid() const { return valid_; }
  // Whether the last invoke reached the client and it answered a failure.
  bool lastCallFailed() const { return lastCallFailed_; }
  lx::IDispatch* object() const { return object_; }

  // The DISPID of a name, -1 when the client has none.
  lx::DISPID getDispId(const char* name);
  // Calls method id with, in order, the text (when hasText; null goes as
  // "dummy") and longCount (0-2) integers. -1 when invalid or id is -1, 0
  // when the call failed or no result is wanted, else the result.
  int32_t invoke(lx::DISPID id, bool wantResult, bool hasText, const char* text, int longCount, int32_t first,
                 int32_t second, const char* name = nullptr);

  // By name: -1 when the client has no such method (logged).
  int32_t callWithResult(const char* name);
  int32_t callText(const char* name, const char* text);
  int32_t callLong(const char* name, int32_t n);
  int32_t callTextWithResult(const char* name, const char* text);
  int32_t callTextLong(const char* name, const char* text, int32_t n);
  // By DISPID.
  int32_t callWithResult(lx::DISPID id) { return invoke(id, true, false, nullptr, 0, 0, 0); }
  int32_t callText(lx::DISPID id, const char* text) { return invoke(id, false, true, text, 0, 0, 0); }
  int32_t callTextLong(lx::DISPID id, const char* text, int32_t n) { return invoke(id, false, true, text, 1, n, 0); }

  // Reads a property into value (cleared first): -1 when the client has no
  // such name, else 0 (value empty when the read failed).
  int32_t getProperty(const char* name, lx::VARIANT* value);
  // A text property in the engine's code page; any other value gives the
  // empty text. -1 ("   not found" logged) when the client lacks the name.
  int32_t getText(const char* name, DString& text);
  int32_t getText(const char* name, char* text, int32_t size);  // cut to size - 1
  // A VT_DATE property as the local date and time; anything else, or a
  // date that cannot be converted, gives the cleared date.
  int32_t getDate(const char* name, DateTime& date);

  // Writes "IDispatch Object" and what the client tells of itself: the
  // layer hands out no type information, so no property is read for it.
  void logTypeInfo(const char* label);

 protected:
  // The result word of a call, 16-bit values sign-extended.
  static int32_t resultValue(const lx::VARIANT& v);

 private:
  void attach(lx::IDispatch* object);
  void initTypeInfo();

  uint32_t tag_ = kTag;
  lx::IDispatch* object_ = nullptr;
  bool typeInfoAsked_ = false;
  uint32_t typeInfoCount_ = 0;
  bool valid_ = false;
  bool lastCallFailed_ = false;
};

// The symbolic name of a failure code ("Unknown" when not listed).
const char* hresultName(lx::HRESULT code);

// The report callback of index jobs run for a client: data is a Dispatcher
// on the client's status handler.
int32_t DispatchIndexMessage(void* data, ReportMessage* message);

// VariantTimeToSystemTime, held once for the library.
class OleAut32Dll {
 public:
  using ConvertFn = int (*)(lx::DATE, lx::SystemTime*);

  OleAut32Dll();
  ~OleAut32Dll();
  OleAut32Dll(const OleAut32Dll&) = delete;
  OleAut32Dll& operator=(const OleAut32Dll&) = delete;

  static OleAut32Dll& instance();
  // 0 when the function is unavailable, else its own result.
  int convert(lx::DATE date, lx::SystemTime* st);

 private:
  ConvertFn convert_ = nullptr;
};
