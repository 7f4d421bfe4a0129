#include "OBJECTS/rb_tree.h"

#include <cstring>

#include "OBJECTS/message_channel.h"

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
  const char* other = nodes_[node].key;
  if (other == nullptr) return false;  // a null key sorts before every text
  return std::strcmp(key, other) < 0;
}

// At y for key: c is y's child on the key's side, gc c's child on that side;
// gc takes c's place under y and c goes below gc on the other side.
uint16_t RBTree::rotate(const char* key, uint16_t y) {
  const bool leftOfY = less(key, y);
  const uint16_t c = leftOfY ? nodes_[y].left : nodes_[y].right;
  uint16_t gc;
  if (less(key, c)) {
    gc = nodes_[c].left;
    nodes_[c].left = nodes_[gc].right;
    nodes_[gc].right = c;
  } else {
    gc = nodes_[c].right;
    nodes_[c].right = nodes_[gc].left;
    nodes_[gc].left = c;
  }
  if (leftOfY)
    nodes_[y].left = gc;
  else
    nodes_[y].right = gc;
  return gc;
}

void RBTree::split(const char* key, uint16_t& x, uint16_t& p, uint16_t g, uint16_t gg) {
  nodes_[x].red = 1;
  nodes_[nodes_[x].left].red = 0;
  nodes_[nodes_[x].right].red = 0;
  if (nodes_[p].red) {
    nodes_[g].red = 1;
    if (less(key, g) != less(key, p)) p = rotate(key, g);
    x = rotate(key, gg);
    nodes_[x].red = 0;
  }
  nodes_[nodes_[head_].right].red = 0;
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
  head_ = static_cast<uint16_t>(static_cast<unsigned char>(key[0]) + 1);
  uint16_t x = head_, p = head_, g = head_, gg = head_;
  int32_t depth = 0;
  while (x != 0) {
    if (x != head_ && std::strcmp(key, nodes_[x].key) == 0) return nodes_[x].key;
    gg = g;
    g = p;
    p = x;
    x = less(key, x) ? nodes_[x].left : nodes_[x].right;
    if (++depth > kMaxDepth) full_ = 1;
    if (nodes_[nodes_[x].left].red && nodes_[nodes_[x].right].red) split(key, x, p, g, gg);
  }
  if (nextNode_ >= nodeCapacity_) {
    full_ = 1;
    return nullptr;
  }
  x = nextNode_++;
  nodes_[x] = Node{0, 0, 0, key};
  if (nodeCapacity_ - nextNode_ < kReserveNodes) full_ = 1;
  if (less(key, p))
    nodes_[p].left = x;
  else
    nodes_[p].right = x;
  split(key, x, p, g, gg);
  return nullptr;
}

void RBTree::walk(uint16_t node, void* context, WalkCallback callback) const {
  while (node != 0) {
    walk(nodes_[node].left, context, callback);
    callback(context, nodes_[node].key);
    node = nodes_[node].right;
  }
}

void RBTree::walkAll(void* context, WalkCallback callback) const {
  if (nodeCapacity_ < kFirstNode || callback == nullptr) return;
  for (uint16_t h = 1; h < kFirstNode; ++h) walk(nodes_[h].right, context, callback);
}
