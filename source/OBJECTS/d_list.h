// DList: a list of 32-bit values kept in fixed 2048-byte blocks, each block
// 511 values followed by the count of values it holds. Nodes link the blocks
// into a ring closed by the list's own header node, whose block is null.
//
// One cursor serves both appending and walking: appends go to the cursor's
// block (the last one while a list is written), and the walks step the
// cursor. An owner that walks a list puts the cursor back on the last node
// (toLast) before it appends again. Both walks answer 0 at the end, so 0 is
// never stored by the engine's users.
#pragma once

#include <cstdint>

class XString;

struct DListBlock {
  static constexpr int32_t kValues = 511;
  int32_t values[kValues];  // values in the order they were added
  int32_t count;            // values used
};
static_assert(sizeof(DListBlock) == 2048, "a DList block is 2048 bytes");

struct DListNode {
  DListNode* prev = nullptr;    // previous node (the header's: the last node)
  DListNode* next = nullptr;    // next node (the header's: the first node)
  DListBlock* block = nullptr;  // null in the header
  int32_t owns = 0;             // nonzero: the block is freed with the node
};

class DList {
 public:
  // One node with one empty owned block; the cursor on it at index 0.
  DList();
  ~DList();  // frees every node and the blocks it owns
  DList(const DList&) = delete;
  DList& operator=(const DList&) = delete;

  // Stores value after the last one of the cursor's block; a full block
  // makes a new owned block at the end and the cursor moves onto it. A
  // cursor left on the header moves to the last node first. 0, or -1 when
  // memory is short.
  int append(int32_t value);
  // Appends n values in order, as n appends would, copying whole runs into
  // the cursor's block. 0, or -1 when memory is short.
  int appendValues(const int32_t* values, int32_t n);
  // Links a new node with the given block at the end; the value count and
  // the cursor stay. 0, or -1 when memory is short.
  int addBlock(DListBlock* block, bool owned);
  // Next value in the order the values were added (from the first node with
  // cursorIndex -1: see toFirst); 0 at the end and on every later call.
  int32_t nextForward() {
    // Inside the cursor's block (the usual step) without a call.
    if (cursorBlock && cursorNode != &head && cursorIndex + 1 < cursorBlock->count)
      return cursorBlock->values[++cursorIndex];
    return nextForwardSlow();
  }
  // Previous value, from the last added one back to the first (see toLast);
  // 0 at the end and on every later call.
  int32_t next() {
    if (cursorBlock && cursorNode != &head && cursorIndex > 0 && cursorIndex <= cursorBlock->count)
      return cursorBlock->values[--cursorIndex];
    return nextSlow();
  }
  // Moves the cursor to the previous node and answers its block (null when
  // that is the header).
  DListBlock* nextBlock();
  // Unlinks and frees the node (and its block when owned); nothing for the
  // header itself or null.
  void removeNode(DListNode* node);
  // Removes the cursor's node; the cursor goes to the node before it.
  void removeCurrent();
  // No values: only the first block stays, emptied, with the cursor on it.
  int clear();
  // 0 when the node ring and the values are sound: every node linked back
  // by both neighbours, no more nodes than nodeCount, values walked from the
  // last to the first all positive and as many as valueCount. Else -1 with
  // what failed in message.
  int verify(XString& message);

  // Cursor placing for walks: before the first value (nextForward gives it),
  // or after the last value (next gives it, and append goes on from there).
  void toFirst();
  void toLast();

  int32_t getCount() const { return valueCount; }
  DListNode* firstNode() { return head.next; }
  DListNode* lastNode() { return head.prev; }
  bool isHeader(const DListNode* node) const { return node == &head; }

  // Blocks made by all lists of the process and not yet freed.
  static int32_t blocksAllocated();

  DListNode head;                     // sentinel of the ring; its block is null
  int32_t nodeCount = 0;              // nodes besides the header
  DListNode* startNode = nullptr;     // the header itself
  DListNode* cursorNode = nullptr;    // node of the cursor
  DListBlock* cursorBlock = nullptr;  // that node's block (null at the header)
  int32_t cursorIndex = 0;            // index of the value last given
  int32_t valueCount = 0;             // values stored

 private:
  int32_t nextForwardSlow();          // nextForward across blocks and at the ends
  int32_t nextSlow();                 // next across blocks and at the ends
  DListBlock* makeBlock();            // counted, count 0
  DListBlock* addOwnBlock();          // made and added last, owned; null when short
  void freeBlock(DListBlock* block);  // uncounted and freed
};
