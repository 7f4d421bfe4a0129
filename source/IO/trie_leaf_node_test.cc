/*
 * Checks key order, page layout, search, insertion, splitting and the move of keys between
 * neighbouring leaves on pages held in local arrays. Most tests take a page with a fence and no
 * keys from Leaf, fill it through insert or appendKey, and read it back through small helpers that
 * turn records into strings. Expected numbers come from the stored form: a record takes its key
 * length plus 14 bytes, and a key's slot 2 more. Keys given to appendKey must come in ascending
 * order, since it does not sort them.
 */
#include "IO/trie_leaf_node.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OBJECTS/le_coding.h"
#include "support/captured_messages.h"

namespace {

using lx::compareKeys;

TrieKey key(const std::string& text, uint32_t value = 0) { return TrieKey(text.data(), int32_t(text.size()), value); }

std::string currentKey(const TrieLeafNode& leaf) {
  const uint8_t* bytes = nullptr;
  int32_t n = leaf.keyText(&bytes);
  return n < 0 ? std::string("<none>") : std::string(reinterpret_cast<const char*>(bytes), size_t(n));
}

// The slot must be valid, since a null record is not caught here; r + 14 skips the length word and
// the info.
std::string keyAt(const TrieLeafNode& leaf, int32_t i) {
  const uint8_t* r = leaf.getKeyInfo(i);
  return std::string(reinterpret_cast<const char*>(r + 14), size_t(lx::getI16(r)));
}

// A leaf page with a fence and the given keys inserted.
struct Leaf {
  // node points at this object's own page, so a copied Leaf would still work on the page of the
  // first.
  explicit Leaf(const std::string& fence, uint32_t id = 4100) : node(page) {
    node.initWithFence(id, reinterpret_cast<const uint8_t*>(fence.data()), int32_t(fence.size()), 0xFFFFFFFFu);
  }
  uint8_t page[4096] = {};
  TrieLeafNode node;
};

TEST(TrieKeyOrder, BytesUnsignedThenShorterFirst) {
  // Bytes compared as signed chars would reverse the rows with \xFF and \xE9.
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"abc", "abd", -1}, {"abc", "abc", 0}, {"ab", "abc", -1}, {"\xFF", "\x01", 1}, {"3z", "3\xE9", -1}, {"", "a", -1},
  };
  for (const auto& c : cases) {
    int32_t r = compareKeys(reinterpret_cast<const uint8_t*>(c.a.data()), int32_t(c.a.size()),
                            reinterpret_cast<const uint8_t*>(c.b.data()), int32_t(c.b.size()));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(TrieLeafNode, InitLayout) {
  Leaf l("\xFF");
  EXPECT_EQ(l.page[0], 'L');
  EXPECT_EQ(lx::getU32(l.page + 1), 4100u);
  EXPECT_EQ(l.node.count(), 0);
  // A one-byte fence takes 1 + 14 = 15 bytes at the end of the data area. It has no slot, so heap
  // top, free bytes and fence offset agree.
  EXPECT_EQ(l.node.heapTop(), 4073 - 15);
  EXPECT_EQ(l.node.freeBytes(), 4073 - 15);
  EXPECT_EQ(l.node.fenceOffset(), 4073 - 15);
  EXPECT_EQ(l.node.next(), 0u);
  EXPECT_EQ(l.node.prev(), 0u);
}

TEST(TrieLeafNode, InsertKeepsOrderAndReplacesExistingKeys) {
  Leaf l("\xFF");
  // findGTE posts an error on a page without keys, so a lowest key is appended before the inserts.
  l.node.appendKey(key("\x01", 1));
  uint8_t old[12];
  EXPECT_EQ(l.node.insert(key("3pear", 7), old), 2);
  EXPECT_EQ(l.node.insert(key("3apple", 5), old), 2);
  EXPECT_EQ(l.node.insert(key("3fig", 6), old), 2);
  EXPECT_EQ(lx::getU32(old), 0u);
  ASSERT_EQ(l.node.count(), 4);
  EXPECT_EQ(keyAt(l.node, 1), "3apple");
  EXPECT_EQ(keyAt(l.node, 2), "3fig");
  EXPECT_EQ(keyAt(l.node, 3), "3pear");
  int16_t before = l.node.freeBytes();
  // The same key takes no new record: its info is overwritten in place and the old info comes
  // back.
  EXPECT_EQ(l.node.insert(key("3fig", 60), old), 3);
  EXPECT_EQ(lx::getU32(old), 6u);
  EXPECT_EQ(l.node.freeBytes(), before);
  TrieKey probe = key("3fig");
  EXPECT_EQ(l.node.find(probe), 0);
  EXPECT_EQ(probe.value(), 60u);
  // Free bytes: data area less the fence and four keys, each with its slot.
  EXPECT_EQ(l.node.freeBytes(), 4073 - 15 - (15 + 2) - (20 + 2) - (18 + 2) - (19 + 2));
}

TEST(TrieLeafNode, FindGteCursorAndEdges) {
  Leaf l("\xFF");
  for (const char* k : {"3b", "3d", "3f"}) l.node.appendKey(key(k));
  EXPECT_EQ(l.node.findGTE(reinterpret_cast<const uint8_t*>("3c"), 2), -1);
  EXPECT_EQ(l.node.cursor(), 1);
  EXPECT_EQ(l.node.findGTE(reinterpret_cast<const uint8_t*>("3a"), 2), -1);
  EXPECT_EQ(l.node.cursor(), 0);
  // No key is greater, so the cursor ends at the count, one past 3f.
  EXPECT_EQ(l.node.findGTE(reinterpret_cast<const uint8_t*>("3z"), 2), -1);
  EXPECT_EQ(l.node.cursor(), 3);
  TrieKey past = key("3z");
  EXPECT_EQ(l.node.find(past), -1);
  EXPECT_EQ(l.node.cursor(), 2);  // moved back onto the last key
  EXPECT_TRUE(l.node.inRange(key("3b")));
  EXPECT_FALSE(l.node.inRange(key("3a")));
  EXPECT_FALSE(l.node.inRange(key("\xFF")));
  l.node.rewind();
  EXPECT_EQ(l.node.movePrev(), -1);
  EXPECT_EQ(l.node.moveNext(), 0);
  EXPECT_EQ(l.node.moveNext(), 0);
  EXPECT_EQ(l.node.moveNext(), -1);
  EXPECT_EQ(currentKey(l.node), "3f");
  l.node.setCursor(3);
  EXPECT_EQ(currentKey(l.node), "<none>");
}

TEST(TrieLeafNode, FullPageAndBadKeysAreRefused) {
  lxtest::CapturedMessages messages;
  Leaf l(std::string(30, 'z'));
  int inserted = 0;
  for (int i = 0; i < 200; ++i) {
    // Four digits up to 1199 keep the length fixed and the keys ascending, so each goes behind the
    // last.
    std::string k = "3" + std::string(25, 'a') + std::to_string(1000 + i);  // 30 bytes
    int r = l.node.insert(key(k), nullptr);
    if (r == 1) break;
    ASSERT_EQ(r, 2);
    ++inserted;
  }
  // 4073 bytes hold a 30-byte fence (44) and 87 keys of 30 bytes (46 each).
  EXPECT_EQ(inserted, 87);
  TrieKey bad;
  bad.length = 600;
  EXPECT_EQ(l.node.insert(bad, nullptr), -1);
  EXPECT_TRUE(messages.contains("ERROR Invalid key in TrieLeafNode"));

  uint8_t empty[4096];
  TrieLeafNode none(empty);
  none.init();
  EXPECT_EQ(none.findGTE(reinterpret_cast<const uint8_t*>("3a"), 2), -1);
  EXPECT_TRUE(messages.contains("ERROR TrieLeafNode::findGTE -- bad keyCount 0"));
}

TEST(TrieLeafNode, SplitArithmetic) {
  // The budget is percent of 4073, and left takes keys until it falls below zero. At 90 it is
  // 3665: 79 keys of 46 bytes leave 31, so an 80th follows and 7 stay for right.
  struct Case {
    int percent, left, right;
  } cases[] = {{50, 45, 42}, {90, 80, 7}};
  for (const auto& c : cases) {
    Leaf src(std::string(30, 'z'), 4200);
    src.node.setPrev(4150);
    src.node.setNext(4300);
    for (int i = 0; i < 87; ++i)
      src.node.appendKey(key("3" + std::string(25, 'a') + std::to_string(1000 + i), uint32_t(i)));
    uint8_t lp[4096], rp[4096];
    TrieLeafNode left(lp), right(rp);
    // split reads right's id before clearing the page, so it is set beforehand; left needs
    // nothing, as it takes src's id.
    right.init();
    right.setId(4301);
    src.node.split(left, right, c.percent);
    EXPECT_EQ(left.count(), c.left) << c.percent;
    EXPECT_EQ(right.count(), c.right) << c.percent;
    EXPECT_EQ(left.id(), 4200u);
    EXPECT_EQ(right.id(), 4301u);
    EXPECT_EQ(left.prev(), 4150u);
    EXPECT_EQ(left.next(), 4301u);
    EXPECT_EQ(right.prev(), 4200u);
    EXPECT_EQ(right.next(), 4300u);
    // The left fence is the right page's first key; the right fence is the old one.
    const uint8_t* lf = left.fence();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lf + 14), size_t(lx::getI16(lf))), keyAt(right, 0));
    const uint8_t* rf = right.fence();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rf + 14), size_t(lx::getI16(rf))), std::string(30, 'z'));
    EXPECT_EQ(keyAt(left, 0), keyAt(src.node, 0));
    EXPECT_EQ(keyAt(right, c.right - 1), keyAt(src.node, 86));
    EXPECT_EQ(left.cursor(), 0);
    EXPECT_EQ(left.freeBytes(), left.heapTop() - 2 * left.count());
    right.setCursor(0);
    // A value equals its key's index in src, so right's first value is the number of keys that
    // went left.
    EXPECT_EQ(right.value(), uint32_t(c.left));
  }
}

// Every key of a page in slot order.
std::vector<std::string> keysOf(const TrieLeafNode& leaf) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < leaf.count(); ++i) out.push_back(keyAt(leaf, i));
  return out;
}

std::string fenceOf(const TrieLeafNode& leaf) {
  const uint8_t* f = leaf.fence();
  return std::string(reinterpret_cast<const char*>(f + 14), size_t(lx::getI16(f)));
}

// Bytes the records and slots of a page take, its fence included.
int32_t bytesHeld(const TrieLeafNode& leaf) {
  // The fence has no slot and counts 14 bytes over its key; a key of the page counts 16 with its
  // slot.
  int32_t n = lx::getI16(leaf.fence()) + 14;
  for (int32_t i = 0; i < leaf.count(); ++i) n += lx::getI16(leaf.getKeyInfo(i)) + 16;
  return n;
}

TEST(TrieLeafNode, FirstKeysMoveToTheEndOfThePreviousLeaf) {
  // The left page's new fence is shorter than its old one (written in its
  // place) or longer (the page is built anew).
  struct Case {
    // The new fence is one of the r keys below, 8 to 14 bytes long. It fits over the 42-byte fence
    // of the first case, while the 2-byte fence of the second forces the rebuild through scratch.
    std::string firstOfRight;
    int moved;
  } cases[] = {{"3m" + std::string(40, 'q'), 3}, {"3m", 5}};
  for (const auto& c : cases) {
    Leaf left(c.firstOfRight, 4200), right(std::string(30, 'z'), 4201);
    left.node.setPrev(4100);
    left.node.setNext(4201);
    right.node.setPrev(4200);
    right.node.setNext(4300);
    std::map<std::string, uint32_t> values;
    for (int i = 0; i < 20; ++i) {
      std::string k = "3a" + std::to_string(100 + i);
      values[k] = uint32_t(i);
      ASSERT_EQ(left.node.insert(key(k, uint32_t(i)), nullptr), 2);
    }
    // The right page takes its keys out of order, so that their records lie
    // scattered on its heap.
    std::vector<std::string> mine = {c.firstOfRight};
    for (int i = 1; i < 30; ++i) mine.push_back("3m" + std::string(size_t(i % 7 + 3), 'r') + std::to_string(100 + i));
    for (size_t i = mine.size(); i-- > 0;) {
      values[mine[i]] = uint32_t(100 + i);
      ASSERT_EQ(right.node.insert(key(mine[i], uint32_t(100 + i)), nullptr), 2);
    }
    std::vector<std::string> all = keysOf(left.node), rightKeys = keysOf(right.node);
    all.insert(all.end(), rightKeys.begin(), rightKeys.end());
    // Copied into a string, because the move overwrites the page it is read from.
    const std::string newFence = rightKeys[size_t(c.moved)];
    uint8_t scratch[4096];
    right.node.moveFirstKeysTo(left.node, c.moved, scratch);

    EXPECT_EQ(left.node.count(), 20 + c.moved);
    EXPECT_EQ(right.node.count(), 30 - c.moved);
    std::vector<std::string> both = keysOf(left.node), rest = keysOf(right.node);
    both.insert(both.end(), rest.begin(), rest.end());
    EXPECT_EQ(both, all);
    EXPECT_EQ(keyAt(right.node, 0), newFence);
    EXPECT_EQ(fenceOf(left.node), newFence);
    EXPECT_EQ(fenceOf(right.node), std::string(30, 'z'));
    EXPECT_EQ(left.node.id(), 4200u);
    EXPECT_EQ(left.node.prev(), 4100u);
    EXPECT_EQ(left.node.next(), 4201u);
    EXPECT_EQ(right.node.id(), 4201u);
    EXPECT_EQ(right.node.prev(), 4200u);
    EXPECT_EQ(right.node.next(), 4300u);
    // The right page keeps no dead bytes; both count their free bytes right.
    EXPECT_EQ(4073 - right.node.heapTop() + 2 * right.node.count(), bytesHeld(right.node));
    EXPECT_EQ(right.node.freeBytes(), right.node.heapTop() - 2 * right.node.count());
    EXPECT_EQ(left.node.freeBytes(), left.node.heapTop() - 2 * left.node.count());
    EXPECT_GE(left.node.freeBytes(), 0);
    // Each key kept its value, and the left page still takes keys.
    for (const auto& [k, v] : values) {
      TrieKey probe = key(k);
      // left's fence is right's first key, so inRange sends each key to the one page that can hold
      // it.
      TrieLeafNode& holder = left.node.inRange(probe) ? left.node : right.node;
      ASSERT_EQ(holder.find(probe), 0) << k;
      EXPECT_EQ(probe.value(), v) << k;
    }
    // 3a999 sorts between the 3a and 3m keys, so the slots behind it have to shift.
    EXPECT_EQ(left.node.insert(key("3a999"), nullptr), 2);
  }
}

}  // namespace
