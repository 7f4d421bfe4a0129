/*
 * Reads error snapshots the way an automation client does: a name is looked up, the id is invoked,
 * and the result comes back in a VARIANT. The helpers call(), text() and code() wrap those steps.
 * The tests then compare a snapshot with its source list, including special indexes and a list
 * longer than the usual limit.
 */
#include "API/job_error_info.h"

#include <gtest/gtest.h>

#include <string>

namespace lx {
namespace {

VARIANT call(IDispatch* object, const char* name, VARIANT* arg) {
  // Widening char by char is right only for ASCII, which the member names are.
  std::u16string wide(name, name + std::char_traits<char>::length(name));
  char16_t* names[] = {wide.data()};
  DISPID id = 0;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
  // A null arg means a property without an index, so the argument count is 0.
  DISPPARAMS p{arg, nullptr, arg ? 1u : 0u, 0};
  VARIANT out;
  VariantInit(&out);
  // EXPECT is used because a fatal ASSERT needs a function that returns void; out stays empty if
  // the call fails.
  EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &p, &out, nullptr, nullptr), S_OK) << name;
  return out;
}

std::string text(IDispatch* object, const char* name, int32_t index) {
  VARIANT arg = variantOfI4(index);
  VARIANT out = call(object, name, &arg);
  std::string s = textFromBstr(out.bstrVal);
  // The caller owns the returned BSTR, so it is freed here, after its text has been copied into s.
  VariantClear(&out);
  return s;
}

int32_t code(IDispatch* object, int32_t index) {
  VARIANT arg = variantOfI4(index);
  // Names are matched without regard to case, as automation expects; a VT_I4 result owns no memory
  // and needs no VariantClear.
  return call(object, "code", &arg).lVal;
}

TEST(JobErrorInfo, ShowsACopyOfTheList) {
  lxhErrorHandler list(20, 4096);
  list.addMessage(7, "Unable to access folder", "/data/a", "");
  list.addMessage(116, "Bad request", "apple and", "x");
  IDispatch* info = newJobErrorInfo(list);
  ASSERT_NE(info, nullptr);
  list.addMessage(9, "later", "", "");  // the snapshot does not change

  EXPECT_EQ(call(info, "COUNT", nullptr).lVal, 2);
  EXPECT_EQ(text(info, "Message", 0), list.getMessage(0));
  EXPECT_EQ(text(info, "arg1", 0), "/data/a");
  EXPECT_EQ(code(info, 1), 116);
  EXPECT_EQ(text(info, "Arg2", 1), "x");
  info->Release();
}

TEST(JobErrorInfo, MinusOneIsTheLastAndOutsideIsEmpty) {
  lxhErrorHandler list(20, 4096);
  list.addMessage(4, "No files to index", "", "");
  list.addMessage(122, "No files retrieved", "q", "");
  IDispatch* info = newJobErrorInfo(list);
  EXPECT_EQ(code(info, -1), 122);
  EXPECT_EQ(text(info, "Arg1", -1), "q");
  // With two messages, 2 is the first index past the end. -2 does not mean the last but one: only
  // -1 counts from the back.
  for (int32_t index : {2, 3, -2, 1000}) {
    EXPECT_EQ(code(info, index), 0) << index;
    EXPECT_EQ(text(info, "Message", index), "") << index;
    EXPECT_EQ(text(info, "Arg2", index), "") << index;
  }
  info->Release();

  // In an empty list even -1 has no message to name, so the code is 0.
  lxhErrorHandler empty(0, 0);
  info = newJobErrorInfo(empty);
  EXPECT_EQ(call(info, "Count", nullptr).lVal, 0);
  EXPECT_EQ(code(info, -1), 0);
  info->Release();
}

TEST(JobErrorInfo, HoldsEveryMessageOfALongList) {
  lxhErrorHandler list(200, 64 * 1024);
  // The code equals the index, so finding 149 at position 149 proves that order is kept as well as
  // number.
  for (int32_t i = 0; i < 150; ++i) list.addMessage(i, ("message " + std::to_string(i)).c_str(), "", "");
  IDispatch* info = newJobErrorInfo(list);
  EXPECT_EQ(call(info, "Count", nullptr).lVal, 150);
  EXPECT_EQ(code(info, 149), 149);
  EXPECT_EQ(text(info, "Message", 149), list.getMessage(149));
  info->Release();
}

}  // namespace
}  // namespace lx
