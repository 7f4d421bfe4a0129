/*
 * Exercises the list through its public fields and methods: block boundaries, walks in both
 * directions, bulk against single appends, blocks supplied by the caller, removal and the
 * consistency check. Many counts are chosen around the 511 values that fit in a block. The two
 * walk helpers place the cursor themselves and leave it on the header, which later steps either
 * rely on or undo with toLast. The values stored are nonzero, since a walk takes 0 as its end.
 */
#include "OBJECTS/d_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "OBJECTS/xstring.h"

namespace {

std::vector<int32_t> walkForward(DList& list) {
  std::vector<int32_t> out;
  list.toFirst();
  for (int32_t v = list.nextForward(); v != 0; v = list.nextForward()) out.push_back(v);
  return out;
}

std::vector<int32_t> walkBack(DList& list) {
  std::vector<int32_t> out;
  list.toLast();
  for (int32_t v = list.next(); v != 0; v = list.next()) out.push_back(v);
  return out;
}

}  // namespace

TEST(DList, NewListHasOneEmptyOwnedBlock) {
  // The block counter covers all lists of the process, so the tests compare with a starting figure
  // instead of a fixed number.
  int32_t before = DList::blocksAllocated();
  {
    DList list;
    EXPECT_EQ(list.nodeCount, 1);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(DList::blocksAllocated(), before + 1);
    ASSERT_NE(list.cursorBlock, nullptr);
    EXPECT_EQ(list.cursorBlock->count, 0);
    EXPECT_EQ(list.cursorNode, list.firstNode());
    EXPECT_EQ(list.cursorIndex, 0);
    EXPECT_EQ(list.startNode, &list.head);
    EXPECT_EQ(list.head.block, nullptr);
    // The cursor is at index 0 of an empty block, so this step finds nothing and runs on to the
    // header.
    EXPECT_EQ(list.nextForward(), 0);
    EXPECT_TRUE(walkForward(list).empty());
    EXPECT_TRUE(walkBack(list).empty());
  }
  EXPECT_EQ(DList::blocksAllocated(), before);
}

TEST(DList, BlockBoundaryAt511Values) {
  int32_t before = DList::blocksAllocated();
  DList list;
  for (int32_t v = 1; v <= 511; ++v) ASSERT_EQ(list.append(v), 0);
  EXPECT_EQ(list.nodeCount, 1);
  EXPECT_EQ(list.firstNode()->block->count, 511);
  ASSERT_EQ(list.append(512), 0);
  EXPECT_EQ(list.nodeCount, 2);
  EXPECT_EQ(list.getCount(), 512);
  EXPECT_EQ(DList::blocksAllocated(), before + 2);
  EXPECT_EQ(list.lastNode()->block->count, 1);
  EXPECT_EQ(list.lastNode()->owns, 1);
  // straight after appending, next gives the 512th value first
  EXPECT_EQ(list.next(), 512);
  EXPECT_EQ(list.next(), 511);

  std::vector<int32_t> forward = walkForward(list);
  ASSERT_EQ(forward.size(), 512u);
  for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(forward[i], i + 1);
  std::vector<int32_t> back = walkBack(list);
  ASSERT_EQ(back.size(), 512u);
  for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(back[i], 512 - i);
  // the end keeps answering 0
  EXPECT_EQ(list.next(), 0);
  EXPECT_EQ(list.nextForward(), 0);
}

TEST(DList, ManyBlocksWalkBothWays) {
  DList list;
  // Three full blocks and a fourth with 7 values, 1540 in all.
  const int32_t n = 511 * 3 + 7;
  for (int32_t v = 1; v <= n; ++v) list.append(v * 2);
  EXPECT_EQ(list.nodeCount, 4);
  std::vector<int32_t> forward = walkForward(list);
  ASSERT_EQ(forward.size(), static_cast<size_t>(n));
  EXPECT_EQ(forward.front(), 2);
  // The first value of the second block: the 512th, doubled.
  EXPECT_EQ(forward[511], 1024);
  EXPECT_EQ(forward.back(), n * 2);
  // appending after a walk goes on after the last value
  list.toLast();
  list.append(1);
  EXPECT_EQ(walkBack(list).front(), 1);
  EXPECT_EQ(list.getCount(), n + 1);
}

TEST(DList, AppendValuesMatchesOneByOneAppends) {
  std::vector<int32_t> values(1300);
  // 5000 down to 3701, so none is 0 and a misplaced run would show.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(5000 - i);
  // The starting fill decides the first step of appendValues: into an empty block, after one
  // value, with 11 places left, or with the block full, where it must go through append first.
  for (int32_t before : {0, 1, 500, 511}) {
    SCOPED_TRACE(before);
    DList bulk;
    DList single;
    for (int32_t i = 0; i < before; ++i) {
      bulk.append(i + 1);
      single.append(i + 1);
    }
    ASSERT_EQ(bulk.appendValues(values.data(), 700), 0);
    // This call starts inside a partly filled block, and the next one, with no values, must change
    // nothing.
    ASSERT_EQ(bulk.appendValues(values.data() + 700, 600), 0);
    ASSERT_EQ(bulk.appendValues(values.data(), 0), 0);
    for (int32_t v : values) single.append(v);
    EXPECT_EQ(bulk.getCount(), single.getCount());
    EXPECT_EQ(bulk.nodeCount, single.nodeCount);
    // The cursors must agree as well as the values, since later appends go on from there.
    EXPECT_EQ(bulk.cursorIndex, single.cursorIndex);
    EXPECT_EQ(bulk.cursorBlock->count, single.cursorBlock->count);
    bulk.append(7);  // appends go on after the run
    single.append(7);
    EXPECT_EQ(walkForward(bulk), walkForward(single));
  }
}

TEST(DList, AppendAfterAWalkEndedOnTheHeader) {
  DList list;
  list.append(5);
  walkForward(list);  // cursor left on the header
  EXPECT_EQ(list.cursorBlock, nullptr);
  ASSERT_EQ(list.append(6), 0);
  EXPECT_EQ(walkForward(list), (std::vector<int32_t>{5, 6}));
}

TEST(DList, CallerBlocksAndEmptyBlocksArePassedOver) {
  int32_t before = DList::blocksAllocated();
  DList list;
  list.append(1);
  // Both blocks live on the stack and go out of scope before the list does; with owned false the
  // list's destructor deletes only their nodes and leaves the blocks untouched.
  DListBlock empty{};
  empty.count = 0;
  DListBlock mine{};
  mine.count = 2;
  mine.values[0] = 7;
  mine.values[1] = 8;
  ASSERT_EQ(list.addBlock(&empty, false), 0);
  ASSERT_EQ(list.addBlock(&mine, false), 0);
  EXPECT_EQ(list.nodeCount, 3);
  EXPECT_EQ(list.getCount(), 1);  // addBlock leaves the value count alone
  EXPECT_EQ(DList::blocksAllocated(), before + 1);
  EXPECT_EQ(walkForward(list), (std::vector<int32_t>{1, 7, 8}));
  EXPECT_EQ(walkBack(list), (std::vector<int32_t>{8, 7, 1}));

  // nextBlock steps back node by node
  list.toLast();
  EXPECT_EQ(list.nextBlock(), &empty);
  EXPECT_EQ(list.nextBlock(), list.firstNode()->block);
  EXPECT_EQ(list.nextBlock(), nullptr);  // the header
}

TEST(DList, RemoveAndClear) {
  int32_t before = DList::blocksAllocated();
  DList list;
  // 1023 values fill two blocks and put one value in a third.
  for (int32_t v = 1; v <= 511 * 2 + 1; ++v) list.append(v);
  EXPECT_EQ(DList::blocksAllocated(), before + 3);
  list.removeNode(&list.head);  // never the header
  EXPECT_EQ(list.nodeCount, 3);

  list.toLast();
  DListNode* middle = list.lastNode()->prev;
  list.removeCurrent();
  EXPECT_EQ(list.nodeCount, 2);
  EXPECT_EQ(list.cursorNode, middle);
  EXPECT_EQ(DList::blocksAllocated(), before + 2);

  list.clear();
  EXPECT_EQ(list.nodeCount, 1);
  EXPECT_EQ(list.getCount(), 0);
  EXPECT_EQ(DList::blocksAllocated(), before + 1);
  EXPECT_EQ(list.cursorNode, list.firstNode());
  EXPECT_EQ(list.cursorBlock->count, 0);
  list.append(42);
  EXPECT_EQ(walkForward(list), (std::vector<int32_t>{42}));

  // every node removed: clear and append make a block again
  list.removeNode(list.firstNode());
  EXPECT_EQ(list.nodeCount, 0);
  EXPECT_EQ(list.nextForward(), 0);
  ASSERT_EQ(list.append(3), 0);
  EXPECT_EQ(list.nodeCount, 1);
  EXPECT_EQ(walkBack(list), (std::vector<int32_t>{3}));
}

namespace {

TEST(DList, VerifyAcceptsSoundListsAndNamesTheFault) {
  DList list;
  XString message;
  EXPECT_EQ(list.verify(message), 0);
  // Three blocks hold 511, 511 and 178 values, and the last one runs from 178 down to 1.
  for (int32_t v = 1200; v > 0; --v) list.append(v);
  EXPECT_EQ(list.verify(message), 0);
  EXPECT_STREQ(message.text(), "");

  list.valueCount = 1199;  // one value more than counted
  EXPECT_EQ(list.verify(message), -1);
  EXPECT_STREQ(message.text(), "Too many cites: 1200");
  list.valueCount = 1201;
  message.clear();
  EXPECT_EQ(list.verify(message), -1);
  EXPECT_STREQ(message.text(), "Incorrect count");
  list.valueCount = 1200;

  // The backward walk gives 1 to 177 and then meets this value, long before the count could be
  // exceeded.
  list.lastNode()->block->values[0] = -5;
  message.clear();
  EXPECT_EQ(list.verify(message), -1);
  EXPECT_STREQ(message.text(), "Cites out of order: 0 -5");
  list.lastNode()->block->values[0] = 178;

  list.nodeCount = 2;  // the ring holds three nodes
  // The message needs no clearing here: a ring failure replaces it, while value failures add to
  // it.
  EXPECT_EQ(list.verify(message), -1);
  EXPECT_STREQ(message.text(), "DList::verify failed");
  list.nodeCount = 3;
  DListNode* middle = list.firstNode()->next;
  DListNode* saved = middle->prev;
  // Noticed already at the first node, whose next neighbour no longer points back to it.
  middle->prev = middle;  // a broken back link
  EXPECT_EQ(list.verify(message), -1);
  EXPECT_STREQ(message.text(), "DList::verify failed");
  middle->prev = saved;
  message.clear();
  EXPECT_EQ(list.verify(message), 0);
}

}  // namespace
