/*
 * Checks the limits of the three containers: full, empty, cleared and created with capacity 0.
 * Pushes return the count, so an ignored push shows as an unchanged number.
 */
#include "OBJECTS/small_stacks.h"

#include <gtest/gtest.h>

namespace {

TEST(CharStack, PushPopAndFull) {
  CharStack s(2);
  EXPECT_EQ(s.push('a'), 1);
  EXPECT_EQ(s.push('b'), 2);
  EXPECT_EQ(s.push('c'), 2) << "a third push is ignored";
  EXPECT_EQ(s.top(), 'b');
  EXPECT_EQ(s.pop(), 'b');
  EXPECT_EQ(s.pop(), 'a');
  EXPECT_EQ(s.pop(), 0);
  EXPECT_EQ(s.top(), 0);
}

TEST(CharStack, StringsPopInReadingOrder) {
  CharStack s(8);
  s.pushString("ab");
  EXPECT_EQ(s.pop(), 'a');
  EXPECT_EQ(s.pop(), 'b');
  // The length is passed because pushString would stop at the zero byte. Here a popped 0 is data
  // and not a sign of an empty stack.
  s.pushBytes("x\0y", 3);
  EXPECT_EQ(s.count(), 3);
  EXPECT_EQ(s.pop(), 'x');
  EXPECT_EQ(s.pop(), 0);
  EXPECT_EQ(s.pop(), 'y');
  s.pushString("abc");
  s.clear();
  EXPECT_EQ(s.count(), 0);
  CharStack none(0);
  EXPECT_EQ(none.push('a'), 0);
  EXPECT_EQ(none.pop(), 0);
}

TEST(LongStack, PushPop) {
  LongStack s(2);
  s.push(-5);
  // Too large for 16 bits, so a narrower element type would show.
  s.push(70000);
  EXPECT_EQ(s.push(9), 2);
  EXPECT_EQ(s.top(), 70000);
  EXPECT_EQ(s.pop(), 70000);
  EXPECT_EQ(s.pop(), -5);
  EXPECT_EQ(s.pop(), 0);
  s.push(1);
  s.clear();
  EXPECT_EQ(s.count(), 0);
}

TEST(CharBuffer, ClippedAndTerminated) {
  CharBuffer b(5);
  b.appendText("ab");
  // Capacity 5 keeps one byte for the terminator, so two of these four bytes fit and "ef" is
  // dropped.
  b.appendBytes("cdef", 4);
  EXPECT_STREQ(b.text(), "abcd");
  EXPECT_EQ(b.length(), 4);
  b.appendText("z");
  EXPECT_STREQ(b.text(), "abcd");
  b.clear();
  EXPECT_STREQ(b.text(), "");
  CharBuffer none(0);
  none.appendText("x");
  EXPECT_STREQ(none.text(), "");
}

}  // namespace
