/*
 * Checks that keys written by makeFieldWord are read back alike by both splitting functions, and
 * that hand-written keys with odd endings still give a defined number. Keys without the separator
 * must give -1 and the whole text as the word.
 */
#include "IO/field_word.h"

#include <gtest/gtest.h>

#include <string>

TEST(FieldWord, MakeAndSplitAreOneEncoding) {
  XString key;
  makeFieldWord(key, "smith", 0x1f);
  // The literal is in two pieces because a hexadecimal escape would otherwise take in the
  // following 1f as more digits.
  EXPECT_EQ(std::string("smith\x04"
                        "1f"),
            key.text());
  XString word, part;
  EXPECT_EQ(0, splitFieldWord(key.text(), word, part));
  EXPECT_EQ("smith", std::string(word.text()));
  EXPECT_EQ("1f", std::string(part.text()));
  EXPECT_EQ(0x1f, lx::splitFieldNumber(key.text(), nullptr));
  EXPECT_EQ(-1, splitFieldWord("plain", word, part));
  EXPECT_EQ("plain", std::string(word.text()));
  EXPECT_TRUE(part.isEmpty());
  EXPECT_EQ(-1, lx::splitFieldNumber("plain", nullptr));
}

// Every number makeFieldWord writes reads back, the largest too; a damaged
// key with a long run of digits gives the number its last eight spell.
TEST(FieldWord, EveryFieldNumberReadsBackAndLongDigitRunsKeepTheirEnd) {
  XString key;
  for (int32_t n : {0, 7, 0x7fffffff, -1, INT32_MIN, 0x10000000}) {
    makeFieldWord(key, "w", n);
    EXPECT_EQ(n, lx::splitFieldNumber(key.text(), nullptr)) << key.text();
    // Skips the one-letter word and the separator.
    const std::string digits = key.text() + 2;
    // Zeros pad the digits to eight, so that none of the 70 sevens falls within the last eight.
    // For 7 the key ends in 00000007.
    const std::string damaged = std::string("w\x04") + std::string(70, '7') + std::string(8 - digits.size(), '0') + digits;
    EXPECT_EQ(n, lx::splitFieldNumber(damaged.c_str(), nullptr)) << damaged;
  }
}

TEST(FieldWord, TheFieldNumberIsHexadecimalInEitherCase) {
  struct Case {
    const char* key;
    int32_t number;
    const char* word;
  } cases[] = {
      {"a\x04"
       "0",
       0, "a"},
      {"a\x04"
       "a",
       10, "a"},
      {"a\x04"
       "A",
       10, "a"},
      {"a\x04"
       "10",
       16, "a"},
      {"a\x04"
       "3z",
       3, "a"},
      {"a\x04", 0, "a"},
  };
  // Reading stops at the first character that is no digit, so "3z" gives 3, and a separator with
  // nothing after it gives 0.
  for (const Case& c : cases) {
    XString word;
    EXPECT_EQ(c.number, lx::splitFieldNumber(c.key, &word)) << c.key;
    EXPECT_STREQ(c.word, word.text());
  }
  XString key;
  for (int32_t n : {1, 9, 10, 15, 16, 255, 4096}) {
    makeFieldWord(key, "w", n);
    EXPECT_EQ(n, lx::splitFieldNumber(key.text(), nullptr));
    for (const char* p = key.text() + 2; *p; ++p) EXPECT_FALSE(*p >= 'A' && *p <= 'F') << key.text();
  }
}
