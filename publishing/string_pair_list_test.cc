/*
 * Checks how the pair list grows and how it treats indexes at and beyond its ends, through its
 * public calls only.
 */
#include "publishing/string_pair_list.h"

#include <gtest/gtest.h>

#include "platform/unicode_text.h"

namespace {

TEST(StringPairList, GrowsByTwentyFiveAndKeepsItsPairs) {
  CStringPairList list;
  EXPECT_EQ(list.GetAllocated(), 25);
  auto first = [](int i) { return lx::utf8ToUtf16("file" + std::to_string(i)); };
  auto second = [](int i) { return lx::utf8ToUtf16("sub" + std::to_string(i)); };
  const int32_t slotsAfter[] = {25, 25, 50, 50, 75};  // after 1, 25, 26, 50 and 51 pairs
  const int counts[] = {1, 25, 26, 50, 51};
  int added = 0;
  // One list passes through all five steps, because added carries over; counts must therefore
  // rise.
  for (size_t step = 0; step < 5; ++step) {
    while (added < counts[step]) {
      list.Add(first(added), second(added));
      ++added;
    }
    EXPECT_EQ(list.GetCount(), counts[step]);
    EXPECT_EQ(list.GetAllocated(), slotsAfter[step]) << counts[step] << " pairs";
  }
  for (int i = 0; i < added; ++i) {
    EXPECT_EQ(list.GetFirst(i), first(i));
    EXPECT_EQ(list.GetSecond(i), second(i));
  }
  // added is 51 here while 75 slots exist, so this index lies in an allocated slot and still has
  // to read as empty.
  EXPECT_EQ(list.GetFirst(added), u"");
  EXPECT_EQ(list.GetSecond(-1), u"");
}

TEST(StringPairList, SetFirstReplacesAppendsAtTheEndOnlyAndIgnoresGaps) {
  CStringPairList list;
  list.Add(u"a", u"x");
  list.SetFirst(0, u"A");
  list.SetFirst(1, u"B");  // one past the last: appended
  list.SetFirst(3, u"D");  // a gap: nothing
  list.SetFirst(-1, u"Z");
  // Of the four SetFirst calls only the one at index 1 adds a pair.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetFirst(0), u"A");
  EXPECT_EQ(list.GetSecond(0), u"x");
  EXPECT_EQ(list.GetFirst(1), u"B");
  EXPECT_EQ(list.GetSecond(1), u"");
}

}  // namespace
