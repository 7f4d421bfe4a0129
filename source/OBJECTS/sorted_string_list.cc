/*
 * Keeps texts sorted by copying each into the pool and placing the pointer in an index array. Both
 * add and find locate positions with lowerbound, which relies on the index being ascending, and
 * count_ must stay in step with the array's own count.
 */
#include "OBJECTS/sorted_string_list.h"

#include <cstring>

#include "OBJECTS/text_utils.h"

namespace {

int blockSizeFor(int initialCount, int blockSize) {
  int n = blockSize > initialCount ? blockSize : initialCount;
  return n > 2 ? n : 2;
}

}  // namespace

SortedStringList::SortedStringList(int initialCount, int blockSize)
    : index_(blockSizeFor(initialCount, blockSize), 1) {}

SortedStringList::~SortedStringList() {
  index_.freeBlocks();
  pool_.freeAll();
}

int SortedStringList::lowerBound(const char* text) const {
  int low = 0, high = count_;
  while (low < high) {
    int mid = low + (high - low) / 2;
    // Strictly less, so the search ends at the first of several equal texts: "b" in [a][b][b]
    // gives 1.
    if (compareStrings(index_.at(mid), text) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

int SortedStringList::add(const char* text) {
  if (text == nullptr) text = "";
  char* copy = pool_.copyString(text);
  if (copy == nullptr) return -1;
  // A text greater than the last is appended without a search, which makes input in ascending
  // order cheap. One equal to the last takes the path below.
  if (count_ == 0 || compareStrings(copy, index_.at(count_ - 1)) > 0) {
    if (index_.put(count_, copy) != 0) return -1;
    ++count_;
    return 0;
  }
  int pos = lowerBound(copy);
  // Must come before the insertion, after which pos holds the copy itself. The copy is not greater
  // than the last text, so pos is below count_.
  bool present = compareStrings(index_.at(pos), copy) == 0;
  index_.insertAt(copy, pos);
  if (index_.getCount() != count_ + 1) return -1;  // no memory to grow
  ++count_;
  return present ? 1 : 0;
}

int SortedStringList::find(const char* text) const {
  if (text == nullptr) return -1;
  int pos = lowerBound(text);
  if (pos < count_ && compareStrings(index_.at(pos), text) == 0) return pos;
  return -1;
}

const char* SortedStringList::at(int i) const {
  if (i < 0 || i >= count_) return "";
  return index_.at(i);
}

void SortedStringList::clear() {
  count_ = 0;
  index_.freeBlocks();  // the array's own count starts again too
  index_.addBlocks(1);
  pool_.freeAll();
  pool_.ensureBlock();
}
