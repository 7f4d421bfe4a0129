// A forest of 256 red-black trees of word texts, kept in a node array that
// the caller provides: the indexer's collection of distinct words.
//
// Node 0 is the nil node; nodes 1..256 are the heads of the trees, a key
// whose first byte is b living in the tree of head b + 1 (the right child of
// a head is the root of its tree). Nodes from 257 on hold keys. Keys are the
// caller's texts (not copied), compared by unsigned bytes.
//
// A node takes 12 bytes: the two 16-bit child numbers, the key pointer (47
// bits, all a user-space address has), the key's second and third bytes,
// which decide most comparisons without reading the key, and the red flag.
//
// The tree reports itself full when fewer than 50 unused nodes are left,
// when the array is used up, or after an insertion path deeper than 80
// nodes; a full tree still finds keys it holds, and refuses a new key only
// when no node is left. An array too small for the 256 heads is full from
// the start and never written.
#pragma once

#include <cstdint>

class RBTree {
 public:
  class Node {
   public:
    Node() = default;
    Node(uint16_t left, uint16_t right, bool red, const char* key) : child_{left, right} {
      setKey(key);
      setRed(red);
    }
    uint16_t left() const { return child_[0]; }
    uint16_t right() const { return child_[1]; }
    bool red() const { return (keyHigh_ & kRedBit) != 0; }
    const char* key() const {
      return reinterpret_cast<const char*>(static_cast<uintptr_t>(keyHigh_ & kHighMask) << 32 | keyLow_);
    }
    // The key's second and third bytes (see prefixOf).
    uint32_t prefix() const { return (keyHigh_ >> kPrefixShift) & 0xFFFF; }
    // Bytes 1 and 2 of key as one number in byte order, 0 for what lies
    // past its end.
    static uint32_t prefixOf(const char* key) {
      const auto* k = reinterpret_cast<const unsigned char*>(key);
      if (k[0] == 0 || k[1] == 0) return 0;
      return static_cast<uint32_t>(k[1]) << 8 | k[2];
    }
    static constexpr uintptr_t kMaxAddress = uintptr_t{1} << 47;  // keys lie below

   private:
    friend class RBTree;
    static constexpr uint32_t kRedBit = 0x80000000u;
    static constexpr uint32_t kHighMask = 0x7FFF;
    static constexpr int kPrefixShift = 15;
    void setKey(const char* key) {
      const uint64_t v = reinterpret_cast<uintptr_t>(key);
      const uint32_t prefix = key != nullptr ? prefixOf(key) : 0;
      keyLow_ = static_cast<uint32_t>(v);
      keyHigh_ = (keyHigh_ & kRedBit) | prefix << kPrefixShift | (static_cast<uint32_t>(v >> 32) & kHighMask);
    }
    void setRed(bool red) { keyHigh_ = red ? keyHigh_ | kRedBit : keyHigh_ & ~kRedBit; }

    uint32_t keyLow_ = 0;     // the caller's text, low 32 bits; null in nil and the heads
    uint32_t keyHigh_ = 0;    // its high 15 bits, its prefix and the red flag
    uint16_t child_[2] = {};  // left and right child node numbers, 0 for nil
  };

  static constexpr int32_t kFirstNode = 257;    // first node that can hold a key
  static constexpr int32_t kReserveNodes = 50;  // fewer left than this: full
  static constexpr int32_t kMaxDepth = 80;      // a deeper insertion path: full
  static constexpr int32_t kMaxNodes = 65535;   // node numbers are 16-bit

  using WalkCallback = void (*)(void* context, const char* key);

  // A tree over the caller's array of bytes / sizeof(Node) nodes (at most
  // kMaxNodes are used); reset.
  RBTree(int32_t bytes, Node* nodes);
  RBTree(const RBTree&) = delete;
  RBTree& operator=(const RBTree&) = delete;

  // Zeroes the whole array; no keys, not full.
  void reset();
  // Inserts key. Returns the stored key when an equal one is in the tree,
  // else 0 (also when key is null or lies at an address a node cannot hold,
  // which is reported, or when no node was left, which sets full).
  const char* insert(const char* key);
  // callback(context, key) for every key, in byte order overall.
  void walkAll(void* context, WalkCallback callback) const;
  // Nonzero when the caller should stop inserting.
  int32_t full() const { return full_; }

 private:
  static constexpr int32_t kMaxPath = 96;  // a tree of kMaxNodes is at most 33 deep

  // Rebalances after a red node was linked at path[k]: path[0] is the head,
  // dirs[i] the side of path[i + 1] under path[i].
  void fixAfterInsert(uint16_t* path, const uint8_t* dirs, int32_t k);
  void walk(uint16_t node, void* context, WalkCallback callback) const;

  uint16_t nextNode_ = kFirstNode;  // first unused node
  uint16_t nodeCapacity_ = 0;       // nodes in the caller's array
  Node* nodes_;                     // the caller's array
  int32_t full_ = 0;                // see above
};
