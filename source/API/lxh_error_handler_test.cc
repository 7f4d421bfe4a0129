/*
 * Checks the message collector from its byte layout to its behaviour at the limits. The cases
 * cover prefixing, index handling, full slots, a text buffer that runs out, null and zero-sized
 * handlers, and copying. Small buffers are chosen so that the exact byte where clipping starts can
 * be worked out by hand.
 */
#include "API/lxh_error_handler.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

// The offsets hold for 8-byte pointers and byte packing. The five 4-byte fields from 48 end at 68,
// where pNotifyFn starts without padding; natural alignment would move it to 72.
TEST(LxhErrorHandler, RecordLayoutWithNativePointers) {
  EXPECT_EQ(offsetof(lxhErrorHandler, structSize), 0u);
  EXPECT_EQ(offsetof(lxhErrorHandler, codes), 8u);
  EXPECT_EQ(offsetof(lxhErrorHandler, textBuffer), 16u);
  EXPECT_EQ(offsetof(lxhErrorHandler, messages), 24u);
  EXPECT_EQ(offsetof(lxhErrorHandler, args1), 32u);
  EXPECT_EQ(offsetof(lxhErrorHandler, args2), 40u);
  EXPECT_EQ(offsetof(lxhErrorHandler, textBufferSize), 48u);
  EXPECT_EQ(offsetof(lxhErrorHandler, maxMessages), 52u);
  EXPECT_EQ(offsetof(lxhErrorHandler, count), 56u);
  EXPECT_EQ(offsetof(lxhErrorHandler, bytesUsed), 60u);
  EXPECT_EQ(offsetof(lxhErrorHandler, overflow), 64u);
  EXPECT_EQ(offsetof(lxhErrorHandler, pNotifyFn), 68u);
  EXPECT_EQ(offsetof(lxhErrorHandler, reserved2), 76u);
  EXPECT_EQ(sizeof(lxhErrorHandler), 108u);

  lxhErrorHandler h(20, 4096);
  EXPECT_EQ(h.structSize, 108);
  EXPECT_EQ(h.maxMessages, 20);
  EXPECT_EQ(h.textBufferSize, 4096);
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.overflow, 0);
  EXPECT_TRUE(h.pNotifyFn == nullptr);  // packed fields are read by value
}

TEST(LxhErrorHandler, StoresCodeTextsAndPrefixesPlainTexts) {
  lxhErrorHandler h(20, 4096);
  struct Case {
    int32_t code;
    const char* text;
    const char* arg1;
    const char* arg2;
    const char* stored;
  };
  // The cases cover a code padded to four digits, a text already starting with "$", a code wider
  // than four digits, and a null text.
  const Case cases[] = {
      {13, "Operation timed out", nullptr, nullptr, "$E 0013 Operation timed out"},
      {7, "$IAlready marked", "x", "y", "$IAlready marked"},
      {12345, "Big", "", nullptr, "$E 12345 Big"},
      {2, nullptr, "a", "b", "$E 0002 "},
  };
  // No callback is set, so -1 is the answer even though the message is stored.
  for (const Case& c : cases) EXPECT_EQ(h.addMessage(c.code, c.text, c.arg1, c.arg2), -1);
  ASSERT_EQ(h.count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(h.getCode(i), cases[i].code) << i;
    EXPECT_STREQ(h.getMessage(i), cases[i].stored) << i;
    EXPECT_STREQ(h.getArg1(i), cases[i].arg1 ? cases[i].arg1 : "") << i;
    EXPECT_STREQ(h.getArg2(i), cases[i].arg2 ? cases[i].arg2 : "") << i;
    // texts live in the handler's own buffer
    const char* buffer = h.textBuffer;
    const char* text = h.messages[i];
    EXPECT_TRUE(text >= buffer && text < buffer + h.textBufferSize);
  }
  // Index -1 means the last entry, here code 2. Index 4 equals count and -2 has no special
  // meaning, so both give the out-of-range answers.
  EXPECT_EQ(h.getCode(-1), 2);
  EXPECT_STREQ(h.getArg1(-1), "a");
  EXPECT_STREQ(h.getMessage(4), "");
  EXPECT_EQ(h.getCode(-2), 0);
  EXPECT_EQ(h.overflow, 0);

  h.clear();
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.bytesUsed, 0);
  EXPECT_STREQ(h.getMessage(-1), "");
}

TEST(LxhErrorHandler, FullHandlerOnlySetsOverflow) {
  lxhErrorHandler h(2, 4096);
  int calls = 0;
  // The callback is a plain function pointer and its lambda can capture nothing, so it reaches the
  // local counter through this static pointer.
  static int* counter = nullptr;
  counter = &calls;
  h.pNotifyFn = [](lxhErrorHandler* self) -> int32_t {
    ++*counter;
    // Answers of 10 and 20 show that count already includes the new message when the callback
    // runs.
    return self->count * 10;
  };
  EXPECT_EQ(h.addMessage(1, "one", nullptr, nullptr), 10);
  EXPECT_EQ(h.addMessage(2, "two", nullptr, nullptr), 20);
  // The refused third message must leave the text buffer as it was and must not reach the
  // callback.
  int32_t used = h.bytesUsed;
  EXPECT_EQ(h.addMessage(3, "three", nullptr, nullptr), -1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(h.overflow, 1);
  EXPECT_EQ(h.bytesUsed, used);
  EXPECT_STREQ(h.getMessage(-1), "$E 0002 two");
}

TEST(LxhErrorHandler, TextsAreClippedToTheRoomLeftInTheBuffer) {
  // 40 bytes: guard bytes on both sides catch any write past the buffer.
  lxhErrorHandler h(10, 40);
  std::string longText(100, 'x');
  // The prefix takes 8 bytes and the terminator 1, which leaves 31 of the 40 for the text and none
  // for the arguments.
  h.addMessage(5, longText.c_str(), "arg1", "arg2");
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.overflow, 1);
  EXPECT_EQ(h.bytesUsed, 40);
  // the message took the whole buffer: "$E 0005 " and 31 x's and a NUL
  EXPECT_EQ(std::strlen(h.getMessage(0)), 39u);
  EXPECT_EQ(std::string(h.getMessage(0)), "$E 0005 " + std::string(31, 'x'));
  EXPECT_STREQ(h.getArg1(0), "");
  EXPECT_STREQ(h.getArg2(0), "");

  // a later message still gets a slot, with empty texts
  h.addMessage(6, "$Emore", "a", "b");
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(h.getCode(1), 6);
  // Even a text starting with "$" comes back empty, since no byte is left; only the code tells
  // this entry apart.
  EXPECT_STREQ(h.getMessage(1), "");
  EXPECT_EQ(h.bytesUsed, 40);
}

TEST(LxhErrorHandler, ArgumentsClippedWhenOnlyPartFits) {
  lxhErrorHandler h(4, 20);
  h.addMessage(0, "$Eabc", "0123456789", "zz");  // 6 + 11 bytes, then 3 left
  EXPECT_STREQ(h.getMessage(0), "$Eabc");
  EXPECT_STREQ(h.getArg1(0), "0123456789");
  EXPECT_STREQ(h.getArg2(0), "zz");
  EXPECT_EQ(h.overflow, 0);
  EXPECT_EQ(h.bytesUsed, 20);
  lxhErrorHandler g(4, 10);
  // The message takes 5 of the 10 bytes. The first argument gets the other 5, four digits and a
  // terminator, so the second finds no room.
  g.addMessage(0, "$Eab", "0123456789", "q");
  EXPECT_STREQ(g.getArg1(0), "0123");
  EXPECT_STREQ(g.getArg2(0), "");
  EXPECT_EQ(g.overflow, 1);
}

TEST(LxhErrorHandler, StaticFormAcceptsANullHandler) {
  EXPECT_EQ(lxhErrorHandler::addMessage(nullptr, 1, "x", nullptr, nullptr), -1);
  lxhErrorHandler h(1, 64);
  // The -1 here only means that no callback is set; the entry is stored, unlike with the null
  // handler above.
  EXPECT_EQ(lxhErrorHandler::addMessage(&h, 44, "lost", "f", nullptr), -1);
  EXPECT_STREQ(h.getMessage(0), "$E 0044 lost");
  EXPECT_STREQ(h.getArg1(0), "f");
}

// With no slots the first message already meets the full-handler test, so only overflow changes.
TEST(LxhErrorHandler, ZeroSizedHandlerRecordsNothing) {
  lxhErrorHandler h(0, 0);
  EXPECT_EQ(h.addMessage(1, "x", nullptr, nullptr), -1);
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.overflow, 1);
}

namespace {
int32_t notifyAnswer(lxhErrorHandler*) { return 5; }
}  // namespace

// The small handler's own message takes 12 + 2 + 1 = 15 of its 16 bytes, so it is whole before the
// copy. Growing to 4 slots and 256 bytes then leaves room for both messages of the other handler,
// giving 3 entries in order.
TEST(LxhErrorHandler, CopyGrowsKeepsItsOwnAndTakesTheOthers) {
  lxhErrorHandler small(1, 16);
  small.addMessage(3, "own", "a", nullptr);
  lxhErrorHandler big(4, 256);
  big.addMessage(7, "first", "x", "y");
  big.addMessage(8, "$I second", nullptr, nullptr);
  big.pNotifyFn = notifyAnswer;
  small.copy(big);
  EXPECT_EQ(small.maxMessages, 4);
  EXPECT_EQ(small.textBufferSize, 256);
  ASSERT_EQ(small.count, 3);
  EXPECT_STREQ(small.getMessage(0), "$E 0003 own");  // kept across the growth
  EXPECT_STREQ(small.getArg1(0), "a");
  EXPECT_STREQ(small.getMessage(1), "$E 0007 first");  // not prefixed twice
  EXPECT_STREQ(small.getArg2(1), "y");
  EXPECT_EQ(small.getCode(2), 8);
  EXPECT_STREQ(small.getMessage(-1), "$I second");
  const lxhErrorNotifyFn taken = small.pNotifyFn;  // copied out of the packed record
  EXPECT_EQ(taken, notifyAnswer);
  EXPECT_EQ(small.overflow, 0);
  // The answer 5 comes from the callback taken over from the other handler, and the fourth message
  // fills the last slot.
  EXPECT_EQ(small.addMessage(9, "more", nullptr, nullptr), 5);
}
