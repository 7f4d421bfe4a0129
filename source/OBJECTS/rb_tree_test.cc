/*
 * Tests RBTree over node arrays that each test owns, which lets it read the nodes back after the
 * insertions. One helper collects the keys in walk order, and another recurses through the nodes
 * to check colours and black counts. The tree keeps pointers to the key texts, so those texts must
 * outlive its use. Guard nodes placed beyond the size told to the tree show whether it writes past
 * its share.
 */
#include "OBJECTS/rb_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "OBJECTS/message_channel.h"

namespace {

std::vector<std::string> walk(const RBTree& tree) {
  std::vector<std::string> keys;
  tree.walkAll(&keys,
               [](void* context, const char* key) { static_cast<std::vector<std::string>*>(context)->push_back(key); });
  return keys;
}

// Checks the red-black rules below node: no red node has a red child, and
// every path has the same number of black nodes. Returns that number.
int32_t blackHeight(const std::vector<RBTree::Node>& nodes, uint16_t node) {
  // Nil counts as one black node, so a lone black root returns 2.
  if (node == 0) return 1;
  const RBTree::Node& n = nodes[node];
  if (n.red()) {
    // A missing child is number 0, and node 0 is black, so it needs no separate test.
    EXPECT_FALSE(nodes[n.left()].red()) << "red node " << n.key() << " has a red child";
    EXPECT_FALSE(nodes[n.right()].red()) << "red node " << n.key() << " has a red child";
  }
  const int32_t left = blackHeight(nodes, n.left());
  const int32_t right = blackHeight(nodes, n.right());
  EXPECT_EQ(left, right) << "at " << n.key();
  return left + (n.red() ? 0 : 1);
}

TEST(RBTree, InsertFindsAnEqualKey) {
  std::vector<RBTree::Node> nodes(400);
  RBTree tree(static_cast<int32_t>(nodes.size() * sizeof(RBTree::Node)), nodes.data());
  char first[] = "b";
  char second[] = "b";  // equal text, another pointer
  EXPECT_EQ(tree.insert(first), nullptr);
  // This compares addresses, not text: the second call must hand back the pointer stored by the
  // first.
  EXPECT_EQ(tree.insert(second), first);
  EXPECT_EQ(walk(tree), std::vector<std::string>{"b"});
}

TEST(RBTree, WalkComesInByteOrder) {
  std::vector<RBTree::Node> nodes(400);
  RBTree tree(static_cast<int32_t>(nodes.size() * sizeof(RBTree::Node)), nodes.data());
  for (const char* key : {"b", "ab", "a"}) tree.insert(key);
  EXPECT_EQ(walk(tree), (std::vector<std::string>{"a", "ab", "b"}));

  tree.reset();
  EXPECT_EQ(walk(tree), std::vector<std::string>());
  // The empty key, bytes above 127 and a shared first byte.
  for (const char* key : {"\xE9t\xE9", "zz", "", "z", "\x80", "Zeta", "zebra"}) tree.insert(key);
  // The first byte picks the tree, so "" comes from head 1, "Zeta" from head 91 and "\x80" from
  // head 129; only the three keys starting with z are ordered inside one tree.
  EXPECT_EQ(walk(tree), (std::vector<std::string>{"", "Zeta", "z", "zebra", "zz", "\x80", "\xE9t\xE9"}));
}

TEST(RBTree, ManyKeysKeepTheRules) {
  std::vector<RBTree::Node> nodes(RBTree::kFirstNode + 3000);
  RBTree tree(static_cast<int32_t>(nodes.size() * sizeof(RBTree::Node)), nodes.data());
  std::mt19937 rng(11);
  std::vector<std::string> words;
  std::set<std::string> distinct;
  for (int i = 0; i < 2500; ++i) {
    std::string w;
    const int len = 1 + static_cast<int>(rng() % 4);
    // Three letters and at most four places allow 3 + 9 + 27 + 81 = 120 distinct words, so the
    // 2500 insertions bring many repeats and share just three trees.
    for (int k = 0; k < len; ++k) w += static_cast<char>('a' + rng() % 3);  // few first bytes
    words.push_back(w);
  }
  // Insertion waits until the vector is complete: growing it could move the strings and leave
  // stored key pointers dangling.
  for (const std::string& w : words) {
    const char* stored = tree.insert(w.c_str());
    if (distinct.insert(w).second) {
      EXPECT_EQ(stored, nullptr) << w;
    } else {
      ASSERT_NE(stored, nullptr) << w;
      EXPECT_EQ(std::string(stored), w);
    }
  }
  EXPECT_EQ(tree.full(), 0);
  EXPECT_EQ(walk(tree), std::vector<std::string>(distinct.begin(), distinct.end()));
  for (uint16_t head = 1; head < RBTree::kFirstNode; ++head) {
    // A head without keys has root 0, which passes as a black tree of height 1.
    const uint16_t root = nodes[head].right();
    EXPECT_FALSE(nodes[root].red());
    blackHeight(nodes, root);
  }
  EXPECT_FALSE(nodes[0].red());
}

TEST(RBTree, FullWhenFewerThanReserveNodesAreLeft) {
  const int32_t capacity = RBTree::kFirstNode + RBTree::kReserveNodes + 3;
  std::vector<RBTree::Node> nodes(capacity);
  RBTree tree(capacity * static_cast<int32_t>(sizeof(RBTree::Node)), nodes.data());
  std::vector<std::string> keys;
  // These keys all begin with "k10", so their order is decided by the text read past the packed
  // prefix.
  for (int i = 0; i < 100; ++i) keys.push_back("k" + std::to_string(1000 + i));
  int32_t inserted = 0;
  while (!tree.full()) {
    tree.insert(keys[inserted].c_str());
    ++inserted;
  }
  EXPECT_EQ(inserted, 4);  // 53 unused at start: the 4th leaves 49
  EXPECT_EQ(walk(tree).size(), 4u);
  EXPECT_EQ(std::string(tree.insert(keys[0].c_str())), keys[0]);  // found although full
}

TEST(RBTree, UsedUpArrayRefusesTheKeyAndWritesNothingPastIt) {
  // Two key nodes are fewer than the reserve, so the first key already sets full, yet the second
  // still gets its node.
  const int32_t capacity = RBTree::kFirstNode + 2;
  std::vector<RBTree::Node> nodes(capacity + 1);
  const RBTree::Node guard(0xAAAA, 0xBBBB, true, "guard");
  nodes[capacity] = guard;
  RBTree tree(capacity * static_cast<int32_t>(sizeof(RBTree::Node)), nodes.data());
  EXPECT_EQ(tree.insert("m"), nullptr);
  EXPECT_EQ(tree.insert("n"), nullptr);
  EXPECT_EQ(tree.full(), 1);
  EXPECT_EQ(tree.insert("o"), nullptr);  // no node left: refused
  EXPECT_EQ(walk(tree), (std::vector<std::string>{"m", "n"}));
  EXPECT_EQ(nodes[capacity].left(), guard.left());
  EXPECT_EQ(nodes[capacity].right(), guard.right());
  EXPECT_EQ(nodes[capacity].red(), guard.red());
  EXPECT_EQ(nodes[capacity].key(), guard.key());

  // reset looks only at room for the heads, so full drops to 0 although just two key nodes are
  // free.
  tree.reset();
  EXPECT_EQ(tree.full(), 0);
  EXPECT_EQ(walk(tree), std::vector<std::string>());
}

TEST(RBTree, ArrayTooSmallForTheHeadsIsNeverWritten) {
  std::vector<RBTree::Node> nodes(100);
  nodes[99] = RBTree::Node(0, 0, false, "guard");
  RBTree tree(50 * static_cast<int32_t>(sizeof(RBTree::Node)), nodes.data());
  EXPECT_EQ(tree.full(), 1);
  // Head 256 lies beyond even the 100 nodes allocated, so insert has to return before it reads the
  // head.
  EXPECT_EQ(tree.insert("\xFF"), nullptr);  // would live under head 256
  EXPECT_STREQ(nodes[99].key(), "guard");
  EXPECT_EQ(walk(tree), std::vector<std::string>());

  RBTree none(0, nullptr);
  EXPECT_EQ(none.insert("a"), nullptr);
  EXPECT_EQ(none.full(), 1);
}

TEST(RBTree, NullKeyIsReported) {
  std::vector<RBTree::Node> nodes(300);
  RBTree tree(static_cast<int32_t>(nodes.size() * sizeof(RBTree::Node)), nodes.data());
  MessageHandlers saved;
  lx::internalChannel().getHandlers(saved);
  MessageHandlers h = saved;
  std::vector<std::string> texts;
  h.context = &texts;
  h.error = [](void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); };
  lx::internalChannel().setHandlers(h);
  EXPECT_EQ(tree.insert(nullptr), nullptr);
  // h.context points at the local texts, so the saved handlers go back before it is destroyed.
  lx::internalChannel().setHandlers(saved);
  EXPECT_EQ(texts, std::vector<std::string>{"ERROR RBTree::insert -- null value"});
}

}  // namespace
