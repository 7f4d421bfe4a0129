// Reads and writes the stored form drawn at the top of trie_record.h.
#include "IO/trie_record.h"

#include <cstring>

#include "IO/generic_cache.h"
#include "IO/trie_leaf_node.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"

using namespace lx;

// Whole bytes are compared first and the byte holding bit to apart, because a difference there may
// lie after to. The first byte is compared whole, so a difference just before from inside it is
// reported as well. With to = -1 (a record on bit 0) last is 0, no bit qualifies and the result is
// -1.
int32_t lx::firstDifferingBit(const uint8_t* a, const uint8_t* b, int32_t from, int32_t to) {
  int32_t last = to / 8;
  for (int32_t i = from / 8; i < last; ++i) {
    uint8_t x = a[i] ^ b[i];
    // The byte sits in the low 8 of 32 bits, hence the 24 taken off: x = 0x10 has 27 leading
    // zeros, which gives bit 3 of byte i.
    if (x) return i * 8 + __builtin_clz(static_cast<uint32_t>(x)) - 24;
  }
  uint8_t x = a[last] ^ b[last];
  if (x) {
    int32_t d = last * 8 + __builtin_clz(static_cast<uint32_t>(x)) - 24;
    if (d <= to) return d;
  }
  return -1;
}

uint32_t TrieRecord::left() const { return getU32(at()); }
uint32_t TrieRecord::right() const { return getU32(at() + 4); }
void TrieRecord::setLeft(uint32_t link) { putU32(at(), link); }
void TrieRecord::setRight(uint32_t link) { putU32(at() + 4, link); }
int16_t TrieRecord::bit() const { return getI16(at() + 8); }
int16_t TrieRecord::keyLength() const { return getI16(at() + 10); }
const uint8_t* TrieRecord::keyBytes() const { return at() + 12; }

int16_t TrieRecord::bytesUsed(const uint8_t* page) { return getI16(page + 5); }

namespace {

// Sums whole records over in-page links; page-id links add nothing. The depth limit, 4089 / 13 =
// 314, bounds the recursion even when links lead back up.
int32_t subTreeBytes(const uint8_t* page, int32_t offset, int32_t depth) {
  if (offset < 0 || offset >= kBranchArea || depth > kBranchArea / kBranchRecordExtra) return 0;
  TrieRecord r(const_cast<uint8_t*>(page), offset);
  int32_t n = r.keyLength() + kBranchRecordExtra;
  for (uint32_t link : {r.left(), r.right()})
    if (link != 0 && link < kFirstPageId) n += subTreeBytes(page, static_cast<int32_t>(link), depth + 1);
  return n;
}

}  // namespace

int32_t TrieRecord::linkedBytes(const uint8_t* page) { return bytesUsed(page) > 0 ? subTreeBytes(page, 0, 0) : 0; }

// With 3564 bytes used a 525-byte record ends exactly at 4089; from 3565 on it no longer fits and
// the page counts as full.
bool TrieRecord::isFull(const uint8_t* page) { return bytesUsed(page) + 524 >= kBranchArea; }

// The zeroing already gives the branch type and 0 bytes used, so only the id remains to be stored.
void TrieRecord::initPage(uint8_t* page, uint32_t id) {
  std::memset(page, 0, 4096);
  putU32(page + 1, id);
}

bool TrieRecord::isSoundPage(const uint8_t* page) {
  const int32_t used = bytesUsed(page);
  if (page[0] != 0 || used < kBranchRecordExtra + 1 || used > kBranchArea) return false;
  // Depth first from the top, each record met once.
  constexpr int32_t kMostRecords = kBranchArea / (kBranchRecordExtra + 1) + 1;
  // The smallest record takes 14 bytes, so there are 4089 / 14 + 1 = 293 slots; a push that finds
  // them all taken refuses the page.
  int32_t stack[kMostRecords];
  int32_t depth = 0;
  uint8_t seen[(kBranchArea + 7) / 8] = {};
  stack[depth++] = 0;
  while (depth > 0) {
    const int32_t at = stack[--depth];
    // The offset must leave room for a smallest record before any field is read. One met before
    // means two links share a record or form a loop, so the page is no tree.
    if (at < 0 || at > used - kBranchRecordExtra - 1 || (seen[at >> 3] >> (at & 7)) & 1) return false;
    seen[at >> 3] = static_cast<uint8_t>(seen[at >> 3] | (1 << (at & 7)));
    const TrieRecord r(const_cast<uint8_t*>(page), at);
    const int32_t bit = r.bit();
    if (bit < 0 || bit >= 8 * (kTrieMaxKey + 1) || r.keyLength() != bit / 8 + 1 ||
        at + kBranchRecordExtra + r.keyLength() > used)
      return false;
    for (const uint32_t link : {r.left(), r.right()}) {
      if (link >= kFirstPageId) continue;
      if (link == 0 || depth == kMostRecords) return false;
      // The child's bit is read only when its fixed part lies inside the bytes used; a link beyond
      // that is still pushed and refused when popped.
      if (static_cast<int32_t>(link) <= used - kBranchRecordExtra - 1 &&
          TrieRecord(const_cast<uint8_t*>(page), static_cast<int32_t>(link)).bit() <= bit)
        return false;
      stack[depth++] = static_cast<int32_t>(link);
    }
  }
  return true;
}

// Appends at the end of the used area. Bit 20 needs n = 3 key bytes, so the record takes 16. The
// key must be readable, zero-padded, for n bytes. Both refusals come before the first write, so
// the page stays as it was.
int32_t TrieRecord::makeBranch(uint8_t* page, const uint8_t* key, int32_t bit) {
  if (page[0] != 0) {
    internalChannel().post("ERROR TrieRecord::makeBranch() called on a leaf");
    return 0;
  }
  int32_t n = bit / 8 + 1;
  int32_t offset = bytesUsed(page);
  if (offset + n + kBranchRecordExtra > kBranchArea) {
    internalChannel().post("ERROR TrieRecord::makeBranch() -- page overflow");
    return 0;
  }
  uint8_t* r = page + kBranchHeader + offset;
  putU32(r, 0);
  putU32(r + 4, 0);
  putI16(r + 8, static_cast<int16_t>(bit));
  putI16(r + 10, static_cast<int16_t>(n));
  std::memcpy(r + 12, key, static_cast<size_t>(n));
  r[12 + n] = 0;
  putI16(page + 5, static_cast<int16_t>(offset + n + kBranchRecordExtra));
  return offset;
}

int32_t TrieRecord::copySubTree(uint8_t* dest, const uint8_t* src, uint32_t link) {
  if (link == 0) {
    internalChannel().post("ERROR TrieRecord::copySubTree called on np=0");
    return 0;
  }
  if (dest[0] != 0) {
    internalChannel().post("ERROR TrieRecord::copySubTree called on a leaf");
    return 0;
  }
  return copyRecords(dest, src, static_cast<int32_t>(link));
}

// The record is made before its subtrees, left before right, so each in-page link can be replaced
// by the offset its target got in dest. copySubTree and this method call each other down to the
// page-id links.
int32_t TrieRecord::copyRecords(uint8_t* dest, const uint8_t* src, int32_t offset) {
  TrieRecord from(const_cast<uint8_t*>(src), offset);
  int32_t made = makeBranch(dest, from.keyBytes(), from.bit());
  TrieRecord to(dest, made);
  uint32_t l = from.left(), r = from.right();
  to.setLeft(l < kFirstPageId ? static_cast<uint32_t>(copySubTree(dest, src, l)) : l);
  to.setRight(r < kFirstPageId ? static_cast<uint32_t>(copySubTree(dest, src, r)) : r);
  return made;
}

// Starts with copyRecords because copySubTree refuses link 0, which is the top here.
void TrieRecord::copyPage(uint8_t* dest, const uint8_t* src) {
  if (bytesUsed(src) > 0) copyRecords(dest, src, 0);
}

// Each copy takes its own lock, since each destructor gives one back.
TrieCursor::TrieCursor(const TrieCursor& other)
    : cache_(other.cache_),
      pageId_(other.pageId_),
      page_(other.page_),
      record_(other.record_),
      hasPrevious_(other.hasPrevious_),
      prevPageId_(other.prevPageId_),
      prevRecord_(other.prevRecord_) {
  if (page_) cache_->lock(page_);
}

TrieCursor::~TrieCursor() { release(); }

// The remembered position is kept, so back() still works after a step that dropped the page.
void TrieCursor::release() {
  if (page_) cache_->unlock(page_);
  page_ = nullptr;
  pageId_ = 0;
  record_ = -1;
}

int32_t TrieCursor::setPosition(uint32_t link) {
  if (link < kFirstPageId) {
    if (page_ == nullptr) return -1;
    record_ = static_cast<int32_t>(link);
    return 0;
  }
  if (link != pageId_ || page_ == nullptr) {
    // The old page is let go first, so a failed getItem leaves the cursor on no page at all.
    release();
    uint8_t* page = cache_->getItem(link);
    if (page == nullptr) return -1;
    cache_->lock(page);
    page_ = page;
    pageId_ = link;
  }
  // A leaf page has no records; -1 makes onRecord() false, which ends the walks.
  record_ = page_[0] == 0 ? 0 : -1;
  return 0;
}

int32_t TrieCursor::go(int32_t v) {
  if (!onRecord()) return -1;
  const TrieRecord from = record();
  const int32_t bit = from.bit();
  hasPrevious_ = true;
  prevPageId_ = pageId_;
  prevRecord_ = record_;
  if (setPosition(from.link(v)) < 0) return -1;
  // A leaf page has no bit to compare. The message reads the record through page_, so it is built
  // before release().
  if (onRecord() && record().bit() <= bit) {
    cache_->markDamaged();
    reportDamage(ErrorMessage("ERROR Key file damaged -- branch link from page %ld leads to bit %ld",
                              static_cast<int32_t>(prevPageId_), static_cast<int32_t>(record().bit()))
                     .text());
    release();
    return -1;
  }
  return 0;
}

int32_t TrieCursor::back() {
  if (!hasPrevious_) return -1;
  hasPrevious_ = false;
  if (setPosition(prevPageId_) < 0) return -1;
  // setPosition lands on the top record of another page, so the exact record is put back
  // afterwards.
  record_ = prevRecord_;
  return 0;
}

// Each record checks only the stretch of bits since the one before: with records on bits 3 and 10,
// bits 0 to 2 and then 2 to 9. A failed step also gives -1, but leaves page() null, where a leaf
// page leaves it set.
int32_t TrieCursor::descend(const uint8_t* key, int32_t maxBit) {
  int32_t from = 0;
  while (onRecord()) {
    TrieRecord r = record();
    int32_t b = r.bit();
    if (b >= maxBit) break;
    int32_t d = firstDifferingBit(key, r.keyBytes(), from, b - 1);
    if (d >= 0) return d;
    from = b > 0 ? b - 1 : 0;
    if (go(keyBit(key, b)) < 0) break;
  }
  return -1;
}

uint32_t TrieCursor::leftmostLeaf() {
  while (onRecord())
    if (goLeft() < 0) return 0;
  return page_ ? pageId_ : 0;
}

uint32_t TrieCursor::rightmostLeaf() {
  while (onRecord())
    if (goRight() < 0) return 0;
  return page_ ? pageId_ : 0;
}

int32_t TrieCursor::newRecord(const uint8_t* key, int32_t bit) {
  if (page_ == nullptr) return -1;
  record_ = TrieRecord::makeBranch(page_, key, bit);
  return record_;
}

bool TrieCursor::isPageFull() const { return page_ != nullptr && TrieRecord::isFull(page_); }
