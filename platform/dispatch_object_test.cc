/*
 * Exercises the dispatch layer through a small object whose three-row member table goes to the
 * base constructor. Calls enter through GetIDsOfNames and Invoke, pass through the lambdas of the
 * table and end in two plain fields that the tests read directly. Callers hand arguments over last
 * first, while the lambdas index them in declared order. The object sits on the stack where a test
 * only invokes it, and on the heap where Release has to end it.
 */
#include "platform/dispatch_object.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace lx;

constexpr GUID kCounterIid = {0x12345678, 0x1111, 0x2222, {9, 8, 7, 6, 5, 4, 3, 2}};

// An object with one method, one read-only and one stored property.
class Counter : public DispatchObject {
 public:
  Counter() : DispatchObject(table(), kCounterIid) {}
  // Kept outside the object so that it can be read after the delete. Any Counter that dies sets
  // it, so a test resets it first.
  static bool& destroyed() {
    static bool d = false;
    return d;
  }
  ~Counter() override { destroyed() = true; }

  int32_t total = 0;
  std::string label = "start";

 private:
  // Runs while the base is being constructed, before total and label exist, so it is static and
  // touches no field. The rows are built once, on the first call.
  static const DispatchTable& table() {
    static const DispatchTable t = {
        {"Add",
         1,
         MemberKind::kMethod,
         VT_I4,
         {VT_BSTR, VT_I4},
         [](DispatchObject& self, VARIANT* args, VARIANT* result) {
           // The cast holds because this private table is given only to Counter's own constructor.
           auto& c = static_cast<Counter&>(self);
           // The arguments arrive converted to the declared types, so the union members are read
           // without a look at vt.
           c.label = textFromBstr(args[0].bstrVal);
           c.total += args[1].lVal;
           *result = variantOfI4(c.total);
           return S_OK;
         },
         nullptr},
        {"Total",
         2,
         MemberKind::kReadOnly,
         VT_I4,
         {},
         [](DispatchObject& self, VARIANT*, VARIANT* result) {
           *result = variantOfI4(static_cast<Counter&>(self).total);
           return S_OK;
         },
         nullptr},
        {"Label",
         3,
         MemberKind::kStored,
         VT_BSTR,
         {},
         [](DispatchObject& self, VARIANT*, VARIANT* result) {
           *result = variantOfText(static_cast<Counter&>(self).label.c_str());
           return S_OK;
         },
         [](DispatchObject& self, const VARIANT& value) {
           static_cast<Counter&>(self).label = textFromBstr(value.bstrVal);
           return S_OK;
         }},
    };
    return t;
  }
};

DISPID idOf(IDispatch& d, const char16_t* name) {
  BSTR n = SysAllocString(name);
  // No member has id 99. A failed lookup that writes DISPID_UNKNOWN gives -1, and one that leaves
  // any other value gives -99.
  DISPID id = 99;
  const HRESULT hr = d.GetIDsOfNames(IID_NULL, &n, 1, LOCALE_SYSTEM_DEFAULT, &id);
  SysFreeString(n);
  return hr == S_OK ? id : (id == DISPID_UNKNOWN ? -1 : -99);
}

TEST(DispatchObject, NamesMatchInAnyCase) {
  auto* c = new Counter;
  EXPECT_EQ(idOf(*c, u"Add"), 1);
  EXPECT_EQ(idOf(*c, u"tOTAL"), 2);
  EXPECT_EQ(idOf(*c, u"LABEL"), 3);
  EXPECT_EQ(idOf(*c, u"Missing"), -1);
  // A start value other than 0 shows that the call itself writes the count.
  uint32_t count = 7;
  EXPECT_EQ(c->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  c->Release();
}

TEST(DispatchObject, MethodSeesArgumentsInOrderAndCoerced) {
  Counter c;
  // Add declares text, then integer, so "5" is its second argument and has to be converted to the
  // number 5.
  VARIANT args[2] = {variantOfText("5"), variantOfText("first")};  // last first
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(c.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(c.label, "first");
  EXPECT_EQ(c.total, 5);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 5);

  VARIANT bad[2] = {variantOfText("five"), variantOfText("x")};
  DISPPARAMS badParams{bad, nullptr, 2, 0};
  uint32_t argError = 9;
  EXPECT_EQ(c.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &badParams, &result, nullptr, &argError), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 0u);  // the integer, last in the array's order
  // The same array with a count of 1 is one argument short of Add's two.
  DISPPARAMS one{args, nullptr, 1, 0};
  EXPECT_EQ(c.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(c.Invoke(42, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // Still the 5 of the first call: no refused call reached the lambda.
  EXPECT_EQ(c.total, 5);
  // The caller keeps ownership of the arguments and frees their strings after Invoke.
  for (VARIANT& v : args) VariantClear(&v);
  for (VARIANT& v : bad) VariantClear(&v);
}

TEST(DispatchObject, PropertiesReadAndWrite) {
  Counter c;
  c.total = 3;
  // A property write passes its value as a named argument under this id, hence the 1 for named
  // arguments in DISPPARAMS.
  DISPID put = DISPID_PROPERTYPUT;
  VARIANT value = variantOfText("new");
  DISPPARAMS write{&value, &put, 1, 1};
  ASSERT_EQ(c.Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &write, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(c.label, "new");

  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(c.Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(textFromBstr(result.bstrVal), "new");
  VariantClear(&result);

  // A read-only property refuses a write with an exception and stays.
  VARIANT number = variantOfI4(8);
  DISPPARAMS writeTotal{&number, &put, 1, 1};
  EXCEPINFO info;
  EXPECT_EQ(c.Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &writeTotal, nullptr, &info, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
  EXPECT_FALSE(textFromBstr(info.bstrDescription).empty());
  // The description string belongs to the caller once Invoke has filled it in.
  SysFreeString(info.bstrDescription);
  EXPECT_EQ(c.total, 3);
  // Some callers cannot tell a property read from a call and send both flags; the read must still
  // work.
  ASSERT_EQ(c.Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.lVal, 3);
  VariantClear(&value);
}

TEST(DispatchObject, InterfacesAndReferenceCounts) {
  Counter::destroyed() = false;
  auto* c = new Counter;
  void* p = nullptr;
  ASSERT_EQ(c->QueryInterface(IID_IUnknown, &p), S_OK);
  EXPECT_EQ(p, static_cast<IDispatch*>(c));
  ASSERT_EQ(c->QueryInterface(IID_IDispatch, &p), S_OK);
  ASSERT_EQ(c->QueryInterface(kCounterIid, &p), S_OK);
  // One reference from creation and one for each of the three successful queries.
  EXPECT_EQ(c->refCount(), 4u);
  // p still holds the object from the query before, so the null below shows that a refused query
  // clears it.
  EXPECT_EQ(c->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  for (int i = 0; i < 3; ++i) c->Release();
  EXPECT_FALSE(Counter::destroyed());
  EXPECT_EQ(c->Release(), 0u);
  EXPECT_TRUE(Counter::destroyed());
}

}  // namespace
