// Reads and writes the stored form drawn at the top of trie_leaf_node.h.
#include "IO/trie_leaf_node.h"

#include <algorithm>

#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"

namespace lx {

namespace {

// Key order, eight bytes at a time: the first byte where the keys differ or
// a holds a zero ends the comparison.
inline int32_t compare(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength) {
  // Adding 0x7F to the low seven bits of a byte sets its high bit unless they are all zero. A
  // byte's sum is at most 0xFE, so nothing carries into its neighbour; or-ing in the word itself
  // covers bytes whose high bit alone is set.
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
  const int32_t n = std::min(aLength, bLength);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t wa, wb;
    std::memcpy(&wa, a + i, 8);
    std::memcpy(&wb, b + i, 8);
    const uint64_t x = wa ^ wb;
    // High bit of each byte that differs, or that is zero in a.
    const uint64_t stop = ((((x & kLow7) + kLow7) | x) | ~(((wa & kLow7) + kLow7) | wa)) & kHigh;
    if (stop != 0) {
      // With little-endian loads the lowest set bit belongs to the first stopping byte in memory:
      // if bytes 2 and 5 stop, that bit is 23, and 23 >> 3 gives 2. Equal bytes here are both
      // zero, so the lengths decide.
      i += __builtin_ctzll(stop) >> 3;
      return a[i] != b[i] ? static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]) : aLength - bLength;
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]);
    if (a[i] == 0) break;
  }
  return aLength - bLength;
}

constexpr int32_t kCursorAt = 5;
constexpr int32_t kCountAt = 7;
constexpr int32_t kHeapTopAt = 9;
constexpr int32_t kFreeAt = 11;
constexpr int32_t kFenceAt = 13;
constexpr int32_t kNextAt = 15;
constexpr int32_t kPrevAt = 19;

int32_t recordLength(const uint8_t* record) { return getI16(record); }

// Copies a record (at least 14 bytes) without the set-up cost of a string
// move, which records of ordinary words do not repay.
inline void copyRecord(uint8_t* to, const uint8_t* from, int32_t size) {
  // Two loads that may overlap cover a range of sizes without a loop: 14 bytes go as 0-7 and 6-13,
  // 20 bytes as 0-15 and 4-19. Sizes below 8 would read before the record.
  const size_t n = static_cast<size_t>(size);
  if (n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n <= 32) {
    uint8_t a[16], b[16];
    std::memcpy(a, from, 16);
    std::memcpy(b, from + n - 16, 16);
    std::memcpy(to, a, 16);
    std::memcpy(to + n - 16, b, 16);
  } else {
    std::memcpy(to, from, n);
  }
}
const uint8_t* recordKey(const uint8_t* record) { return record + kLeafRecordExtra; }

}  // namespace

int32_t compareKeys(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength) {
  return compare(a, aLength, b, bLength);
}

}  // namespace lx

using namespace lx;

void TrieKey::setKey(const void* bytes, int32_t n) {
  setKeyToCompare(bytes, n);
  pad();
}

// A negative length becomes 0, and a longer key is cut to 512, where the eight zero bytes still
// fit into the 520-byte array. Info is left as it was.
void TrieKey::setKeyToCompare(const void* bytes, int32_t n) {
  n = std::clamp(n, 0, kTrieMaxKey);
  if (n > 0) std::memcpy(key, bytes, static_cast<size_t>(n));
  std::memset(key + n, 0, 8);
  length = static_cast<int16_t>(n);
}

void TrieKey::pad() { std::memset(key + length, 0, sizeof key - static_cast<size_t>(length)); }

void TrieKey::set(const void* bytes, int32_t n, uint32_t value) {
  setKey(bytes, n);
  std::memset(info, 0, sizeof info);
  setValue(value);
}

uint32_t TrieKey::value() const { return getU32(info); }
void TrieKey::setValue(uint32_t v) { putU32(info, v); }

uint32_t TrieLeafNode::id() const { return getU32(p_ + 1); }
void TrieLeafNode::setId(uint32_t id) { putU32(p_ + 1, id); }
int16_t TrieLeafNode::cursor() const { return getI16(p_ + kCursorAt); }
void TrieLeafNode::setCursor(int16_t c) { putI16(p_ + kCursorAt, c); }
int16_t TrieLeafNode::count() const { return getI16(p_ + kCountAt); }
void TrieLeafNode::setCount(int16_t n) { putI16(p_ + kCountAt, n); }
int16_t TrieLeafNode::heapTop() const { return getI16(p_ + kHeapTopAt); }
void TrieLeafNode::setHeapTop(int16_t n) { putI16(p_ + kHeapTopAt, n); }
int16_t TrieLeafNode::freeBytes() const { return getI16(p_ + kFreeAt); }
void TrieLeafNode::setFree(int16_t n) { putI16(p_ + kFreeAt, n); }
int16_t TrieLeafNode::fenceOffset() const { return getI16(p_ + kFenceAt); }
void TrieLeafNode::setFence(int16_t offset) { putI16(p_ + kFenceAt, offset); }
uint32_t TrieLeafNode::next() const { return getU32(p_ + kNextAt); }
uint32_t TrieLeafNode::prev() const { return getU32(p_ + kPrevAt); }
void TrieLeafNode::setNext(uint32_t id) { putU32(p_ + kNextAt, id); }
void TrieLeafNode::setPrev(uint32_t id) { putU32(p_ + kPrevAt, id); }
void TrieLeafNode::setSlot(int32_t i, int16_t offset) { putI16(data() + 2 * i, offset); }
const uint8_t* TrieLeafNode::fence() const { return data() + fenceOffset(); }

// The checks build on each other: count and heap top come first, so that reading n slots stays
// inside the page, and an offset is checked before the length word it leads to. insert relies on
// the free bytes bound to keep new records clear of the slots. The cursor is mended last, so a
// refused page is unchanged; one equal to the count stands, as findGTE may leave it there.
bool TrieLeafNode::isSoundPage(uint8_t* page) {
  TrieLeafNode leaf(page);
  const int32_t n = leaf.count();
  const int32_t top = leaf.heapTop();
  if (page[0] != 'L' || n < 1 || 2 * n > top || top > kLeafData || leaf.freeBytes() < 0 ||
      leaf.freeBytes() > top - 2 * n)
    return false;
  // A record starts in the heap and ends inside the data area.
  auto wholeRecord = [&](int32_t at) {
    if (at < top || at > kLeafData - kLeafRecordExtra) return false;
    const int32_t length = recordLength(leaf.data() + at);
    return length >= 0 && length <= kTrieMaxKey && at + kLeafRecordExtra + length <= kLeafData;
  };
  if (!wholeRecord(leaf.fenceOffset())) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!wholeRecord(leaf.slot(i))) return false;
  if (leaf.cursor() < 0 || leaf.cursor() > n) leaf.setCursor(0);
  return true;
}

void TrieLeafNode::init() {
  std::memset(p_, 0, kTriePageSize);
  p_[0] = 'L';
  setHeapTop(kLeafData);
  setFree(kLeafData);
}

// The room must be known to suffice beforehand, and the caller sets the free bytes afterwards. In
// an empty page the record of a one-byte key takes 15 bytes and lands at 4073 - 15 = 4058.
int16_t TrieLeafNode::storeRecord(const uint8_t* record) {
  int32_t size = recordLength(record) + kLeafRecordExtra;
  int16_t top = static_cast<int16_t>(heapTop() - size);
  std::memcpy(data() + top, record, static_cast<size_t>(size));
  setHeapTop(top);
  return top;
}

void TrieLeafNode::initWithFence(uint32_t id, const uint8_t* fenceKey, int32_t fenceLength, uint32_t fenceValue) {
  init();
  setId(id);
  uint8_t record[kTrieMaxKey + kLeafRecordExtra] = {};
  putI16(record, static_cast<int16_t>(fenceLength));
  putU32(record + 2, fenceValue);
  std::memcpy(record + kLeafRecordExtra, fenceKey, static_cast<size_t>(fenceLength));
  setFence(storeRecord(record));
  setFree(static_cast<int16_t>(heapTop() - 2 * count()));
}

void TrieLeafNode::append(const uint8_t* record) {
  int16_t n = count();
  setSlot(n, storeRecord(record));
  setCount(static_cast<int16_t>(n + 1));
  setFree(static_cast<int16_t>(heapTop() - 2 * (n + 1)));
}

void TrieLeafNode::appendKey(const TrieKey& k) {
  uint8_t record[kTrieMaxKey + kLeafRecordExtra];
  putI16(record, k.length);
  std::memcpy(record + 2, k.info, kTrieInfoSize);
  std::memcpy(record + kLeafRecordExtra, k.key, static_cast<size_t>(k.length));
  append(record);
}

const uint8_t* TrieLeafNode::badKeyInfo(int32_t i) const {
  if (i < 0 || i > 1000) {
    internalChannel().postWithNumber("ERROR getKeyInfo: invalid index %d", i);
    return nullptr;
  }
  internalChannel().postWithNumbers("ERROR getKeyInfo: invalid index %d --> %d", i, slot(i));
  return nullptr;
}

int32_t TrieLeafNode::findGTE(const uint8_t* key, int32_t length) { return findGTE(key, length, -1); }

// The growing steps narrow lo..hi before the halving. With from = 3 and 20 lower keys, slots 3, 4,
// 6, 10 and 18 are probed; were slot 10 greater, halving would go on in 7..9. A greater key at
// from itself leaves the range below it, so a wrong guess costs time, not the result. With from =
// -1 the first loop is not entered. An empty page gives -1 with the cursor unmoved.
int32_t TrieLeafNode::findGTE(const uint8_t* key, int32_t length, int32_t from) {
  int32_t n = count();
  if (n - 1 < 0 || n - 1 > 500) {
    internalChannel().postWithNumber("ERROR TrieLeafNode::findGTE -- bad keyCount %d", n);
    return -1;
  }
  // Lower bound: the first key not below the sought one, searched upwards
  // from `from` in growing steps, then by halves.
  const uint8_t* d = data();
  int32_t lo = 0, hi = n;
  auto probe = [&](int32_t i, int32_t* c) {
    const int32_t at = slot(i);
    if (at < 0 || at > kLeafData - kLeafRecordExtra) {
      getKeyInfo(i);  // posts the error
      return false;
    }
    const uint8_t* r = d + at;
    *c = compare(recordKey(r), recordLength(r), key, length);
    return true;
  };
  int32_t c = 0;
  for (int32_t i = from, step = 1; i >= lo && i < hi; i += step, step *= 2) {
    if (!probe(i, &c)) return -1;
    if (c == 0) {
      setCursor(static_cast<int16_t>(i));
      return 0;
    }
    if (c > 0) {
      hi = i;
      break;
    }
    lo = i + 1;
  }
  // Slots below lo hold lower keys and those from hi on greater ones, so lo ends where the key
  // would be inserted.
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    if (!probe(mid, &c)) return -1;
    if (c < 0) {
      lo = mid + 1;
    } else if (c == 0) {
      setCursor(static_cast<int16_t>(mid));
      return 0;
    } else {
      hi = mid;
    }
  }
  setCursor(static_cast<int16_t>(lo));
  return -1;
}

int32_t TrieLeafNode::find(TrieKey& k) {
  if (findGTE(k.key, k.length) == 0) {
    const uint8_t* r = getKeyInfo(cursor());
    if (r) std::memcpy(k.info, r + 2, kTrieInfoSize);
    return 0;
  }
  // A key above the last one leaves the cursor at the count, on no key. insert calls findGTE
  // directly because it needs that position to add a slot at the end.
  if (cursor() >= count()) last();
  return -1;
}

bool TrieLeafNode::inRange(const uint8_t* key, int32_t length) const {
  if (count() < 1) return false;
  const uint8_t* first = getKeyInfo(0);
  const uint8_t* f = fence();
  if (first == nullptr) return false;
  return compare(recordKey(first), recordLength(first), key, length) <= 0 &&
         compare(key, length, recordKey(f), recordLength(f)) < 0;
}

// The cursor stays on the key just stored. With afterCursor, a key that belongs directly behind it
// is placed after at most two comparisons: with the cursor's key and its successor.
int32_t TrieLeafNode::insert(const TrieKey& k, uint8_t* oldInfo, bool afterCursor) {
  if (k.length < 0 || k.length > kTrieMaxKey) return internalChannel().post("ERROR Invalid key in TrieLeafNode");
  if (findGTE(k.key, k.length, afterCursor ? cursor() : -1) == 0) {
    uint8_t* r = data() + slot(cursor());
    if (oldInfo) std::memcpy(oldInfo, r + 2, kTrieInfoSize);
    std::memcpy(r + 2, k.info, kTrieInfoSize);
    return 3;
  }
  int32_t size = k.length + kLeafRecordExtra;
  // The slot needs 2 bytes beside the record. A full page is reported before anything but the
  // cursor has changed.
  if (size + 2 > freeBytes()) return 1;
  int16_t top = static_cast<int16_t>(heapTop() - size);
  uint8_t* r = data() + top;
  putI16(r, k.length);
  std::memcpy(r + 2, k.info, kTrieInfoSize);
  std::memcpy(r + kLeafRecordExtra, k.key, static_cast<size_t>(k.length));
  setHeapTop(top);
  setFree(static_cast<int16_t>(freeBytes() - size - 2));
  int32_t at = cursor(), n = count();
  // Order lives in the slots, so the records stay where they are. The ranges overlap, which memcpy
  // would not allow.
  std::memmove(data() + 2 * (at + 1), data() + 2 * at, static_cast<size_t>(2 * (n - at)));
  setSlot(at, top);
  setCount(static_cast<int16_t>(n + 1));
  if (oldInfo) std::memset(oldInfo, 0, kTrieInfoSize);
  return 2;
}

// Left takes keys until the budget falls below zero, so it can run over by part of one key. At 50
// percent the budget is 2036 bytes; with 46 bytes per key and slot, 44 keys leave 12, and a 45th
// is taken too.
void TrieLeafNode::split(TrieLeafNode& left, TrieLeafNode& right, int32_t percent) const {
  int32_t n = count();
  int32_t budget = percent * kLeafData / 100;
  int32_t i = 0;
  while (i < n && budget >= 0) {
    const uint8_t* r = getKeyInfo(i);
    budget -= (r ? recordLength(r) + kLeafRecordExtra : 0) + 2;
    ++i;
  }
  if (i >= n) {
    internalChannel().postWithNumbers("ERROR TrieLeaf::split -- bad split point %d.  Ct = %d", i, n);
    i = n / 2;
  }
  // right must carry its own id on entry, since it is read here before init clears it. Neither
  // target may be this page, because its records are still read after both are cleared.
  uint32_t srcId = id(), srcNext = next(), srcPrev = prev(), rightId = right.id();
  const uint8_t* srcFence = fence();
  const uint8_t* leftFence = getKeyInfo(i);
  left.init();
  right.init();
  left.setId(srcId);
  right.setId(rightId);
  left.setPrev(srcPrev);
  left.setNext(rightId);
  right.setPrev(srcId);
  right.setNext(srcNext);
  if (leftFence == nullptr || recordLength(srcFence) < 0 || recordLength(leftFence) < 0) {
    internalChannel().post("ERROR TrieLeaf::split -- invalid bounds");
    return;
  }
  // Record i serves twice: here as left's fence and, appended below, as right's first key.
  right.setFence(right.storeRecord(srcFence));
  left.setFence(left.storeRecord(leftFence));
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* r = getKeyInfo(k);
    if (r) (k < i ? left : right).append(r);
  }
  left.rewind();
  right.rewind();
}

// The data area keeps its old bytes until endBuild zeroes the gap. Clearing the header also sets
// count and cursor to 0.
void TrieLeafNode::startBuild(uint32_t id, uint32_t prev, uint32_t next, const uint8_t* fenceRecord) {
  std::memset(p_, 0, kLeafHeader);
  p_[0] = 'L';
  setId(id);
  setPrev(prev);
  setNext(next);
  setHeapTop(kLeafData);
  setFence(storeRecord(fenceRecord));
}

// Starts from the heap top and count already there, so calls can follow one another on the same
// page. Copying in slot order packs records that lay scattered in src. A record that would reach
// into the slots, its own included, is left out. The free bytes are stale until rewind or
// endBuild.
void TrieLeafNode::buildFrom(const TrieLeafNode& src, int32_t from, int32_t to) {
  uint8_t* d = data();
  const uint8_t* s = src.data();
  int32_t top = heapTop(), n = count();
  for (int32_t i = from; i < to; ++i) {
    const int32_t at = src.slot(i);
    if (at < 0 || at > kLeafData - kLeafRecordExtra) continue;
    const int32_t size = getI16(s + at) + kLeafRecordExtra;
    if (size < kLeafRecordExtra || at + size > kLeafData || top - size < 2 * (n + 1)) continue;
    top -= size;
    copyRecord(d + top, s + at, size);
    putI16(d + 2 * n++, static_cast<int16_t>(top));
  }
  setHeapTop(static_cast<int16_t>(top));
  setCount(static_cast<int16_t>(n));
}

void TrieLeafNode::endBuild() {
  const int32_t slots = 2 * count();
  std::memset(data() + slots, 0, static_cast<size_t>(heapTop() - slots));
  rewind();
}

// This page must keep at least one key, since key n becomes its first key and left's fence;
// otherwise nothing happens. The moved keys must fit into left once it is packed, because
// buildFrom leaves out what does not.
void TrieLeafNode::moveFirstKeysTo(TrieLeafNode& left, int32_t n, uint8_t* scratch) {
  const int32_t count = this->count();
  if (n < 1 || n >= count) return;
  const uint8_t* newFence = getKeyInfo(n);
  if (newFence == nullptr) return;
  TrieLeafNode t(scratch);
  uint8_t* oldFence = left.data() + left.fenceOffset();
  int32_t bytes = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* r = getKeyInfo(i);
    bytes += (r ? recordLength(r) + kLeafRecordExtra : 0) + 2;
  }
  // A longer fence or too small a gap leads to the rebuild, which drops the old fence record and
  // closes unused space in left.
  if (recordLength(newFence) <= recordLength(oldFence) && bytes <= left.heapTop() - 2 * left.count()) {
    // The new fence takes the old one's place; the keys go on the heap.
    copyRecord(oldFence, newFence, recordLength(newFence) + kLeafRecordExtra);
    left.buildFrom(*this, 0, n);
    left.rewind();
  } else {
    t.startBuild(left.id(), left.prev(), left.next(), newFence);
    t.buildFrom(left, 0, left.count());
    t.buildFrom(*this, 0, n);
    t.endBuild();
    std::memcpy(left.p_, scratch, kTriePageSize);
  }
  // Scratch is free again, as left has been copied out by now. This page is overwritten last,
  // because the new fence and the moved records were read from it.
  t.startBuild(id(), prev(), next(), fence());
  t.buildFrom(*this, n, count);
  t.endBuild();
  std::memcpy(p_, scratch, kTriePageSize);
}

int32_t TrieLeafNode::moveNext() {
  if (cursor() < count() - 1) {
    setCursor(static_cast<int16_t>(cursor() + 1));
    return 0;
  }
  return -1;
}

int32_t TrieLeafNode::movePrev() {
  if (cursor() > 0) {
    setCursor(static_cast<int16_t>(cursor() - 1));
    return 0;
  }
  return -1;
}

// The free bytes are set here too, since buildFrom does not keep them.
void TrieLeafNode::rewind() {
  setCursor(0);
  setFree(static_cast<int16_t>(heapTop() - 2 * count()));
}

void TrieLeafNode::last() { setCursor(static_cast<int16_t>(std::max(count() - 1, 0))); }

// The bytes point into the page and carry no terminating zero. On -1 the caller's pointer is left
// untouched.
int32_t TrieLeafNode::keyText(const uint8_t** bytes) const {
  if (cursor() < 0 || cursor() >= count()) return -1;
  const uint8_t* r = getKeyInfo(cursor());
  if (r == nullptr) return -1;
  *bytes = recordKey(r);
  return recordLength(r);
}

// No current key gives the same result as a retired one; info() tells them apart by returning
// null.
uint32_t TrieLeafNode::value() const {
  const uint8_t* i = info();
  return i ? getU32(i) : kRetiredValue;
}

const uint8_t* TrieLeafNode::info() const {
  if (cursor() < 0 || cursor() >= count()) return nullptr;
  const uint8_t* r = getKeyInfo(cursor());
  return r ? r + 2 : nullptr;
}

uint8_t* TrieLeafNode::mutableInfo() { return const_cast<uint8_t*>(info()); }
