/*
 * Tests both heaps and heapSort with small fixed cases and with seeded random data, so that a
 * failure repeats. numeric orders by the values themselves, byKey by a table that the items index.
 * Refused pushes are observed through InternalMessages, which puts its own error handler on the
 * internal channel for as long as it lives. Guard values behind caller buffers show whether a push
 * wrote too far.
 */
#include "OBJECTS/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "OBJECTS/message_channel.h"

namespace {

// Compares instead of returning a - b, which could overflow for values far apart.
int32_t numeric(void*, int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Orders by a table of keys the context points to (as the merge of sorted
// runs orders its run numbers by each run's current word).
int32_t byKey(void* context, int32_t a, int32_t b) {
  // Items are indexes into keys, so each item pushed must be below keys.size(). The table must
  // outlive the heap's use of it, and a key may change only while its item is not being compared
  // in its old place.
  const std::vector<int32_t>& keys = *static_cast<const std::vector<int32_t>*>(context);
  return numeric(nullptr, keys[a], keys[b]);
}

// Collects what is posted on the internal channel while it lives.
class InternalMessages {
 public:
  InternalMessages() {
    lx::internalChannel().getHandlers(saved_);
    MessageHandlers h = saved_;
    // The lambda captures nothing, as a plain function pointer requires, and finds the vector
    // through context. texts must therefore stay at its address until the destructor puts the
    // saved handlers back.
    h.error = [](void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); };
    h.context = &texts;
    lx::internalChannel().setHandlers(h);
  }
  ~InternalMessages() { lx::internalChannel().setHandlers(saved_); }
  std::vector<std::string> texts;

 private:
  MessageHandlers saved_;
};

TEST(LongHeap, PopsGreatestFirstAndRefusesWhenFull) {
  // A guard slot after the capacity + 1 slots shows nothing is written past them.
  int32_t buffer[5] = {0, 0, 0, 0, 0x5A5A5A5A};
  LongHeap heap;
  heap.init(buffer, 3, numeric, nullptr);
  EXPECT_EQ(heap.isEmpty(), 1);
  // The slots end up as 9, 1, 5: the 9 enters slot 3, and the 5 moves down from slot 1 to make way
  // for it.
  heap.push(5);
  heap.push(1);
  heap.push(9);
  EXPECT_EQ(heap.isEmpty(), 0);
  EXPECT_EQ(heap.count(), 3);
  {
    // The inner block limits the capture to the one push that should fail, and restores the
    // handlers at its end.
    InternalMessages messages;
    heap.push(7);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"ERROR heap overflow"});
  }
  EXPECT_EQ(heap.count(), 3);
  EXPECT_EQ(buffer[4], 0x5A5A5A5A);
  EXPECT_EQ(heap.pop(), 9);
  EXPECT_EQ(heap.pop(), 5);
  EXPECT_EQ(heap.pop(), 1);
  EXPECT_EQ(heap.isEmpty(), 1);
  EXPECT_EQ(heap.pop(), -1);
}

TEST(LongHeap, WithoutBufferEveryPushOverflows) {
  LongHeap heap;
  InternalMessages messages;
  // Without init() the capacity is 0, so the push is refused before the null buffer or compare
  // function is used.
  heap.push(1);
  EXPECT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(heap.pop(), -1);
  EXPECT_EQ(heap.valid(), 0);
}

TEST(LongHeap, ManyValuesComeOutInOrder) {
  std::mt19937 rng(7);
  std::vector<int32_t> values(1000);
  for (int32_t& v : values) v = static_cast<int32_t>(rng() % 500);  // many equal values
  std::vector<int32_t> buffer(values.size() + 1);
  LongHeap heap;
  heap.init(buffer.data(), static_cast<int32_t>(values.size()), numeric, nullptr);
  for (int32_t v : values) heap.push(v);
  std::vector<int32_t> popped;
  while (!heap.isEmpty()) popped.push_back(heap.pop());
  std::vector<int32_t> expected = values;
  // Sorting through reverse iterators gives descending order, the order in which the heap pops.
  std::sort(expected.rbegin(), expected.rend());
  EXPECT_EQ(popped, expected);
}

TEST(HeapSort, SortsAscendingByTheCompareFunction) {
  int32_t three[] = {3, 1, 2};
  EXPECT_EQ(heapSort(three, 3, numeric, nullptr), 0);
  EXPECT_EQ(std::vector<int32_t>(three, three + 3), (std::vector<int32_t>{1, 2, 3}));

  // Descending by a reversed compare, through a caller's work area.
  std::vector<int32_t> values = {4, -2, 8, 0, 8, 15, -7};
  std::vector<int32_t> work(values.size() + 5);
  // The heap still puts the greatest by this order on top, which is now the smallest number, so -7
  // pops first and goes to the end.
  auto reversed = [](void*, int32_t a, int32_t b) { return numeric(nullptr, b, a); };
  EXPECT_EQ(heapSort(values.data(), work.data(), static_cast<int32_t>(values.size()), reversed, nullptr), 0);
  EXPECT_EQ(values, (std::vector<int32_t>{15, 8, 8, 4, 0, -2, -7}));

  // With n of 0 or 1 heapSort returns before it needs a work area and leaves the value as it is.
  int32_t none[1] = {42};
  EXPECT_EQ(heapSort(none, 0, numeric, nullptr), 0);
  EXPECT_EQ(heapSort(none, 1, numeric, nullptr), 0);
  EXPECT_EQ(none[0], 42);
}

TEST(IntHeap, OrdersItemNumbersByTheContext) {
  const std::vector<int32_t> keys = {50, 10, 40, 30, 20};
  // The context is a plain void pointer, so the const has to be cast away; byKey only reads the
  // table.
  IntHeap heap(5, byKey, const_cast<std::vector<int32_t>*>(&keys));
  ASSERT_EQ(heap.valid(), 1);
  EXPECT_EQ(heap.isEmpty(), 1);
  for (int32_t item = 0; item < 5; ++item) heap.push(item);
  EXPECT_EQ(heap.top(), 0);
  std::vector<int32_t> order;
  while (!heap.isEmpty()) order.push_back(heap.pop());
  // The items come out by falling key: 50, 40, 30, 20, 10 belong to items 0, 2, 3, 4, 1.
  EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 3, 4, 1}));
  EXPECT_EQ(heap.pop(), -1);
  EXPECT_EQ(heap.top(), -1);
}

TEST(IntHeap, ReplaceTopIsAPopAndAPush) {
  // Items are run numbers ordered by their runs' current keys; as in a merge
  // the top run moves on to its next key and goes back in.
  std::mt19937 rng(5);
  std::vector<int32_t> keys(40), again(40);
  for (int32_t& k : keys) k = static_cast<int32_t>(rng() % 1000);
  // Each heap needs its own table, because with equal keys the two may pick different items, and
  // then different entries change. The copy is made before either heap is filled.
  again = keys;
  IntHeap replaced(40, byKey, &keys);
  IntHeap pushed(40, byKey, &again);
  for (int32_t item = 0; item < 40; ++item) {
    replaced.push(item);
    pushed.push(item);
  }
  for (int round = 0; round < 200; ++round) {
    // Equal keys may put other items on top; the keys on top agree.
    const int32_t a = replaced.top();
    const int32_t b = pushed.pop();
    ASSERT_EQ(keys[static_cast<size_t>(a)], again[static_cast<size_t>(b)]);
    const int32_t next = static_cast<int32_t>(rng() % 1000);
    // The new key is stored while the item is still on top; replaceTop does not compare the old
    // top on its way down and places the item by this new key.
    keys[static_cast<size_t>(a)] = next;
    EXPECT_EQ(replaced.replaceTop(a), a);
    EXPECT_EQ(replaced.count(), 40);
    // Both heaps have now swapped the same key for the same next one, so they hold the same keys,
    // though perhaps under other items.
    again[static_cast<size_t>(b)] = next;
    pushed.push(b);
  }
  std::vector<int32_t> a, b;
  while (!replaced.isEmpty()) a.push_back(keys[static_cast<size_t>(replaced.pop())]);
  while (!pushed.isEmpty()) b.push_back(again[static_cast<size_t>(pushed.pop())]);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(std::is_sorted(a.rbegin(), a.rend()));

  IntHeap empty(2, numeric, nullptr);
  // An empty heap has no top to replace, so the value is dropped and the count stays 0.
  EXPECT_EQ(empty.replaceTop(1), -1);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.top(), -1);
}

TEST(IntHeap, FullHeapRefusesTheItem) {
  uint16_t buffer[4] = {0, 0, 0, 0xBEEF};  // capacity 2: slots 0..2, then a guard
  IntHeap heap;
  heap.init(buffer, 2, numeric, nullptr);
  heap.push(3);
  heap.push(8);
  {
    InternalMessages messages;
    heap.push(9);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"ERROR heap overflow"});
  }
  EXPECT_EQ(buffer[3], 0xBEEF);
  EXPECT_EQ(heap.count(), 2);
  EXPECT_EQ(heap.pop(), 8);
  EXPECT_EQ(heap.pop(), 3);
  EXPECT_EQ(heap.pop(), -1);

  IntHeap owned(1, numeric, nullptr);
  owned.push(4);
  InternalMessages messages;
  // The own buffer has a spare slot behind its one item, but the capacity of 1 decides, so this
  // push is refused as well.
  owned.push(5);
  EXPECT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(owned.pop(), 4);
}

TEST(IntHeap, ResetAndFreeLeaveNoRoom) {
  IntHeap heap(4, numeric, nullptr);
  heap.push(1);
  // free() also sets the capacity to 0, which is why the next push reports an overflow instead of
  // writing to the freed buffer.
  heap.free();
  EXPECT_EQ(heap.valid(), 0);
  EXPECT_EQ(heap.isEmpty(), 1);
  EXPECT_EQ(heap.pop(), -1);
  {
    InternalMessages messages;
    heap.push(2);
    EXPECT_EQ(messages.texts.size(), 1u);
  }
  uint16_t buffer[3] = {};
  // init() makes the heap usable again after free(), this time over a buffer it does not own.
  heap.init(buffer, 2, numeric, nullptr);
  heap.push(6);
  EXPECT_EQ(heap.top(), 6);
  heap.reset();
  EXPECT_EQ(heap.capacity(), 0);
  EXPECT_EQ(heap.isEmpty(), 1);
  heap.free();  // a caller's buffer is not freed
  // reset() only dropped its pointer to the buffer, and free() returned at once because nothing
  // was allocated, so the 6 still stands in slot 1.
  EXPECT_EQ(buffer[1], 6);
}

}  // namespace
