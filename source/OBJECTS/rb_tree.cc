#include "OBJECTS/rb_tree.h"

#include <cstring>

#include "OBJECTS/message_channel.h"

static_assert(sizeof(RBTree::Node) == 12, "a node takes 12 bytes");

namespace {

// strcmp order of two keys of one tree. They share their first byte, so the
// comparison starts after it; in the tree of the empty key every key is "".
inline int compareInTree(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  if (*x == 0) return 0;
  ++x;
  ++y;
  while (*x == *y && *x != 0) {
    ++x;
    ++y;
  }
  return static_cast<int>(*x) - static_cast<int>(*y);
}

// strcmp of two texts.
inline int compareRest(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x == *y && *x != 0) {
    ++x;
    ++y;
  }
  return static_cast<int>(*x) - static_cast<int>(*y);
}

}  // namespace

RBTree::RBTree(int32_t bytes, Node* nodes) : nodes_(nodes) {
  int32_t capacity = nodes != nullptr && bytes > 0 ? bytes / static_cast<int32_t>(sizeof(Node)) : 0;
  if (capacity > kMaxNodes) capacity = kMaxNodes;
  nodeCapacity_ = static_cast<uint16_t>(capacity);
  reset();
}

void RBTree::reset() {
  if (nodeCapacity_ > 0) std::memset(static_cast<void*>(nodes_), 0, nodeCapacity_ * sizeof(Node));
  nextNode_ = kFirstNode;
  head_ = 0;
  full_ = nodeCapacity_ < kFirstNode ? 1 : 0;
}

bool RBTree::less(const char* key, uint16_t node) const {
  const char* other = nodes_[node].key();
  if (other == nullptr) return false;  // a null key sorts before every text
  return compareInTree(key, other) < 0;
}

// At y for key: c is y's child on the key's side, gc c's child on that side;
// gc takes c's place under y and c goes below gc on the other side.
uint16_t RBTree::rotate(const char* key, uint16_t y) {
  const bool leftOfY = less(key, y);
  const uint16_t c = leftOfY ? nodes_[y].child_[0] : nodes_[y].child_[1];
  uint16_t gc;
  if (less(key, c)) {
    gc = nodes_[c].child_[0];
    nodes_[c].child_[0] = nodes_[gc].child_[1];
    nodes_[gc].child_[1] = c;
  } else {
    gc = nodes_[c].child_[1];
    nodes_[c].child_[1] = nodes_[gc].child_[0];
    nodes_[gc].child_[0] = c;
  }
  if (leftOfY)
    nodes_[y].child_[0] = gc;
  else
    nodes_[y].child_[1] = gc;
  return gc;
}

void RBTree::split(const char* key, uint16_t& x, uint16_t& p, uint16_t g, uint16_t gg) {
  nodes_[x].setRed(true);
  nodes_[nodes_[x].child_[0]].setRed(false);
  nodes_[nodes_[x].child_[1]].setRed(false);
  if (nodes_[p].red()) {
    nodes_[g].setRed(true);
    if (less(key, g) != less(key, p)) p = rotate(key, g);
    x = rotate(key, gg);
    nodes_[x].setRed(false);
  }
  nodes_[nodes_[head_].child_[1]].setRed(false);
}

const char* RBTree::insert(const char* key) {
  if (key == nullptr) {
    lx::internalChannel().post("ERROR RBTree::insert -- null value");
    return nullptr;
  }
  if (nodeCapacity_ < kFirstNode) {
    full_ = 1;
    return nullptr;
  }
  if (reinterpret_cast<uintptr_t>(key) >= Node::kMaxAddress) {
    lx::internalChannel().post("ERROR RBTree::insert -- key address out of range");
    return nullptr;
  }
  head_ = static_cast<uint16_t>(static_cast<unsigned char>(key[0]) + 1);
  uint16_t x = head_, p = head_, g = head_, gg = head_;
  bool wentLeft = false;  // from p to x
  int32_t depth = 0;
  const uint32_t prefix = Node::prefixOf(key);
  // Past the prefix: nothing when the key ends within it.
  const char* rest = (prefix & 0xFF) != 0 ? key + 3 : nullptr;
  while (x != 0) {
    const Node& n = nodes_[x];
    int toRight = 1;  // from a head to its tree's root
    if (x != head_) {
      const uint32_t other = n.prefix();
      if (other != prefix) {
        toRight = prefix > other;  // no branch on the direction
      } else {
        const int c = rest != nullptr ? compareRest(rest, n.key() + 3) : 0;
        if (c == 0) return n.key();
        toRight = c > 0;
      }
    }
    wentLeft = toRight == 0;
    gg = g;
    g = p;
    p = x;
    x = n.child_[toRight];
    if (++depth > kMaxDepth) full_ = 1;
    if (nodes_[nodes_[x].child_[0]].red() && nodes_[nodes_[x].child_[1]].red()) split(key, x, p, g, gg);
  }
  if (nextNode_ >= nodeCapacity_) {
    full_ = 1;
    return nullptr;
  }
  x = nextNode_++;
  nodes_[x] = Node(0, 0, false, key);
  if (nodeCapacity_ - nextNode_ < kReserveNodes) full_ = 1;
  if (wentLeft)
    nodes_[p].child_[0] = x;
  else
    nodes_[p].child_[1] = x;
  split(key, x, p, g, gg);
  return nullptr;
}

void RBTree::walk(uint16_t node, void* context, WalkCallback callback) const {
  while (node != 0) {
    walk(nodes_[node].child_[0], context, callback);
    callback(context, nodes_[node].key());
    node = nodes_[node].child_[1];
  }
}

void RBTree::walkAll(void* context, WalkCallback callback) const {
  if (nodeCapacity_ < kFirstNode || callback == nullptr) return;
  for (uint16_t h = 1; h < kFirstNode; ++h) walk(nodes_[h].child_[1], context, callback);
}
