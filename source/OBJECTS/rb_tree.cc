#include "OBJECTS/rb_tree.h"

#include <cstring>

#include "OBJECTS/message_channel.h"

static_assert(sizeof(RBTree::Node) == 12, "a node takes 12 bytes");

namespace {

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
  full_ = nodeCapacity_ < kFirstNode ? 1 : 0;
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
  // Down from the head to the leaf where the key belongs, keeping the path.
  uint16_t path[kMaxPath];
  uint8_t dirs[kMaxPath];
  path[0] = static_cast<uint16_t>(static_cast<unsigned char>(key[0]) + 1);
  dirs[0] = 1;  // the root is the head's right child
  int32_t d = 0;
  const uint32_t prefix = Node::prefixOf(key);
  // Past the prefix: nothing when the key ends within it.
  const char* rest = (prefix & 0xFF) != 0 ? key + 3 : nullptr;
  for (uint16_t x = nodes_[path[0]].child_[1]; x != 0;) {
    const Node& n = nodes_[x];
    const uint32_t other = n.prefix();
    uint32_t toRight;
    if (other != prefix) {
      toRight = prefix > other;
    } else {
      const int c = rest != nullptr ? compareRest(rest, n.key() + 3) : 0;
      if (c == 0) {
        if (d + 1 > kMaxDepth) full_ = 1;
        return n.key();
      }
      toRight = c > 0;
    }
    if (++d == kMaxPath - 1) {  // never for a tree these nodes can hold
      full_ = 1;
      return nullptr;
    }
    path[d] = x;
    dirs[d] = static_cast<uint8_t>(toRight);
    x = n.child_[toRight];
  }
  if (d + 1 > kMaxDepth) full_ = 1;
  if (nextNode_ >= nodeCapacity_) {
    full_ = 1;
    return nullptr;
  }
  const uint16_t x = nextNode_++;
  nodes_[x] = Node(0, 0, true, key);
  if (nodeCapacity_ - nextNode_ < kReserveNodes) full_ = 1;
  nodes_[path[d]].child_[dirs[d]] = x;
  path[d + 1] = x;
  fixAfterInsert(path, dirs, d + 1);
  return nullptr;
}

void RBTree::fixAfterInsert(uint16_t* path, const uint8_t* dirs, int32_t k) {
  // path[k] is red; while its parent is red too. A red parent is never the
  // root, so a grandparent below the head is there.
  while (k >= 3 && nodes_[path[k - 1]].red()) {
    uint16_t p = path[k - 1];
    const uint16_t g = path[k - 2];
    const uint8_t side = dirs[k - 2];  // of p under g
    const uint16_t uncle = nodes_[g].child_[side ^ 1];
    if (nodes_[uncle].red()) {
      nodes_[p].setRed(false);
      nodes_[uncle].setRed(false);
      nodes_[g].setRed(true);
      k -= 2;
      continue;
    }
    const uint16_t z = path[k];
    if (dirs[k - 1] != side) {
      // z on the inner side: it takes p's place, p below it.
      nodes_[p].child_[side ^ 1] = nodes_[z].child_[side];
      nodes_[z].child_[side] = p;
      nodes_[g].child_[side] = z;
      p = z;
    }
    // p takes g's place, g below it on the other side.
    nodes_[g].child_[side] = nodes_[p].child_[side ^ 1];
    nodes_[p].child_[side ^ 1] = g;
    nodes_[path[k - 3]].child_[dirs[k - 3]] = p;
    nodes_[p].setRed(false);
    nodes_[g].setRed(true);
    break;
  }
  nodes_[nodes_[path[0]].child_[1]].setRed(false);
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
