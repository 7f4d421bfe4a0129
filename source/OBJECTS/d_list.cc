/*
 * Stores values in chained blocks and walks them both ways through one cursor made of a node, its
 * block and an index. Appends fill the cursor's block and link a new one at the end of the ring
 * when it is full. The inline next and nextForward step within a block and come here to cross to a
 * neighbour, where the null block of the header node ends the walk. An atomic counter shared by
 * the lists of the process follows the blocks made and freed.
 */
#include "OBJECTS/d_list.h"

#include "OBJECTS/xstring.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<int32_t> blockTotal{0};  // blocks of every DList, alive

}  // namespace

int32_t DList::blocksAllocated() { return blockTotal.load(); }

DListBlock* DList::makeBlock() {
  auto* block = new (std::nothrow) DListBlock;
  if (!block) return nullptr;
  block->count = 0;
  ++blockTotal;
  return block;
}

DListBlock* DList::addOwnBlock() {
  DListBlock* block = makeBlock();
  if (!block) return nullptr;
  if (addBlock(block, true) != 0) {
    freeBlock(block);
    return nullptr;
  }
  return block;
}

void DList::freeBlock(DListBlock* block) {
  --blockTotal;
  delete block;
}

DList::DList() {
  head.prev = &head;
  head.next = &head;
  startNode = &head;
  cursorNode = &head;
  // addBlock links through head.prev, so the ring is closed first. If memory is short there is no
  // node, head.next is the header and cursorBlock stays null, which append takes as the sign to
  // try again.
  addOwnBlock();
  cursorNode = head.next;
  cursorBlock = cursorNode->block;
  cursorIndex = 0;
}

DList::~DList() {
  while (head.next != &head) removeNode(head.next);
}

int DList::addBlock(DListBlock* block, bool owned) {
  auto* node = new (std::nothrow) DListNode;
  if (!node) return -1;
  node->block = block;
  node->owns = owned ? 1 : 0;
  node->prev = head.prev;
  node->next = &head;
  head.prev->next = node;
  head.prev = node;
  ++nodeCount;
  return 0;
}

int DList::append(int32_t value) {
  if (!cursorBlock) {
    if (head.prev == &head && !addOwnBlock()) return -1;
    cursorNode = head.prev;
    cursorBlock = cursorNode->block;
  }
  if (cursorBlock->count >= DListBlock::kValues) {
    DListBlock* block = addOwnBlock();
    if (!block) return -1;
    cursorNode = head.prev;
    cursorBlock = block;
  }
  cursorBlock->values[cursorBlock->count++] = value;
  // One past the value just stored, so next gives that value first.
  cursorIndex = cursorBlock->count;
  ++valueCount;
  return 0;
}

int DList::appendValues(const int32_t* values, int32_t n) {
  int32_t i = 0;
  while (i < n) {
    if (!cursorBlock || cursorBlock->count >= DListBlock::kValues) {
      // append places the cursor on a block with room (making one if need be).
      if (append(values[i++]) != 0) return -1;
      continue;
    }
    // With 500 values in the block and 700 to add, the passes store 11, then 1 through append,
    // 510, 1 and 177.
    int32_t run = DListBlock::kValues - cursorBlock->count;
    if (run > n - i) run = n - i;
    std::memcpy(cursorBlock->values + cursorBlock->count, values + i, run * sizeof(int32_t));
    cursorBlock->count += run;
    cursorIndex = cursorBlock->count;
    valueCount += run;
    i += run;
  }
  return 0;
}

int32_t DList::nextForwardSlow() {
  while (cursorNode != &head && cursorBlock) {
    if (++cursorIndex < cursorBlock->count) return cursorBlock->values[cursorIndex];
    cursorNode = cursorNode->next;
    cursorBlock = cursorNode->block;
    // The loop increments before it reads, so -1 leads to index 0 of the new block, and an empty
    // block is passed over.
    cursorIndex = -1;
  }
  cursorNode = &head;
  cursorBlock = nullptr;
  return 0;
}

int32_t DList::nextSlow() {
  while (cursorNode != &head && cursorBlock) {
    // nextBlock moves the cursor without touching cursorIndex, so the index may lie beyond this
    // block's count.
    if (cursorIndex > cursorBlock->count) cursorIndex = cursorBlock->count;
    if (--cursorIndex >= 0) return cursorBlock->values[cursorIndex];
    cursorNode = cursorNode->prev;
    cursorBlock = cursorNode->block;
    cursorIndex = cursorBlock ? cursorBlock->count : 0;
  }
  cursorNode = &head;
  cursorBlock = nullptr;
  return 0;
}

DListBlock* DList::nextBlock() {
  // From the header this wraps round to the last node.
  cursorNode = cursorNode->prev;
  cursorBlock = cursorNode->block;
  return cursorBlock;
}

void DList::removeNode(DListNode* node) {
  if (!node || node == &head) return;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  if (node->owns && node->block) freeBlock(node->block);
  // The block may just have been freed, so a cursor on it is parked on the header.
  if (cursorNode == node) {
    cursorNode = &head;
    cursorBlock = nullptr;
  }
  delete node;
  --nodeCount;
}

void DList::removeCurrent() {
  DListNode* node = cursorNode;
  if (node == &head) return;
  DListNode* before = node->prev;
  removeNode(node);
  cursorNode = before;
  cursorBlock = before->block;
  cursorIndex = cursorBlock ? cursorBlock->count : 0;
}

int DList::clear() {
  valueCount = 0;
  // The loop below stops when first and last node are the same, so one node has to exist before
  // it.
  if (head.next == &head && !addOwnBlock()) return -1;
  while (head.prev != head.next) removeNode(head.prev);
  cursorNode = head.next;
  cursorBlock = cursorNode->block;
  if (cursorBlock) cursorBlock->count = 0;
  cursorIndex = 0;
  return 0;
}

void DList::toFirst() {
  cursorNode = head.next;
  cursorBlock = cursorNode->block;
  cursorIndex = -1;
}

void DList::toLast() {
  cursorNode = head.prev;
  cursorBlock = cursorNode->block;
  cursorIndex = cursorBlock ? cursorBlock->count : 0;
}

int DList::verify(XString& message) {
  int32_t nodes = 0;
  for (DListNode* n = head.next; !isHeader(n); n = n->next) {
    // The null tests come before the links are followed, and counting against nodeCount ends the
    // walk when damaged links form a loop that misses the header.
    if (n == nullptr || n->next == nullptr || n->prev == nullptr || n->next->prev != n || n->prev->next != n ||
        ++nodes > nodeCount) {
      message.assign("DList::verify failed");
      return -1;
    }
  }
  if (nodes != nodeCount) {
    message.assign("DList::verify failed");
    return -1;
  }
  if (valueCount == 0) return 0;
  int32_t seen = 0;
  int result = 0;
  toLast();
  for (int32_t v = next(); v != 0; v = next()) {
    if (++seen > valueCount) {
      message.appendText("Too many cites: ");
      message.appendLong(seen);
      result = -1;
      break;
    }
    if (v < 0) {
      message.appendText("Cites out of order: ");
      message.appendLong(0);
      message.appendChar(' ');
      message.appendLong(v);
      result = -1;
      break;
    }
  }
  // A stored 0 ends the walk early and shows up here as too few values.
  if (result == 0 && seen != valueCount) {
    message.appendText("Incorrect count");
    result = -1;
  }
  toLast();
  return result;
}
