/*
 * Tests the shared base of the automation objects through a small sample class: the library lock
 * that follows an object's life, the field rows, the bounded append and the identifiers. The two
 * helpers go through Invoke as a client would, so member lookup and value conversion are tested
 * along with the row functions. The sample's fields are public, so a test can compare what Invoke
 * did with what is really stored.
 */
#include "API/automation_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lx {
namespace {

class Sample : public AutomationObject {
 public:
  static const DispatchTable& table() {
    // A function static, so one table serves every Sample and is still there after the constructor
    // that passed it on has returned.
    static const DispatchTable t = {
        automation::storedText<Sample>("Name", 1, &Sample::name),
        automation::storedSwitch<Sample>("Flag", 2, &Sample::flag),
        automation::storedLong<Sample>("Count", 3, &Sample::count),
        automation::readOnlyShort<Sample>("Version", 4, &Sample::version),
    };
    return t;
  }
  Sample() : AutomationObject(table(), kIidOptions) {}

  std::string name;
  int32_t flag = 0;
  int32_t count = 0;
  int16_t version = 5;
};

// Takes over value and clears it after the call, so a caller can pass a freshly made text.
// IDispatch requires the new value of a property to be the argument named DISPID_PROPERTYPUT.
HRESULT put(Sample& s, DISPID id, VARIANT value) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p{&value, &named, 1, 1};
  const HRESULT hr = s.Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
  VariantClear(&value);
  return hr;
}

// The caller owns the result and has to clear it when it holds text.
VARIANT get(Sample& s, DISPID id) {
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(s.Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &out, nullptr, nullptr), S_OK);
  return out;
}

TEST(AutomationObject, HoldsOneLibraryLockWhileItLives) {
  const long before = automationLibraryLocks();
  auto* a = new Sample;
  auto* b = new Sample;
  EXPECT_EQ(automationLibraryLocks(), before + 2);
  a->Release();
  EXPECT_EQ(automationLibraryLocks(), before + 1);
  b->Release();
  EXPECT_EQ(automationLibraryLocks(), before);
}

TEST(AutomationObject, FieldRowsReadAndWriteTheirFields) {
  auto* s = new Sample;
  // The byte E9 lies above ASCII, so the text comes back unchanged only if both conversions use
  // the same code page.
  EXPECT_EQ(put(*s, 1, variantOfText("caf\xE9")), S_OK);
  EXPECT_EQ(s->name, "caf\xE9");
  VARIANT v = get(*s, 1);
  EXPECT_EQ(textFromBstr(v.bstrVal), "caf\xE9");
  VariantClear(&v);

  // Any non-zero number is on; it reads back as VARIANT_TRUE.
  EXPECT_EQ(put(*s, 2, variantOfI4(7)), S_OK);
  EXPECT_EQ(s->flag, 1);
  v = get(*s, 2);
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(v.boolVal, VARIANT_TRUE);
  EXPECT_EQ(put(*s, 2, variantOfBool(false)), S_OK);
  EXPECT_EQ(s->flag, 0);

  // The row reads lVal without looking at the type, so the text must have become a VT_I4 before
  // the row's function runs.
  EXPECT_EQ(put(*s, 3, variantOfText("42")), S_OK);
  EXPECT_EQ(s->count, 42);

  // A read-only row has no put function; the write must fail and leave the 5 in place.
  EXPECT_NE(put(*s, 4, variantOfI2(9)), S_OK);
  v = get(*s, 4);
  EXPECT_EQ(v.iVal, 5);
  s->Release();
}

TEST(AutomationObject, BoundedTextKeepsExactlyItsLimit) {
  struct Case {
    int32_t max;
    std::vector<std::string> writes;
    std::string kept;
    bool full;
  };
  // With a limit of 10, "abcdef" gives 6 bytes, "ghijkl" only its first 4, and "mn" none because
  // full is already set: 10 bytes are kept and 10 are reported as taken.
  const Case cases[] = {
      {0, {"abcdef", "ghij"}, "abcdefghij", false},  // below 1: no limit
      {-3, {"abc"}, "abc", false},
      {10, {"abcdef", "ghij"}, "abcdefghij", false},  // an exact fit is not full
      {10, {"abcdef", "ghijkl", "mn"}, "abcdefghij", true},
      {4, {"abcdef", "gh"}, "abcd", true},
  };
  for (const Case& c : cases) {
    std::string text;
    bool full = false;
    size_t offered = 0;
    int32_t taken = 0;
    for (const std::string& w : c.writes) {
      offered += w.size();
      taken += appendBounded(text, full, c.max, w.data(), static_cast<int32_t>(w.size()));
    }
    EXPECT_EQ(text, c.kept) << c.max;
    EXPECT_EQ(full, c.full) << c.max;
    EXPECT_EQ(static_cast<size_t>(taken), text.size()) << c.max;
    EXPECT_LE(text.size(), offered);
  }
}

TEST(AutomationObject, IdentifiersAreDistinct) {
  const GUID* ids[] = {&kLibidLexcore,         &kClsidServer,        &kIidServer,          &kClsidSearchJob,
                       &kIidSearchJob,         &kClsidOptions,       &kIidOptions,         &kClsidFileConverter,
                       &kIidFileConverter,     &kClsidIndexJob,      &kIidIndexJob,        &kClsidWordListBuilder,
                       &kIidWordListBuilder,   &kClsidSearchResults, &kIidSearchResults,   &kClsidJobErrorInfo,
                       &kIidJobErrorInfo,      &kClsidSearchReportJob, &kIidSearchReportJob};
  for (size_t i = 0; i < std::size(ids); ++i)
    for (size_t j = i + 1; j < std::size(ids); ++j) EXPECT_FALSE(*ids[i] == *ids[j]) << i << " " << j;
}

}  // namespace
}  // namespace lx
