/*
 * Checks single byte positions as well as round trips, since a put and get that shared a wrong
 * order would still agree.
 */
#include "OBJECTS/le_coding.h"

#include <gtest/gtest.h>

TEST(LeCoding, WritesLowByteFirstAndReadsBack) {
  uint8_t b[8] = {};
  lx::putU32(b, 0x11223344u);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(lx::getU32(b), 0x11223344u);
  lx::putI16(b, -2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(lx::getI16(b), -2);
  lx::putU64(b, 0x0102030405060708ull);
  EXPECT_EQ(b[0], 0x08);
  EXPECT_EQ(b[7], 0x01);
  EXPECT_EQ(lx::getU64(b), 0x0102030405060708ull);
}
