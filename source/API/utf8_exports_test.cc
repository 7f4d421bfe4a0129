#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "API/lxh_api.h"

TEST(Utf8Encode, UnitsBecomeOneTwoOrThreeBytes) {
  char out[10];
  const char16_t a[] = u"A";
  EXPECT_EQ(lxhsUtf8Encode(out, sizeof out, a, 1), 1);
  EXPECT_STREQ(out, "A");
  const char16_t euro[] = {0x20AC, 0};
  EXPECT_EQ(lxhsUtf8Encode(out, sizeof out, euro, -1), 3);
  EXPECT_STREQ(out, "\xE2\x82\xAC");
  const char16_t eAcute[] = {0xE9, 0};
  EXPECT_EQ(lxhsUtf8Encode(out, sizeof out, eAcute, 1), 2);
  EXPECT_STREQ(out, "\xC3\xA9");
  // A surrogate pair is two three-byte sequences.
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  EXPECT_EQ(lxhsUtf8Encode(out, sizeof out, pair, -1), 6);
  EXPECT_EQ(std::memcmp(out, "\xED\xA0\xBD\xED\xB8\x80", 7), 0);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(lxhsUtf8Encode(out, sizeof out, u"", -1), 0);
  EXPECT_EQ(out[0], 0);
}

TEST(Utf8Encode, ShortBufferHoldsATerminatedPrefixAndTheAnswerIsTheWhole) {
  std::u16string text(100, u'b');
  char out[60];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(lxhsUtf8Encode(out, 50, text.c_str(), 100), 100);
  const size_t kept = std::strlen(out);
  EXPECT_LT(kept, 50u);
  EXPECT_EQ(std::string(out), std::string(kept, 'b'));
  EXPECT_EQ(out[50], 'x');  // nothing past the given size
  // Three-byte units into tiny buffers never overrun them.
  const char16_t euros[] = {0x20AC, 0x20AC, 0x20AC, 0};
  for (int size = 1; size <= 12; ++size) {
    char small[16];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(lxhsUtf8Encode(small, size, euros, -1), 9) << size;
    EXPECT_EQ(small[size], 'x') << size;
    EXPECT_LT(std::strlen(small), static_cast<size_t>(size)) << size;
  }
  // A buffer of at least the answer plus 6 holds everything.
  char whole[16];
  EXPECT_EQ(lxhsUtf8Encode(whole, 15, euros, 3), 9);
  EXPECT_STREQ(whole, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(lxhsUtf8Encode(nullptr, 0, euros, 3), 9);
}

TEST(Utf8Decode, RoundTripsAndReferenceOffsets) {
  char16_t out[16];
  const char euro[] = "\xE2\x82\xAC";
  EXPECT_EQ(lxhsUtf8Decode(out, 16, euro, 100), 1);
  EXPECT_EQ(out[0], 0x20AC);
  EXPECT_EQ(out[1], 0);
  // A four-byte sequence: one unit with the low 16 bits of the code point.
  const char grin[] = "\xF0\x9F\x98\x80";
  EXPECT_EQ(lxhsUtf8Decode(out, 16, grin, 100), 1);
  EXPECT_EQ(out[0], 0xF600);
  // A continuation byte where a first byte belongs counts alone.
  const char stray[] =
      "\x80"
      "A";
  EXPECT_EQ(lxhsUtf8Decode(out, 16, stray, 100), 2);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], u'A');
  // Encode then decode gives the units back, surrogates included.
  const char16_t units[] = {u'H', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
  char utf8[32];
  ASSERT_EQ(lxhsUtf8Encode(utf8, sizeof utf8, units, -1), 1 + 2 + 3 + 3 + 3);
  EXPECT_EQ(lxhsUtf8Decode(out, 16, utf8, sizeof utf8), 5);
  EXPECT_EQ(std::u16string(out), std::u16string(units));
}

TEST(Utf8Decode, LengthLessOneAndCutSequences) {
  char16_t out[16];
  // At most length - 1 bytes are read.
  EXPECT_EQ(lxhsUtf8Decode(out, 16, "abcdef", 4), 3);
  EXPECT_EQ(std::u16string(out), u"abc");
  // A sequence cut by the end of the input is dropped, not read past.
  EXPECT_EQ(lxhsUtf8Decode(out, 16, "a\xE2\x82", 100), 1);
  EXPECT_EQ(std::u16string(out), u"a");
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* two = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  mprotect(two + page, page, PROT_NONE);
  char* tail = two + page - 2;
  tail[0] = 'z';
  tail[1] = '\xE2';  // a lead byte as the last mapped byte, no terminator
  EXPECT_EQ(lxhsUtf8Decode(out, 16, tail, 100), 1);
  EXPECT_EQ(out[0], u'z');
  munmap(two, 2 * page);
}

TEST(Utf8Decode, ShortOutputIsTerminatedAndTheAnswerIsTheWhole) {
  char16_t out[8];
  for (auto& u : out) u = u'x';
  EXPECT_EQ(lxhsUtf8Decode(out, 4, "abcdefgh", 100), 8);
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_EQ(out[4], u'x');
  EXPECT_EQ(lxhsUtf8Decode(nullptr, 0, "abc", 100), 3);
}
