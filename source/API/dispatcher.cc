/*
 * Calls methods and reads properties of a client's automation object by name, and forwards index
 * progress messages to it. A Dispatcher holds one reference to the object until it is destroyed;
 * the named calls turn the name into a DISPID with getDispId and hand the arguments to invoke,
 * while the text and date readers go through getProperty. Live dispatchers are kept in a static
 * set, so that DispatchIndexMessage can check the untyped pointer it receives before using it.
 * Failures come back as plain numbers, with the details in the debug log, where hresultName puts a
 * name to the code.
 */
#include "API/dispatcher.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/live_set.h"
#include "OBJECTS/xstring.h"

using lx::DISPID;
using lx::HRESULT;
using lx::VARIANT;

namespace {

// Serves the log and liveCount() only; whether a given pointer is a live dispatcher is answered by
// liveDispatchers().
std::atomic<int32_t> gLive{0};

lx::LiveSet& liveDispatchers() {
  // Made with new and never deleted, so that a Dispatcher destroyed during static destruction at
  // exit can still take itself off the set.
  static lx::LiveSet* s = new lx::LiveSet();
  return *s;
}

struct CodeName {
  uint32_t code;
  const char* name;
};

// The failure codes a client or the layer may answer.
constexpr CodeName kCodeNames[] = {
    {0x00000000, "S_OK"},
    {0x00000001, "S_FALSE"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x80070006, "E_HANDLE"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
    {0x80010001, "RPC_E_CALL_REJECTED"},
    {0x80010105, "RPC_E_SERVERFAULT"},
    {0x8001010E, "RPC_E_WRONG_THREAD"},
    {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
    {0x80020003, "DISP_E_MEMBERNOTFOUND"},
    {0x80020004, "DISP_E_PARAMNOTFOUND"},
    {0x80020005, "DISP_E_TYPEMISMATCH"},
    {0x80020006, "DISP_E_UNKNOWNNAME"},
    {0x80020007, "DISP_E_NONAMEDARGS"},
    {0x80020008, "DISP_E_BADVARTYPE"},
    {0x80020009, "DISP_E_EXCEPTION"},
    {0x8002000A, "DISP_E_OVERFLOW"},
    {0x8002000B, "DISP_E_BADINDEX"},
    {0x8002000C, "DISP_E_UNKNOWNLCID"},
    {0x8002000D, "DISP_E_ARRAYISLOCKED"},
    {0x8002000E, "DISP_E_BADPARAMCOUNT"},
    {0x8002000F, "DISP_E_PARAMNOTOPTIONAL"},
    {0x80020010, "DISP_E_BADCALLEE"},
    {0x80020011, "DISP_E_NOTACOLLECTION"},
    {0x80020012, "DISP_E_DIVBYZERO"},
    {0x80028016, "TYPE_E_BUFFERTOOSMALL"},
    {0x80028017, "TYPE_E_FIELDNOTFOUND"},
    {0x80028018, "TYPE_E_INVDATAREAD"},
    {0x80028019, "TYPE_E_UNSUPFORMAT"},
    {0x8002801C, "TYPE_E_REGISTRYACCESS"},
    {0x8002801D, "TYPE_E_LIBNOTREGISTERED"},
    {0x80028027, "TYPE_E_UNDEFINEDTYPE"},
    {0x80028028, "TYPE_E_QUALIFIEDNAMEDISALLOWED"},
    {0x80028029, "TYPE_E_INVALIDSTATE"},
    {0x8002802A, "TYPE_E_WRONGTYPEKIND"},
    {0x8002802B, "TYPE_E_ELEMENTNOTFOUND"},
    {0x8002802C, "TYPE_E_AMBIGUOUSNAME"},
    {0x8002802D, "TYPE_E_NAMECONFLICT"},
    {0x8002802E, "TYPE_E_UNKNOWNLCID"},
    {0x8002802F, "TYPE_E_DLLFUNCTIONNOTFOUND"},
    {0x800288BD, "TYPE_E_BADMODULEKIND"},
    {0x800288C5, "TYPE_E_SIZETOOBIG"},
    {0x800288C6, "TYPE_E_DUPLICATEID"},
    {0x800288CF, "TYPE_E_INVALIDID"},
    {0x80028CA0, "TYPE_E_TYPEMISMATCH"},
    {0x80028CA1, "TYPE_E_OUTOFBOUNDS"},
    {0x80028CA2, "TYPE_E_IOERROR"},
    {0x80028CA3, "TYPE_E_CANTCREATETMPFILE"},
    {0x80029C4A, "TYPE_E_CANTLOADLIBRARY"},
    {0x80029C83, "TYPE_E_INCONSISTENTPROPFUNCS"},
    {0x80029C84, "TYPE_E_CIRCULARTYPE"},
    {0x80030001, "STG_E_INVALIDFUNCTION"},
    {0x80030002, "STG_E_FILENOTFOUND"},
    {0x80030003, "STG_E_PATHNOTFOUND"},
    {0x80030004, "STG_E_TOOMANYOPENFILES"},
    {0x80030005, "STG_E_ACCESSDENIED"},
    {0x80030006, "STG_E_INVALIDHANDLE"},
    {0x80030008, "STG_E_INSUFFICIENTMEMORY"},
    {0x80030009, "STG_E_INVALIDPOINTER"},
    {0x80030012, "STG_E_NOMOREFILES"},
    {0x80030013, "STG_E_DISKISWRITEPROTECTED"},
    {0x80030019, "STG_E_SEEKERROR"},
    {0x8003001D, "STG_E_WRITEFAULT"},
    {0x8003001E, "STG_E_READFAULT"},
    {0x80030020, "STG_E_SHAREVIOLATION"},
    {0x80030021, "STG_E_LOCKVIOLATION"},
    {0x80030050, "STG_E_FILEALREADYEXISTS"},
    {0x80030057, "STG_E_INVALIDPARAMETER"},
    {0x80030070, "STG_E_MEDIUMFULL"},
    {0x800300FA, "STG_E_ABNORMALAPIEXIT"},
    {0x800300FB, "STG_E_INVALIDHEADER"},
    {0x800300FC, "STG_E_INVALIDNAME"},
    {0x800300FD, "STG_E_UNKNOWN"},
    {0x800300FE, "STG_E_UNIMPLEMENTEDFUNCTION"},
    {0x800300FF, "STG_E_INVALIDFLAG"},
    {0x80030100, "STG_E_INUSE"},
    {0x80030101, "STG_E_NOTCURRENT"},
    {0x80030102, "STG_E_REVERTED"},
    {0x80030103, "STG_E_CANTSAVE"},
    {0x80030104, "STG_E_OLDFORMAT"},
    {0x80030105, "STG_E_OLDDLL"},
    {0x80030106, "STG_E_SHAREREQUIRED"},
    {0x80030107, "STG_E_NOTFILEBASEDSTORAGE"},
    {0x80030108, "STG_E_EXTANTMARSHALLINGS"},
    {0x80040000, "OLE_E_OLEVERB"},
    {0x80040001, "OLE_E_ADVF"},
    {0x80040002, "OLE_E_ENUM_NOMORE"},
    {0x80040003, "OLE_E_ADVISENOTSUPPORTED"},
    {0x80040004, "OLE_E_NOCONNECTION"},
    {0x80040005, "OLE_E_NOTRUNNING"},
    {0x80040006, "OLE_E_NOCACHE"},
    {0x80040007, "OLE_E_BLANK"},
    {0x80040008, "OLE_E_CLASSDIFF"},
    {0x80040009, "OLE_E_CANT_GETMONIKER"},
    {0x8004000A, "OLE_E_CANT_BINDTOSOURCE"},
    {0x8004000B, "OLE_E_STATIC"},
    {0x8004000C, "OLE_E_PROMPTSAVECANCELLED"},
    {0x8004000D, "OLE_E_INVALIDRECT"},
    {0x8004000E, "OLE_E_WRONGCOMPOBJ"},
    {0x8004000F, "OLE_E_INVALIDHWND"},
    {0x80040010, "OLE_E_NOT_INPLACEACTIVE"},
    {0x80040011, "OLE_E_CANTCONVERT"},
    {0x80040012, "OLE_E_NOSTORAGE"},
    {0x80040064, "DV_E_FORMATETC"},
    {0x80040110, "CLASS_E_NOAGGREGATION"},
    {0x80040111, "CLASS_E_CLASSNOTAVAILABLE"},
    {0x80040154, "REGDB_E_CLASSNOTREG"},
    {0x800401F0, "CO_E_NOTINITIALIZED"},
    {0x800401F1, "CO_E_ALREADYINITIALIZED"},
    {0x800401F3, "CO_E_CLASSSTRING"},
    {0x800401F5, "CO_E_APPNOTFOUND"},
    {0x800401F9, "CO_E_ERRORINDLL"},
    {0x800401FD, "CO_E_OBJNOTCONNECTED"},
    {0x80080005, "CO_E_SERVER_EXEC_FAILURE"},
};

const CodeName* findCode(uint32_t code) {
  for (const CodeName& c : kCodeNames)
    if (c.code == code) return &c;
  return nullptr;
}

void logFailure(const char* what, HRESULT hr) {
  if (!debugLogIsActive()) return;
  XString line(512);
  line.appendText("Ole call failed: ").appendText(what);
  line.appendFormatted(" Result = %x = \"%s\"", static_cast<unsigned>(hr), hresultName(hr));
  debugLog(line);
}

// "Unable to invoke: function(S as String, L as Long) As Long".
void logInvokeFailure(bool wantResult, bool hasText, int longCount, HRESULT hr) {
  if (!debugLogIsActive()) return;
  debugLog("Invoke Failed");
  XString line(512);
  line.appendText("Unable to invoke: function(");
  // The comma appears only when a Long follows. Text alone gives "function(S as String )", and two
  // Longs without text give "function(L as Long, L as Long)".
  if (hasText) line.appendText(longCount > 0 ? "S as String, " : "S as String ");
  if (longCount >= 1) line.appendText("L as Long");
  if (longCount >= 2) line.appendText(", L as Long");
  line.appendText(")");
  if (wantResult) line.appendText(" As Long");
  line.appendFormatted(" Result = %x = \"%s\"", static_cast<unsigned>(hr), hresultName(hr));
  debugLog(line);
}

void logLive(const char* what) {
  if (debugLogIsActive()) debugLogNumber(what, gLive.load());
}

}  // namespace

// The answer points to a string literal, so it is never null and must not be freed. A code that
// neither lookup finds, such as 0x80070002, gives "Unknown".
const char* hresultName(HRESULT code) {
  const uint32_t c = static_cast<uint32_t>(code);
  if (const CodeName* n = findCode(c)) return n->name;
  if (const CodeName* n = findCode(c & 0xFFFF)) return n->name;
  return "Unknown";
}

namespace {

// The object of a VT_DISPATCH VARIANT, or null (logged).
lx::IDispatch* objectOf(const VARIANT* variant) {
  if (!variant) {
    debugLog("Null variant -- no idispatch");
    return nullptr;
  }
  if ((variant->vt & lx::VT_TYPEMASK) != lx::VT_DISPATCH) {
    debugLog("Variant is not an idispatch (a)");
    return nullptr;
  }
  // The type may be right and the pointer still null. That is logged apart from a wrong type, and
  // the null goes on to attach, which accepts it.
  if (!variant->pdispVal) debugLog("Variant is not an idispatch (b)");
  return variant->pdispVal;
}

}  // namespace

Dispatcher::Dispatcher(lx::IDispatch* object) { attach(object); }

// The variant keeps its own reference, since attach adds another; the caller still has to clear
// the variant.
Dispatcher::Dispatcher(const VARIANT* variant) { attach(objectOf(variant)); }

void Dispatcher::attach(lx::IDispatch* object) {
  // Counting and registering come before the null check because the destructor undoes both even
  // for a dispatcher without an object.
  ++gLive;
  liveDispatchers().add(this);
  logLive("Dispatcher created, count =");
  if (!object) {
    debugLog("Dispatcher::Dispatcher(0)");
    return;
  }
  // This reference keeps the object alive after the client lets go of its own; the destructor
  // gives it back. valid_ is set only once an object is held, and the methods that call the object
  // depend on it.
  object_ = object;
  const uint32_t refs = object_->AddRef();
  if (debugLogIsActive()) debugLogNumber("Dispatcher: AddRef returns", static_cast<int32_t>(refs));
  valid_ = true;
}

Dispatcher::~Dispatcher() {
  if (object_) {
    const uint32_t left = object_->Release();
    if (debugLogIsActive()) debugLogNumber("Dispatcher: Release returns", static_cast<int32_t>(left));
  }
  object_ = nullptr;
  valid_ = false;
  tag_ = 0;
  liveDispatchers().remove(this);
  --gLive;
  logLive("Dispatcher deleted, count =");
}

Dispatcher* Dispatcher::fromData(void* data) {
  // The set is asked first, by address alone, because data may point to a dispatcher already
  // deleted or to something else entirely. Only a pointer found there is read for its tag, so
  // swapping the two checks would read memory that may be gone.
  if (!liveDispatchers().contains(data)) return nullptr;
  auto* d = static_cast<Dispatcher*>(data);
  return d->tag_ == kTag ? d : nullptr;
}

int32_t Dispatcher::liveCount() { return gLive.load(); }

DISPID Dispatcher::getDispId(const char* name) {
  // An invalid dispatcher, a null name and a name the client refuses all give -1, which callers
  // take as "no such member" and must not pass on to the client.
  if (!valid_ || !name) return -1;
  lx::BSTR wide = lx::bstrFromText(name);
  DISPID id = -1;
  const HRESULT hr = object_->GetIDsOfNames(lx::IID_NULL, &wide, 1, lx::LOCALE_SYSTEM_DEFAULT, &id);
  // The wide copy belongs to this method and is freed before the result is looked at, so both ways
  // out are covered.
  lx::SysFreeString(wide);
  if (lx::FAILED(hr)) {
    if (debugLogIsActive()) {
      XString line(256);
      line.appendText("GetIDsOfNames failed for ").appendText(name);
      line.appendFormatted(" Result = %x = \"%s\"", static_cast<unsigned>(hr), hresultName(hr));
      debugLog(line);
    }
    return -1;
  }
  return id;
}

// Squeezes a client's answer into 32 bits. An automation true is -1, not 1, so callers should
// compare a VT_BOOL answer with 0. A type not listed is logged and its raw value cut to the low 32
// bits, which is no conversion: a raw 0x100000005 would give 5.
int32_t Dispatcher::resultValue(const VARIANT& v) {
  switch (v.vt & lx::VT_TYPEMASK) {
    case lx::VT_I4: return v.lVal;
    case lx::VT_I2: return v.iVal;
    case lx::VT_BOOL: return v.boolVal;
    default:
      if (debugLogIsActive()) debugLogNumber("Invoke result of type", v.vt);
      return static_cast<int32_t>(static_cast<uint32_t>(v.bits));
  }
}

// Common end of the named calls. It answers -1 when nothing was called, 0 when the client failed
// or no result was wanted, and otherwise what resultValue makes of the answer. As a client may
// itself answer 0 or -1, lastCallFailed_ marks the case where the client's Invoke failed; the two
// early returns leave it false.
int32_t Dispatcher::invoke(DISPID id, bool wantResult, bool hasText, const char* text, int longCount, int32_t first,
                           int32_t second, const char* name) {
  lx::logJoined("Invoke: ", name ? name : "");
  lastCallFailed_ = false;
  if (!valid_) {
    debugLog("Invoke Failed -- invalid dispatcher");
    return -1;
  }
  if (id == -1) {
    debugLog("Invoke Failed -- dispId not found");
    return -1;
  }
  VARIANT args[3];
  uint32_t n = 0;
  // A null text still counts as an argument and goes out as "dummy", so the number of arguments
  // does not change. Text and two Longs fill the array's three places; a longCount above 2 adds
  // nothing.
  if (hasText) args[n++] = lx::variantOfText(text ? text : "dummy");
  if (longCount >= 1) args[n++] = lx::variantOfI4(first);
  if (longCount >= 2) args[n++] = lx::variantOfI4(second);
  if (debugLogIsActive() && n > 0) {
    XString line(1024);
    line.appendText("   Arguments:");
    if (hasText) line.appendText(" \"").appendText(text ? text : "dummy").appendText("\"");
    if (longCount >= 1) line.appendFormatted(" %d", first);
    if (longCount >= 2) line.appendFormatted(" %d", second);
    debugLog(line);
  }
  // The client sees them in order: the array holds them last first.
  VARIANT reversed[3];
  // A call with "a" and 7 has args = {"a", 7} and n = 2, so reversed[0] = args[1] = 7 and
  // reversed[1] = args[0] = "a".
  for (uint32_t i = 0; i < n; ++i) reversed[i] = args[n - 1 - i];
  lx::DISPPARAMS params{reversed, nullptr, n, 0};
  VARIANT result;
  lx::VariantInit(&result);
  // A null result pointer tells the client that no return value is expected. Exception details and
  // the index of a bad argument are not asked for either, so the HRESULT is what the log can show.
  const HRESULT hr = object_->Invoke(id, lx::IID_NULL, lx::LOCALE_SYSTEM_DEFAULT, lx::DISPATCH_METHOD, &params,
                                     wantResult ? &result : nullptr, nullptr, nullptr);
  // Only args is cleared: reversed holds plain copies that share the text's BSTR, and clearing
  // both would free it twice. This must wait until Invoke has returned.
  for (uint32_t i = 0; i < n; ++i) lx::VariantClear(&args[i]);
  if (lx::FAILED(hr)) {
    lastCallFailed_ = true;
    logInvokeFailure(wantResult, hasText, longCount, hr);
    // Cleared here too, as a client may have filled the result before it failed.
    lx::VariantClear(&result);
    return 0;
  }
  const int32_t value = wantResult ? resultValue(result) : 0;
  lx::VariantClear(&result);
  return value;
}

namespace {
void logNoDispId(const char* name) { lx::logJoined("Invoke Failed -- dispId not found for ", name); }
}  // namespace

// The named calls look the name up afresh each time and differ in what they ask of invoke: here a
// result and no arguments. A -1 means a missing name or an invalid dispatcher, but can also be the
// client's own answer, such as an automation true.
int32_t Dispatcher::callWithResult(const char* name) {
  const DISPID id = getDispId(name);
  if (id == -1) {
    logNoDispId(name);
    return -1;
  }
  return invoke(id, true, false, nullptr, 0, 0, 0, name);
}

// No result is asked for, so 0 comes back whether the client carried the call out or failed it;
// lastCallFailed_ tells the two apart.
int32_t Dispatcher::callText(const char* name, const char* text) {
  const DISPID id = getDispId(name);
  if (id == -1) {
    logNoDispId(name);
    return -1;
  }
  return invoke(id, false, true, text, 0, 0, 0, name);
}

int32_t Dispatcher::callLong(const char* name, int32_t n) {
  const DISPID id = getDispId(name);
  if (id == -1) {
    logNoDispId(name);
    return -1;
  }
  return invoke(id, false, false, nullptr, 1, n, 0, name);
}

int32_t Dispatcher::callTextWithResult(const char* name, const char* text) {
  const DISPID id = getDispId(name);
  if (id == -1) {
    logNoDispId(name);
    return -1;
  }
  return invoke(id, true, true, text, 0, 0, 0, name);
}

// The client's method sees the text as its first parameter and n as its second.
int32_t Dispatcher::callTextLong(const char* name, const char* text, int32_t n) {
  const DISPID id = getDispId(name);
  if (id == -1) {
    logNoDispId(name);
    return -1;
  }
  return invoke(id, false, true, text, 1, n, 0, name);
}

void Dispatcher::initTypeInfo() {
  if (typeInfoAsked_ || !valid_) return;
  // Set before the call, so a client that fails GetTypeInfoCount is asked once and not again at
  // each property read.
  typeInfoAsked_ = true;
  uint32_t count = 0;
  const HRESULT hr = object_->GetTypeInfoCount(&count);
  if (lx::FAILED(hr)) {
    logFailure("GetTypeInfoCount", hr);
    return;
  }
  typeInfoCount_ = count;
}

int32_t Dispatcher::getProperty(const char* name, VARIANT* value) {
  // Clears whatever value held, so it must be an initialised VARIANT on entry, as getText and
  // getDate take care of with VariantInit. Only a name without a DISPID gives -1; a get that the
  // client fails is logged and answers 0 with value cleared, so callers have to look at the type
  // as well.
  lx::VariantClear(value);
  initTypeInfo();
  const DISPID id = getDispId(name);
  if (id == -1) return -1;
  lx::DISPPARAMS none{nullptr, nullptr, 0, 0};
  const HRESULT hr = object_->Invoke(id, lx::IID_NULL, lx::LOCALE_SYSTEM_DEFAULT, lx::DISPATCH_PROPERTYGET, &none,
                                     value, nullptr, nullptr);
  if (lx::FAILED(hr)) {
    if (debugLogIsActive()) {
      XString line(256);
      line.appendText("Unable to access property ").appendText(name);
      line.appendFormatted(" Result = %x = \"%s\"", static_cast<unsigned>(hr), hresultName(hr));
      debugLog(line);
    }
    lx::VariantClear(value);
  }
  return 0;
}

int32_t Dispatcher::getText(const char* name, DString& text) {
  text.clear();
  VARIANT v;
  lx::VariantInit(&v);
  if (getProperty(name, &v) == -1) {
    debugLog("   not found");
    return -1;
  }
  // No conversion is tried: a property holding the Long 5 leaves text empty, not "5", and the
  // answer is still 0.
  if ((v.vt & lx::VT_TYPEMASK) == lx::VT_BSTR) {
    const std::string value = lx::textFromBstr(v.bstrVal);
    text.appendBytes(value.data(), static_cast<int>(value.size()));
  }
  lx::VariantClear(&v);
  return 0;
}

// Cuts the value to fit and always closes it with a zero when size is at least 1: "abcdefg" with
// size 5 copies n = 4 bytes, "abcd", and puts the zero at text[4]. A smaller size leaves the
// buffer untouched and answers 0 without asking the client; a name not found leaves an empty
// string and answers -1.
int32_t Dispatcher::getText(const char* name, char* text, int32_t size) {
  if (size < 1) return 0;
  DString value;
  const int32_t r = getText(name, value);
  const int32_t n = value.length() < size - 1 ? value.length() : size - 1;
  std::memcpy(text, value.text(), static_cast<size_t>(n));
  text[n] = 0;
  return r;
}

int32_t Dispatcher::getDate(const char* name, DateTime& date) {
  // Cleared first, so a missing property, a value of another type or a failed conversion leaves a
  // cleared date. The last two still answer 0.
  date.clear();
  VARIANT v;
  lx::VariantInit(&v);
  const int32_t r = getProperty(name, &v);
  if (r == 0 && (v.vt & lx::VT_TYPEMASK) == lx::VT_DATE) {
    lx::SystemTime st;
    // convert follows VariantTimeToSystemTime, where nonzero means success, the reverse of an
    // HRESULT.
    if (OleAut32Dll::instance().convert(v.date, &st) != 0) {
      date.setFromSystemTime(st);
      // A client's date is local time.
      date.zone = static_cast<int16_t>(DateTime::zoneMinutes());
      date.daylight = static_cast<int16_t>(DateTime::daylightAdjustment());
    }
  }
  lx::VariantClear(&v);
  return r;
}

void Dispatcher::logTypeInfo(const char* label) {
  if (!debugLogIsActive()) return;
  // Fills typeInfoCount_ if no property read has done so yet. An invalid dispatcher is never
  // asked, hence the separate "(none)" below.
  initTypeInfo();
  XString line(512);
  line.appendText(label ? label : "").appendText("IDispatch Object ");
  if (!valid_)
    line.appendText("(none)");
  else if (typeInfoCount_ == 0)
    line.appendText("with no type information");
  else
    line.appendFormatted("with %u type information (not listed)", typeInfoCount_);
  debugLog(line);
}

// Index messages

int32_t DispatchIndexMessage(void* data, ReportMessage* message) {
  if (!message) return 0;
  // Set before the checks, so the sender finds a defined answer even when the callback pointer
  // turns out to be no live dispatcher.
  message->answer = 0;
  Dispatcher* d = Dispatcher::fromData(data);
  if (!d) {
    debugLog("Index status message -- bad callback idispatch");
    return 0;
  }
  if (message->code == lxhReportAbortQuery) {
    // CheckForAbort is optional: without it the answer stays 0. It is looked up here first so that
    // a client lacking it is not called at all.
    const DISPID id = d->getDispId("CheckForAbort");
    if (id != -1) message->answer = d->callWithResult(id);
    if (message->answer != 0) debugLogNumber("CheckForAbort answers", message->answer);
    return message->answer;
  }
  const auto* info = reinterpret_cast<const IndexProgressInfo*>(message->word4);
  // A message without progress details is still passed on, as step 0, so the client hears of it.
  if (!info) {
    d->callLong("ReceiveStep", 0);
    return 0;
  }
  // ReceiveFileInfo gets 0 when a file begins and 100 when it is done; other messages skip it and
  // go straight to the step.
  if (message->code == lxhReportFileBegin || message->code == lxhReportFileDone)
    d->callTextLong("ReceiveFileInfo", info->fileName ? info->fileName : "",
                    message->code == lxhReportFileBegin ? 0 : 100);
  d->callLong("ReceiveStep", info->step);
  // A nonzero compression percentage takes the place of the indexing one: 25 and 40 report 25,
  // while 0 and 40 report 40. If both are 0, ReceiveProgress is not called.
  const int32_t percent = info->compressPercentDone != 0 ? info->compressPercentDone : info->percentDone;
  if (percent != 0) d->callLong("ReceiveProgress", percent);
  return 0;
}

// OleAut32Dll: the layer's own conversion stands in for the system library.

OleAut32Dll::OleAut32Dll() {
  convert_ = &lx::VariantTimeToSystemTime;
  debugLog("OleAut32Dll loaded");
}

OleAut32Dll::~OleAut32Dll() { convert_ = nullptr; }

OleAut32Dll& OleAut32Dll::instance() {
  static OleAut32Dll dll;
  return dll;
}

int OleAut32Dll::convert(lx::DATE date, lx::SystemTime* st) {
  // Without a conversion function the answer is 0, the same as for a failed conversion, so getDate
  // needs no check of its own.
  if (!convert_) return 0;
  debugLog("Calling VariantTimeToSystemTime...");
  const int r = convert_(date, st);
  debugLog("Calling VariantTimeToSystemTime...Done");
  return r;
}
