/*
 * Drives a Dispatcher against a scripted FakeClient and checks what comes back as well as what
 * reached the client. A test registers methods or properties on the fake, builds the Dispatcher on
 * it, calls by name or DISPID, and compares the answers; where arguments matter it also compares
 * the text record in client.calls(). The answers overlap: -1 stands for a missing name or object,
 * 0 for a failed call or an unwanted result, and a client may itself answer either value. The
 * cases therefore look at lastCallFailed or the call record where the number alone would not tell.
 */
#include "API/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "OBJECTS/debug_log.h"
#include "tests/support/fake_client.h"
#include "tests/support/pinned_zone.h"
#include "tests/support/temp_dir.h"

namespace {

using lx::VARIANT;
using lxtest::FakeClient;

TEST(Dispatcher, SendsArgumentsInOrderWithDummyForNullText) {
  FakeClient client;
  client.method("Take", {lx::VT_BSTR, lx::VT_I4, lx::VT_I4});
  client.method("TakeOne", {lx::VT_BSTR});
  Dispatcher d(&client);
  ASSERT_TRUE(d.isValid());
  const lx::DISPID take = d.getDispId("Take");
  // With -1 the invokes below would answer -1 and call nothing, so the test stops here.
  ASSERT_NE(take, -1);
  EXPECT_EQ(d.invoke(take, false, true, "first", 2, 7, -8), 0);
  EXPECT_EQ(d.invoke(take, false, true, nullptr, 2, 1, 2), 0);
  EXPECT_EQ(d.callText("TakeOne", nullptr), 0);
  // Null turns into "dummy" both in a direct invoke and through callText, and the integers keep
  // their order and sign behind the text.
  EXPECT_EQ(client.calls(),
            (std::vector<std::string>{"Take(\"first\", 7, -8)", "Take(\"dummy\", 1, 2)", "TakeOne(\"dummy\")"}));
}

TEST(Dispatcher, NamesInAnyCaseAndMissingMethodsSkipped) {
  FakeClient client;
  client.method("receivefileinfo", {lx::VT_BSTR, lx::VT_I4});
  Dispatcher d(&client);
  EXPECT_EQ(d.callTextLong("ReceiveFileInfo", "a.txt", 100), 0);
  EXPECT_EQ(d.callTextLong("RECEIVEFILEINFO", "b.txt", 0), 0);
  EXPECT_EQ(d.callText("ReceiveNothing", "x"), -1);
  EXPECT_EQ(d.callWithResult("CheckForAbort"), -1);
  EXPECT_EQ(d.getDispId("Absent"), -1);
  // The id of an absent name can be passed straight on: invoke answers -1 for it, and the record
  // below shows that no call was made.
  EXPECT_EQ(d.invoke(-1, true, false, nullptr, 0, 0, 0), -1);
  EXPECT_EQ(client.calls(),
            (std::vector<std::string>{"receivefileinfo(\"a.txt\", 100)", "receivefileinfo(\"b.txt\", 0)"}));
}

TEST(Dispatcher, FailedCallAnswersZero) {
  FakeClient client;
  client.failing("Boom");
  Dispatcher d(&client);
  EXPECT_EQ(d.callWithResult("Boom"), 0);
  // The 0 above could equally be a method's own result; this flag tells a failure apart from it.
  EXPECT_TRUE(d.lastCallFailed());
  EXPECT_EQ(client.calls().size(), 1u);
}

TEST(Dispatcher, ResultsKeepTheirSign) {
  struct Case {
    const char* name;
    VARIANT value;
    int32_t expected;
  };
  // 70000 needs more than 16 bits and would come back as 4464 if cut to them. The VT_I2 value -1
  // is 0xFFFF and would come back as 65535 without sign extension.
  const Case cases[] = {
      {"I4", lx::variantOfI4(-2), -2},
      {"I4Big", lx::variantOfI4(70000), 70000},
      {"I2", lx::variantOfI2(-1), -1},
      {"I2Two", lx::variantOfI2(-2), -2},
      {"BoolTrue", lx::variantOfBool(true), lx::VARIANT_TRUE},
      {"BoolFalse", lx::variantOfBool(false), 0},
  };
  FakeClient client;
  for (const Case& c : cases) client.answering(c.name, c.value);
  Dispatcher d(&client);
  for (const Case& c : cases) EXPECT_EQ(d.callWithResult(c.name), c.expected) << c.name;
  // No result wanted: 0 whatever the client answers.
  EXPECT_EQ(d.invoke(d.getDispId("I4"), false, false, nullptr, 0, 0, 0), 0);
}

TEST(Dispatcher, InvalidForNullOrNonObjectVariants) {
  // The count covers the whole process, so it is compared with a starting value. The four invalid
  // dispatchers below are still in scope at the check and count as live too.
  const int32_t before = Dispatcher::liveCount();
  Dispatcher none(static_cast<lx::IDispatch*>(nullptr));
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.callWithResult("CheckForAbort"), -1);
  Dispatcher nullVariant(static_cast<const VARIANT*>(nullptr));
  EXPECT_FALSE(nullVariant.isValid());
  VARIANT number = lx::variantOfI4(3);
  Dispatcher notObject(&number);
  EXPECT_FALSE(notObject.isValid());
  VARIANT empty = lx::variantOfDispatch(nullptr);
  Dispatcher nullObject(&empty);
  EXPECT_FALSE(nullObject.isValid());
  EXPECT_EQ(Dispatcher::liveCount(), before + 4);

  FakeClient client;
  VARIANT v = lxtest::clientVariant(client);
  {
    Dispatcher d(&v);
    EXPECT_TRUE(d.isValid());
    EXPECT_EQ(client.refCount(), 3u);  // the test's, the VARIANT's, the dispatcher's
    EXPECT_EQ(Dispatcher::fromData(&d), &d);
  }
  // Leaving the block destroyed d, which gave back its reference; the VARIANT keeps its own until
  // VariantClear.
  EXPECT_EQ(client.refCount(), 2u);
  lx::VariantClear(&v);
  int local = 0;
  EXPECT_EQ(Dispatcher::fromData(&local), nullptr);
}

TEST(Dispatcher, ReadsTextProperties) {
  FakeClient client;
  client.text("Title", "Caf\xE9 report");
  client.property("Count", [] { return lx::variantOfI4(4); });
  Dispatcher d(&client);
  DString text;
  EXPECT_EQ(d.getText("title", text), 0);
  EXPECT_STREQ(text.text(), "Caf\xE9 report");
  // Room for four characters and the terminator, so "Caf\xE9 report" is cut after the accented
  // letter, which is a single byte in Windows-1252.
  char small[5];
  EXPECT_EQ(d.getText("Title", small, sizeof small), 0);
  EXPECT_STREQ(small, "Caf\xE9");
  // The name exists, so the answer is 0. text still holds the title from above, so finding it
  // empty proves that it was cleared.
  EXPECT_EQ(d.getText("Count", text), 0);  // not a text
  EXPECT_STREQ(text.text(), "");
  EXPECT_EQ(d.getText("Missing", text), -1);
}

TEST(Dispatcher, ReadsDatesAsLocalTime) {
  // getDate answers local time; with the zone pinned to UTC the hour stays 18 on any machine.
  lxtest::PinnedZone zone("UTC");
  // 1 January 2000 18:30:15, counted from the DATE epoch by the civil days.
  const double day = static_cast<double>(lx::daysFromCivil(2000, 1, 1) - lx::daysFromCivil(1899, 12, 30));
  FakeClient client;
  // A DATE counts days, with the time as a fraction: 18:30:15 is 66615 seconds, or about 0.771 of
  // a day, added to day 36526.
  client.property("When", [day] { return lx::variantOfDate(day + (18 * 3600 + 30 * 60 + 15) / 86400.0); });
  client.text("NotADate", "1/1/2000");
  Dispatcher d(&client);
  DateTime when;
  ASSERT_EQ(d.getDate("When", when), 0);
  EXPECT_EQ(when.year, 2000);
  EXPECT_EQ(when.month, 1);
  EXPECT_EQ(when.day, 1);
  EXPECT_EQ(when.hour, 18);
  EXPECT_EQ(when.minute, 30);
  EXPECT_EQ(when.second, 15);
  DateTime other;
  // Starts from a filled date, so that isEmpty below shows the clearing and not just an untouched
  // object.
  other.setNow();
  EXPECT_EQ(d.getDate("NotADate", other), 0);
  EXPECT_TRUE(other.isEmpty());
  EXPECT_EQ(d.getDate("Missing", other), -1);
  EXPECT_TRUE(other.isEmpty());
}

TEST(Dispatcher, FailureCodesHaveNames) {
  EXPECT_STREQ(hresultName(lx::DISP_E_EXCEPTION), "DISP_E_EXCEPTION");
  EXPECT_STREQ(hresultName(lx::E_FAIL), "E_FAIL");
  // Looked up again by the low 16 bits.
  EXPECT_STREQ(hresultName(static_cast<lx::HRESULT>(0x12340001u)), "S_FALSE");
  EXPECT_STREQ(hresultName(static_cast<lx::HRESULT>(0x8123ABCDu)), "Unknown");
}

TEST(Dispatcher, FailedInvokeIsLoggedWithItsSignature) {
  lxtest::TempDir dir;
  const std::string log = dir.file("d.log");
  lxhsDebugLogEx(log.c_str(), 0);
  FakeClient client;
  client.failing("Boom");
  Dispatcher d(&client);
  // Boom takes nothing: the call with arguments is refused by the layer,
  // the one without reaches the client, which fails.
  d.invoke(d.getDispId("Boom"), true, true, "t", 2, 1, 2, "Boom");
  d.invoke(d.getDispId("Boom"), false, false, nullptr, 0, 0, 0, "Boom");
  lxhsDebugLogEx("", 0);
  const std::string text = lxtest::readFile(log);
  EXPECT_NE(text.find("Invoke Failed"), std::string::npos);
  // The logged signature follows the invoke arguments: hasText gives the String, a longCount of 2
  // gives two Longs, and wantResult gives "As Long". The second call has none of these and logs a
  // bare "function()".
  EXPECT_NE(text.find("Unable to invoke: function(S as String, L as Long, L as Long) As Long Result = 8002000e = "
                      "\"DISP_E_BADPARAMCOUNT\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Unable to invoke: function() Result = 80004005 = \"E_FAIL\""), std::string::npos) << text;
}

}  // namespace
