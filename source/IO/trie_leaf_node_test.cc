#include "IO/trie_leaf_node.h"

#include <gtest/gtest.h>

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

std::string keyAt(const TrieLeafNode& leaf, int32_t i) {
  const uint8_t* r = leaf.getKeyInfo(i);
  return std::string(reinterpret_cast<const char*>(r + 14), size_t(lx::getI16(r)));
}

// A leaf page with a fence and the given keys inserted.
struct Leaf {
  explicit Leaf(const std::string& fence, uint32_t id = 4100) : node(page) {
    node.initWithFence(id, reinterpret_cast<const uint8_t*>(fence.data()), int32_t(fence.size()), 0xFFFFFFFFu);
  }
  uint8_t page[4096] = {};
  TrieLeafNode node;
};

TEST(TrieKeyOrder, BytesUnsignedThenShorterFirst) {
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
  EXPECT_EQ(l.node.heapTop(), 4073 - 15);
  EXPECT_EQ(l.node.freeBytes(), 4073 - 15);
  EXPECT_EQ(l.node.fenceOffset(), 4073 - 15);
  EXPECT_EQ(l.node.next(), 0u);
  EXPECT_EQ(l.node.prev(), 0u);
}

TEST(TrieLeafNode, InsertKeepsOrderAndReplacesExistingKeys) {
  Leaf l("\xFF");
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
    EXPECT_EQ(right.value(), uint32_t(c.left));
  }
}

}  // namespace
