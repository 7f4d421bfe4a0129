/*
 * Checks the Automation strings and values: BSTR length and code page conversion, VARIANT copying
 * and type change, and DATE to calendar fields and back. Expected characters come from
 * windows1252ToCodePoint and the round-trip day counts from daysFromCivil, so those tests compare
 * two routes to one result. A VARIANT has no destructor, so text is freed by hand, through
 * VariantClear or SysFreeString.
 */
#include "platform/ole_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/char_maps.h"

namespace {

using namespace lx;

TEST(Bstr, CarriesLengthAndConvertsThroughTheCodePage) {
  // Bytes above 0x7F: e acute, the euro sign, a C1 control left undefined.
  const std::string text = "caf\xE9 \x80 \x81!";
  BSTR s = bstrFromText(text.c_str());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SysStringLen(s), text.size());
  // The cast to unsigned char keeps a byte such as 0xE9 from turning negative where char is
  // signed, which would look up the wrong code.
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(static_cast<uint32_t>(s[i]), windows1252ToCodePoint(static_cast<unsigned char>(text[i]))) << i;
  EXPECT_EQ(s[text.size()], 0);
  EXPECT_EQ(textFromBstr(s), text);
  SysFreeString(s);
}

TEST(Bstr, NullAndEmbeddedNulAndForeignCharacters) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(textFromBstr(nullptr), "");
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);

  const char16_t units[] = {u'a', 0, u'b', 0x0416 /* Cyrillic */, 0xD83D, 0xDE00 /* one pair */};
  BSTR s = SysAllocStringLen(units, 6);
  EXPECT_EQ(SysStringLen(s), 6u);
  // The explicit 5 keeps the embedded NUL from ending the expected string. Six units give five
  // characters because the surrogate pair becomes a single '?'.
  EXPECT_EQ(textFromBstr(s), std::string("a\0b??", 5));
  SysFreeString(s);

  BSTR blank = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(SysStringLen(blank), 3u);
  EXPECT_EQ(blank[0], 0);
  SysFreeString(blank);
}

TEST(Variant, CopyMakesItsOwnText) {
  VARIANT a = variantOfText("alpha");
  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(a.bstrVal, b.bstrVal);
  // The source is cleared first: had the copy shared its text, b would now point at freed memory.
  VariantClear(&a);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(textFromBstr(b.bstrVal), "alpha");
  VariantClear(&b);
}

struct Change {
  VARIANT from;
  VARTYPE to;
  HRESULT hr;
  int32_t value;  // of the number-like result
};

// The default 12345 matches no expected value in the table, so a result of an unforeseen type
// fails the comparison.
int32_t numberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_BOOL: return v.boolVal;
    default: return 12345;
  }
}

TEST(Variant, ChangesTypeAmongTheUsedForms) {
  const Change cases[] = {
      {variantOfI2(-1), VT_I4, S_OK, -1},         {variantOfI4(70000), VT_I2, DISP_E_OVERFLOW, 0},
      {variantOfI4(-32768), VT_I2, S_OK, -32768}, {variantOfBool(true), VT_I4, S_OK, -1},
      {variantOfI4(5), VT_BOOL, S_OK, -1},        {variantOfI4(0), VT_BOOL, S_OK, 0},
      {variantOfText(" 42 "), VT_I4, S_OK, 42},   {variantOfText("4x"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {variantOfText("True"), VT_BOOL, S_OK, -1}, {variantOfDate(2.5), VT_I4, S_OK, 2},  // half to even
      {variantOfDate(3.5), VT_I4, S_OK, 4},
  };
  for (const Change& c : cases) {
    VARIANT out;
    VariantInit(&out);
    // This copies the bits only, so from and the table entry share one BSTR. Clearing from frees
    // it, and the entry must not be used or cleared afterwards.
    VARIANT from = c.from;
    EXPECT_EQ(VariantChangeType(&out, &from, 0, c.to), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, c.to);
      EXPECT_EQ(numberOf(out), c.value);
    }
    VariantClear(&out);
    VariantClear(&from);
  }
  VARIANT n = variantOfI4(-17), text;
  VariantInit(&text);
  ASSERT_EQ(VariantChangeType(&text, &n, 0, VT_BSTR), S_OK);
  EXPECT_EQ(textFromBstr(text.bstrVal), std::to_string(-17));
  VariantClear(&text);
  // In place.
  VARIANT same = variantOfText("9");
  // With one object as source and destination, the text has to be read before clearing the
  // destination frees it.
  ASSERT_EQ(VariantChangeType(&same, &same, 0, VT_I2), S_OK);
  EXPECT_EQ(same.vt, VT_I2);
  EXPECT_EQ(same.iVal, 9);
}

// The fraction counts forward within the day even for negative dates: -1.25 is day -1, 29
// December, plus a quarter day, hence 06:00.
TEST(VariantTime, ConvertsDaysAndFractions) {
  struct Case {
    DATE date;
    int year, month, day, hour, minute, second;
  };
  // Day 0 is 30 December 1899; the epoch's neighbours are counted by hand.
  const Case cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0}, {1.0, 1899, 12, 31, 0, 0, 0},   {2.0, 1900, 1, 1, 0, 0, 0},
      {2.5, 1900, 1, 1, 12, 0, 0},  {-1.25, 1899, 12, 29, 6, 0, 0}, {33.0, 1900, 2, 1, 0, 0, 0},
      {60.0, 1900, 2, 28, 0, 0, 0}, {61.0, 1900, 3, 1, 0, 0, 0},  // 1900 is no leap year
  };
  for (const Case& c : cases) {
    SystemTime st;
    ASSERT_EQ(VariantTimeToSystemTime(c.date, &st), 1) << c.date;
    EXPECT_EQ(st.year, c.year) << c.date;
    EXPECT_EQ(st.month, c.month) << c.date;
    EXPECT_EQ(st.day, c.day) << c.date;
    EXPECT_EQ(st.hour, c.hour) << c.date;
    EXPECT_EQ(st.minute, c.minute) << c.date;
    EXPECT_EQ(st.second, c.second) << c.date;
  }
  SystemTime st;
  // Three million days is over 8200 years, which lands past 9999. NAN compares false with
  // everything, so it needs a range check that rejects it too.
  EXPECT_EQ(VariantTimeToSystemTime(3e6, &st), 0);
  EXPECT_EQ(VariantTimeToSystemTime(NAN, &st), 0);
}

TEST(VariantTime, RoundTripsToTheSecond) {
  // Seconds counted up from 1 January 2000 by the civil-day table.
  const int64_t base = daysFromCivil(2000, 1, 1) - daysFromCivil(1899, 12, 30);
  // The offsets take in both ends of a day, 13:01:01, and day 400, which crosses the leap year
  // 2000 to reach 4 February 2001 at 00:00:07.
  for (int64_t s : {0LL, 1LL, 59LL, 3600LL * 13 + 61, 86399LL, 86400LL * 400 + 7}) {
    const DATE d = static_cast<double>(base) + static_cast<double>(s) / 86400.0;
    SystemTime st;
    ASSERT_EQ(VariantTimeToSystemTime(d, &st), 1);
    const int64_t days = daysFromCivil(st.year, st.month, st.day) - daysFromCivil(2000, 1, 1);
    EXPECT_EQ(days * 86400 + st.hour * 3600 + st.minute * 60 + st.second, s);
    DATE back = 0;
    ASSERT_EQ(SystemTimeToVariantTime(&st, &back), 1);
    // The tolerance is half a second expressed in days, so a result one whole second off fails.
    EXPECT_NEAR(back, d, 0.5 / 86400.0);
  }
  SystemTime bad;
  bad.year = 2001;
  bad.month = 2;
  bad.day = 29;
  DATE d;
  // Day 29 is within 1 to 31 but not within February 2001, so the check must know the month's
  // length.
  EXPECT_EQ(SystemTimeToVariantTime(&bad, &d), 0);
}

}  // namespace
