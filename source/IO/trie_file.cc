// Reads and writes the stored form drawn at the top of trie_file.h.
#include "IO/trie_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "IO/file.h"
#include "IO/open_mode.h"
#include "IO/trie_record.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/xstring.h"

using namespace lx;

namespace {

constexpr uint8_t kSignature[8] = {0xFF, 'K', 'W', 'Z', ' ', 'K', 'F', 0};
constexpr uint16_t kVersion = 4;
constexpr int32_t kCacheSlots = 50;

constexpr int32_t kKeyCountAt = 10;
constexpr int32_t kBranchCountAt = 14;
constexpr int32_t kLeafCountAt = 18;
constexpr int32_t kLimitAt = 24;
constexpr int32_t kRootAt = 26;
constexpr int32_t kCounterAt = 30;
constexpr int32_t kFirstLeafAt = 34;

int32_t gSplitPercent = 50;
// Split point of a full leaf that a key is appended to (past its last key).
constexpr int32_t kAppendSplitPercent = 90;
// Least number of bytes worth moving when a leaf behind ascending inserts is
// topped up.
constexpr int32_t kMinTopUp = 800;
// Least number of bytes a full branch page must win back to be compacted
// rather than split.
constexpr int32_t kMinBranchGain = 512;

// Copies the record of slot i of a leaf into a key record.
void keyOfSlot(const TrieLeafNode& leaf, int32_t i, TrieKey& k) {
  const uint8_t* r = leaf.getKeyInfo(i);
  if (r == nullptr) {
    k.set(nullptr, 0, 0);
    return;
  }
  k.setKey(r + kLeafRecordExtra, getI16(r));
  std::memcpy(k.info, r + 2, kTrieInfoSize);
}

// Whether keys a and b (zero after their ends) agree in bits 0..bit.
bool sameBitsThrough(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength, int32_t bit) {
  const int32_t last = bit >> 3;
  for (int32_t i = 0; i <= last; ++i) {
    uint32_t x = static_cast<uint32_t>((i < aLength ? a[i] : 0) ^ (i < bLength ? b[i] : 0));
    if (i == last) x &= 0xFF00u >> ((bit & 7) + 1);
    if (x != 0) return false;
  }
  return true;
}

int32_t recordBytes(const uint8_t* record) { return getI16(record) + kLeafRecordExtra; }

}  // namespace

TrieFile::TrieFile() : cache_(kCacheSlots) { cache_.setFile(&file_); }

TrieFile::~TrieFile() { close(); }

void TrieFile::setSplitPercent(int32_t percent) { gSplitPercent = percent; }
int32_t TrieFile::splitPercent() { return gSplitPercent; }

int32_t TrieFile::keyCount() const { return getI32(header_ + kKeyCountAt); }
uint32_t TrieFile::branchPageCount() const { return getU32(header_ + kBranchCountAt); }
uint32_t TrieFile::leafPageCount() const { return getU32(header_ + kLeafCountAt); }
uint32_t TrieFile::rootPage() const { return getU32(header_ + kRootAt); }
uint32_t TrieFile::firstLeaf() const { return getU32(header_ + kFirstLeafAt); }
uint32_t TrieFile::pageCounter() const { return getU32(header_ + kCounterAt); }
int32_t TrieFile::keyLengthLimit() const { return getU16(header_ + kLimitAt); }
void TrieFile::setU32(int32_t at, uint32_t v) { putU32(header_ + at, v); }

uint32_t TrieFile::newPageId() {
  uint32_t counter = pageCounter();
  setU32(kCounterAt, counter + 1);
  return TrieCache::kFirstId + counter;
}

uint8_t* TrieFile::newLeaf(uint32_t* id) {
  *id = newPageId();
  uint8_t* page = cache_.allocate(*id);
  if (page == nullptr) return nullptr;
  TrieLeafNode leaf(page);
  leaf.init();
  leaf.setId(*id);
  cache_.setDirty(page, true);
  current_ = *id;
  setU32(kLeafCountAt, leafPageCount() + 1);
  return page;
}

uint8_t* TrieFile::newBranch(uint32_t* id) {
  *id = newPageId();
  uint8_t* page = cache_.allocate(*id);
  if (page == nullptr) return nullptr;
  TrieRecord::initPage(page, *id);
  cache_.setDirty(page, true);
  setU32(kBranchCountAt, branchPageCount() + 1);
  return page;
}

// The header page, like every page, moves whole through the system file.
int32_t TrieFile::writeHeader() {
  File* f = file_.file();
  if (f == nullptr || f->seek(0) < 0) return -1;
  return f->write(header_, 4096) == 4096 ? 0 : -1;
}

int32_t TrieFile::create(const char* name, int32_t keyLengthLimit) {
  close();
  removeFile(name);
  mode_ = 0;
  if (!cache_.isComplete()) return userChannel().postNumbered(112);
  cache_.reset();
  if (file_.open(name, kOpenRead | kOpenWrite | kOpenCreate) < 0) return -1;
  name_ = name;
  mode_ = kOpenRead | kOpenWrite | kOpenCreate;
  current_ = 0;
  lastInsert_ = 0;
  sweeping_ = false;
  std::memset(header_, 0, sizeof header_);
  std::memcpy(header_, kSignature, sizeof kSignature);
  putU16(header_ + 8, kVersion);
  putU32(header_ + kCounterAt, 1);
  putU16(header_ + kLimitAt, static_cast<uint16_t>(keyLengthLimit >= 512 ? keyLengthLimit : 511));

  uint32_t rootId = 0, firstId = 0, lastId = 0;
  uint8_t* root = newBranch(&rootId);
  cache_.lock(root);
  uint8_t* first = newLeaf(&firstId);
  cache_.lock(first);
  uint8_t* last = newLeaf(&lastId);
  setU32(kRootAt, rootId);
  setU32(kFirstLeafAt, firstId);

  const uint8_t high[1] = {0xFF};
  const uint8_t low[1] = {0x01};
  uint8_t top[32];
  std::memset(top, 0xFF, 31);
  top[31] = 0;
  TrieLeafNode firstLeaf(first), lastLeaf(last);
  firstLeaf.initWithFence(firstId, high, 1, kRetiredValue);
  firstLeaf.appendKey(TrieKey(low, 1, 1));
  lastLeaf.initWithFence(lastId, top, 32, kRetiredValue);
  lastLeaf.appendKey(TrieKey(high, 1, kRetiredValue));
  firstLeaf.setNext(lastId);
  lastLeaf.setPrev(firstId);
  firstLeaf.rewind();
  lastLeaf.rewind();

  uint8_t rootKey[8] = {0xFF};
  TrieRecord r(root, TrieRecord::makeBranch(root, rootKey, 0));
  r.setLeft(firstId);
  r.setRight(lastId);

  writeHeader();
  cache_.setDirty(root, true);
  cache_.setDirty(first, true);
  cache_.setDirty(last, true);
  cache_.unlock(first);
  cache_.unlock(root);
  current_ = 0;
  return 0;
}

int32_t TrieFile::open(const char* name, uint32_t mode) {
  close();
  mode_ = 0;
  if (!cache_.isComplete()) return userChannel().postNumbered(112);
  cache_.reset();
  current_ = 0;
  lastInsert_ = 0;
  sweeping_ = false;
  if (file_.open(name, mode) < 0) {
    XString line(1024);
    line << "   Open " << name << ((mode & kOpenWrite) ? " rw" : " ro") << " failed, error = ";
    line.appendLong(file_.lastError());
    line << " GetLastError = ";
    line.appendLong(errno);
    debugLog(line.text());
    return -1;
  }
  name_ = name;
  std::memset(header_, 0, sizeof header_);
  if (File* f = file_.file(); f != nullptr && f->seek(0) == 0) f->read(header_, 4096);
  if (std::memcmp(header_, kSignature, sizeof kSignature) != 0 || getU16(header_ + 8) != kVersion) {
    file_.close();
    XString line(1024);
    line << "    Open " << name << " failed -- invalid header";
    debugLog(line.text());
    return -1;
  }
  // Every page handed out reaches the file at close, so a sound file holds
  // all of them; the root and the first leaf are among them.
  const uint32_t counter = pageCounter();
  const uint32_t end = TrieCache::kFirstId + counter;
  auto isPage = [end](uint32_t id) { return id > TrieCache::kFirstId && id < end; };
  if (counter < 4 || counter > TrieCache::kLastId - TrieCache::kFirstId ||
      static_cast<int64_t>(file_.getLength()) < static_cast<int64_t>(counter) * kTriePageSize || !isPage(rootPage()) ||
      !isPage(firstLeaf()) || keyCount() < 0) {
    file_.close();
    XString line(1024);
    line << "ERROR Key file damaged -- " << name << " is shorter than its pages or its header is wrong";
    reportDamage(line.text());
    return -1;
  }
  mode_ = mode;
  return 0;
}

void TrieFile::close() {
  if (mode_ == 0) return;
  if ((mode_ & (kOpenWrite | kOpenCreate)) && !cache_.isDamaged()) {
    cache_.flushAll();
    writeHeader();
  }
  file_.close();
  cache_.reset();
  mode_ = 0;
  current_ = 0;
  lastInsert_ = 0;
  sweeping_ = false;
}

int32_t TrieFile::reopen() {
  uint32_t mode = mode_;
  std::string name = name_;
  close();
  if (open(name.c_str(), mode) < 0) {
    internalChannel().post("Unable to reopen keyfile");
    return -1;
  }
  return 0;
}

uint8_t* TrieFile::leafPage(uint32_t id) {
  if (id == 0) return nullptr;
  uint8_t* page = cache_.getItem(id);
  if (page == nullptr || page[0] != 'L' || getU32(page + 1) != id) return nullptr;
  return page;
}

uint8_t* TrieFile::currentLeaf() {
  // A walk asks for the current leaf at each step: while the cache was not
  // used since it gave the page, asking it again would change nothing.
  if (current_ != 0 && current_ == foundId_ && cache_.uses() == foundUses_ && found_[0] == 'L' &&
      getU32(found_ + 1) == current_)
    return found_;
  uint8_t* page = leafPage(current_);
  if (page != nullptr) {
    found_ = page;
    foundId_ = current_;
    foundUses_ = cache_.uses();
  }
  return page;
}

uint8_t* TrieFile::stepToLeaf(uint32_t id) {
  if (++leafSteps_ > pageCounter()) {
    cache_.markDamaged();
    reportDamage(
        ErrorMessage("ERROR Key file damaged -- the leaf links loop (page %ld)", static_cast<int32_t>(id)).text());
    return nullptr;
  }
  uint8_t* page = leafPage(id);
  if (page != nullptr) current_ = id;
  return page;
}

int32_t TrieFile::rewind() {
  current_ = firstLeaf();
  leafSteps_ = 0;
  uint8_t* page = currentLeaf();
  if (page) TrieLeafNode(page).setCursor(0);
  return keyCount() < 1 ? -1 : 0;
}

int32_t TrieFile::next() {
  if (current_ == 0) rewind();
  uint8_t* page = currentLeaf();
  if (page == nullptr) return -1;
  TrieLeafNode leaf(page);
  if (leaf.moveNext() == 0) return 0;
  uint32_t nextId = leaf.next();
  if (nextId == 0) return -1;
  uint8_t* np = stepToLeaf(nextId);
  if (np == nullptr) return -1;
  TrieLeafNode(np).setCursor(0);
  return 0;
}

int32_t TrieFile::prev() {
  uint8_t* page = currentLeaf();
  if (page == nullptr) return -1;
  TrieLeafNode leaf(page);
  if (leaf.movePrev() == 0) return 0;
  uint32_t prevId = leaf.prev();
  if (prevId == 0) return -1;
  uint8_t* pp = stepToLeaf(prevId);
  if (pp == nullptr) return -1;
  TrieLeafNode(pp).last();
  return 0;
}

int32_t TrieFile::seek(const void* key, int32_t length) {
  leafSteps_ = 0;
  TrieKey k;
  k.setKey(key, length);
  if (findLTELeaf(k.key, k.length) == 0) return -1;
  uint8_t* page = currentLeaf();
  if (page == nullptr) return -1;
  TrieLeafNode leaf(page);
  if (leaf.find(k) == 0) return static_cast<int32_t>(k.value());
  const uint8_t* bytes = nullptr;
  while (leaf.cursor() > 0) {
    int32_t n = leaf.keyText(&bytes);
    if (n < 0 || compareKeys(k.key, k.length, bytes, n) >= 0) break;
    leaf.movePrev();
  }
  return -1;
}

uint32_t TrieFile::getValue() {
  const uint8_t* info = getInfo();
  return info ? getU32(info) : kRetiredValue;
}

const uint8_t* TrieFile::getInfo() {
  if (current_ == 0) rewind();
  uint8_t* page = currentLeaf();
  return page ? TrieLeafNode(page).info() : nullptr;
}

int32_t TrieFile::getKeyText(XString& out) {
  out.clear();
  const uint8_t* bytes = nullptr;
  const int32_t n = keyInPlace(&bytes);
  if (n < 0) return -1;
  out.appendBytes(bytes, n);
  return n;
}

int32_t TrieFile::keyInPlace(const uint8_t** bytes) {
  if (current_ == 0) rewind();
  uint8_t* page = currentLeaf();
  if (page == nullptr) return -1;
  return TrieLeafNode(page).keyText(bytes);
}

void TrieFile::setInfo(const uint8_t* info) {
  uint8_t* page = currentLeaf();
  if (page == nullptr) return;
  uint8_t* target = TrieLeafNode(page).mutableInfo();
  if (target) std::memcpy(target, info, kTrieInfoSize);
}

uint32_t TrieFile::findLTELeaf(const uint8_t* key, int32_t length) {
  uint32_t leafId = 0;
  {
    TrieCursor c(&cache_);
    if (c.setPosition(rootPage()) < 0) return 0;
    int32_t d = c.descend(key, 4096);
    if (d >= 0)
      leafId = keyBit(key, d) ? c.rightmostLeaf() : c.leftmostLeaf();
    else
      leafId = c.pageId();
  }
  for (int attempt = 0; attempt < 2 && leafId != 0; ++attempt) {
    uint8_t* page = cache_.getItem(leafId);
    if (page == nullptr || page[0] != 'L') break;
    TrieLeafNode leaf(page);
    if (leaf.inRange(key, length)) {
      current_ = leafId;
      return leafId;
    }
    leafId = leaf.prev();
  }
  XString text(1024);
  text << "findLTELeaf Error searching for ";
  text.appendBytes(key, length);
  internalChannel().post(text.text());
  return 0;
}

int32_t TrieFile::splitAndInsert(uint32_t leafId, const TrieKey& k, uint8_t* oldInfo, int32_t percent) {
  uint8_t* old = cache_.getItem(leafId);
  if (old == nullptr) return -1;
  cache_.lock(old);
  uint32_t newId = 0;
  uint8_t* fresh = newLeaf(&newId);
  if (fresh == nullptr) {
    cache_.unlock(old);
    return -1;
  }
  cache_.lock(fresh);
  uint8_t scratch[kTriePageSize];
  TrieLeafNode left(scratch), right(fresh), src(old);
  src.split(left, right, percent);
  std::memcpy(old, scratch, kTriePageSize);

  uint32_t after = right.next();
  if (after != 0) {
    uint8_t* np = leafPage(after);
    if (np) {
      TrieLeafNode(np).setPrev(newId);
      cache_.setDirty(np, true);
    }
  }
  TrieLeafNode oldLeaf(old);
  uint32_t target = oldLeaf.inRange(k) ? leafId : newId;
  int32_t r = TrieLeafNode(target == leafId ? old : fresh).insert(k, oldInfo);
  current_ = target;

  TrieKey separator;
  right.setCursor(0);
  keyOfSlot(right, 0, separator);
  right.rewind();
  cache_.setDirty(old, true);
  cache_.setDirty(fresh, true);
  cache_.unlock(fresh);
  cache_.unlock(old);
  branchInsert(separator, newId);
  current_ = target;
  return r;
}

bool TrieFile::findLeafLink(const TrieKey& separator, uint32_t leafId, LeafLink& out) {
  uint32_t pageId = rootPage();
  uint8_t* page = cache_.getItem(pageId);
  int32_t record = 0, upRecord = -1, upSide = 0;
  for (int32_t steps = 0; steps < 4096 && page != nullptr && page[0] == 0; ++steps) {
    TrieRecord r(page, record);
    const int32_t side = keyBit(separator.key, r.bit());
    const uint32_t link = r.link(side);
    if (link == 0) return false;
    if (link < kFirstPageId) {
      upRecord = record;
      upSide = side;
      record = static_cast<int32_t>(link);
      continue;
    }
    if (link == leafId) {
      out = LeafLink{pageId, record, side, upRecord, upSide};
      return true;
    }
    pageId = link;
    page = cache_.getItem(pageId);
    record = 0;
    upRecord = -1;
  }
  return false;
}

bool TrieFile::canUnlink(const LeafLink& link) {
  if (link.record != 0) return link.upRecord >= 0;
  uint8_t* page = cache_.getItem(link.page);
  return page != nullptr && TrieRecord(page, 0).link(!link.side) < kFirstPageId;
}

void TrieFile::unlinkLeaf(const LeafLink& link) {
  uint8_t* page = cache_.getItem(link.page);
  if (page == nullptr) return;
  const uint32_t other = TrieRecord(page, link.record).link(!link.side);
  if (link.record != 0) {
    TrieRecord(page, link.upRecord).setLink(link.upSide, other);
  } else {
    // The page's top record goes: the other subtree becomes the page.
    uint8_t scratch[kTriePageSize];
    TrieRecord::initPage(scratch, link.page);
    TrieRecord::copySubTree(scratch, page, other);
    std::memcpy(page, scratch, kTriePageSize);
  }
  cache_.setDirty(page, true);
}

// A leaf's first key is the separator the branch index leads by. A key that
// agrees with it in every bit up to the bit of the record linking to the
// leaf takes the same path, so it can take its place with no change to the
// index; any other new first key is indexed anew.
int32_t TrieFile::moveIntoPrevious(uint32_t leafId, int32_t limit, int32_t minBytes, const TrieKey* k) {
  uint8_t* rp = cache_.getItem(leafId);
  if (rp == nullptr || rp[0] != 'L') return 0;
  TrieLeafNode right(rp);
  const uint32_t prevId = right.prev();
  const int32_t count = right.count();
  const uint8_t* low = right.getKeyInfo(0);
  if (prevId == 0 || count < 2 || count > kLeafData / 16 || low == nullptr) return 0;
  // Only a previous leaf at hand is worth it: one that must be read first
  // costs more than the room it would make.
  uint8_t* lp = cache_.lookup(prevId);
  if (lp == nullptr) return 0;
  cache_.touch(lp);
  cache_.lock(rp);
  // The left page must at least take the first key (the fence can grow by
  // the same again).
  if (lp == nullptr || lp[0] != 'L' || getU32(lp + 1) != prevId ||
      TrieLeafNode(lp).freeBytes() < std::max(minBytes, recordBytes(low) + 2)) {
    cache_.unlock(rp);
    return 0;
  }
  TrieLeafNode left(lp);
  // Bytes the left page has for the keys it takes and its new fence.
  const int32_t room = left.freeBytes() + recordBytes(left.fence());
  const int32_t oldFenceLength = getI16(left.fence());
  const int32_t needed = k ? k->length + kLeafRecordExtra + 2 : 0;
  const int32_t at = right.cursor();
  limit = std::min(limit, count - 1);
  // moved[j]: bytes of the first j keys with their slots.
  int16_t moved[kLeafData / 16 + 1];
  moved[0] = 0;
  // Whether moving j keys makes room for k where k then goes. A new fence
  // no longer than the old one takes the old one's place, which then counts
  // in full.
  auto fits = [&](int32_t j) {
    if (moved[j] < minBytes) return false;
    if (k == nullptr || j != at) return right.freeBytes() + moved[j] >= needed;
    return getI16(right.getKeyInfo(j)) > oldFenceLength || moved[j] + needed <= left.freeBytes();
  };
  int32_t best = 0;
  for (int32_t j = 1; j <= limit; ++j) {
    const uint8_t* gone = right.getKeyInfo(j - 1);
    const uint8_t* r = right.getKeyInfo(j);
    if (gone == nullptr || r == nullptr) break;
    moved[j] = static_cast<int16_t>(moved[j - 1] + recordBytes(gone) + 2);
    if (moved[j] + recordBytes(r) + (k != nullptr && j == at ? needed : 0) > room) break;
    if (fits(j)) best = j;
  }
  // A new fence no longer than the old one is written in its place; a few
  // keys less are worth that.
  for (int32_t j = best; j > 0 && j + 3 >= best; --j) {
    if (fits(j) && getI16(right.getKeyInfo(j)) <= oldFenceLength) {
      best = j;
      break;
    }
  }
  TrieKey first;
  LeafLink link;
  bool inPlace = true;
  if (best > 0) {
    keyOfSlot(right, 0, first);
    uint8_t* bp = findLeafLink(first, leafId, link) ? cache_.getItem(link.page) : nullptr;
    const int32_t bit = bp ? TrieRecord(bp, link.record).bit() : -1;
    auto inCell = [&](int32_t j) {
      const uint8_t* r = right.getKeyInfo(j);
      return r != nullptr && sameBitsThrough(r + kLeafRecordExtra, getI16(r), first.key, first.length, bit);
    };
    if (bit < 0) {
      best = 0;
    } else if (!inCell(best)) {
      inPlace = false;
      if (!canUnlink(link)) {
        // Only as far as the keys that keep the leaf's place in the index.
        int32_t last = 0;
        while (last + 1 < best && inCell(last + 1)) ++last;
        best = last;
        while (best > 0 && !fits(best)) --best;
        inPlace = true;
      }
    }
  }
  TrieKey separator;
  if (best > 0) {
    keyOfSlot(right, best, separator);
    uint8_t scratch[kTriePageSize];
    right.moveFirstKeysTo(left, best, scratch);
    cache_.setDirty(lp, true);
    cache_.setDirty(rp, true);
  }
  cache_.unlock(lp);
  cache_.unlock(rp);
  if (best > 0 && !inPlace) {
    unlinkLeaf(link);
    branchInsert(separator, leafId);
  }
  return best;
}

int32_t TrieFile::insert(const void* key, int32_t length, const uint8_t* info, uint8_t* oldInfo) {
  // A file open for reading only would lose the change at close, and a
  // damaged one is not written at all.
  if ((mode_ & (kOpenWrite | kOpenCreate)) == 0 || cache_.isDamaged()) return -1;
  if (length < 0 || length > kTrieMaxKey) {
    return internalChannel().post("ERROR Invalid key in TrieLeafNode");
  }
  TrieKey k(TrieKey::Unset{});
  k.setKeyToCompare(key, length);
  std::memcpy(k.info, info, kTrieInfoSize);

  // The current leaf, or the next one when keys come in ascending order,
  // covers the key most of the time; else the branch index is followed.
  uint32_t leafId = 0;
  uint8_t* page = current_ ? cache_.lookup(current_) : nullptr;
  if (page && page[0] == 'L' && getU32(page + 1) == current_) {
    TrieLeafNode leaf(page);
    if (leaf.inRange(k)) {
      leafId = current_;
      cache_.touch(page);
    } else if (current_ == lastInsert_ && sweeping_ && leaf.next() != 0 && leaf.count() > 0 &&
               compareKeys(k.key, k.length, leaf.fence() + kLeafRecordExtra, getI16(leaf.fence())) >= 0) {
      const uint32_t nextId = leaf.next();
      page = cache_.getItem(nextId);
      if (page && page[0] == 'L' && getU32(page + 1) == nextId && TrieLeafNode(page).inRange(k))
        leafId = current_ = nextId;
    }
  }
  if (leafId == 0) {
    k.pad();
    leafId = findLTELeaf(k.key, k.length);
    if (leafId == 0) return -1;
    page = cache_.getItem(leafId);
    if (page == nullptr) return -1;
  }
  // Keys coming in ascending order have left the previous leaf for good:
  // it is topped up into the one before it, so that the leaves behind a
  // run of inserts stay full.
  if (lastInsert_ != 0 && lastInsert_ != leafId && TrieLeafNode(page).prev() == lastInsert_) {
    cache_.lock(page);
    moveIntoPrevious(lastInsert_, kLeafData, kMinTopUp, nullptr);
    cache_.unlock(page);
  }
  TrieLeafNode target(page);
  int32_t r = target.insert(k, oldInfo, leafId == lastInsert_);
  const bool fitted = r != 1;
  const bool appending = r == 1 && target.cursor() >= target.count();
  // A full leaf first hands the keys below the new one to the previous leaf
  // when that one has room.
  if (r == 1 && target.cursor() > 0 && moveIntoPrevious(leafId, target.cursor(), 1, &k) > 0) {
    page = cache_.getItem(leafId);
    if (page != nullptr && !TrieLeafNode(page).inRange(k)) {
      leafId = TrieLeafNode(page).prev();
      page = cache_.getItem(leafId);
    }
    if (page == nullptr) return -1;
    current_ = leafId;
    r = TrieLeafNode(page).insert(k, oldInfo);
  }
  // A full leaf whose keys all sort below the new one is being appended to,
  // as by inserts in ascending order: the left part is kept well filled, for
  // the keys that follow go to the right. A leaf that still cannot take the
  // key after a split (a long key landing in a page left well filled) is
  // split again, at the half, until it fits.
  int32_t percent = gSplitPercent;
  if (appending && percent < kAppendSplitPercent) percent = kAppendSplitPercent;
  while (r == 1) {
    r = splitAndInsert(leafId, k, oldInfo, percent);
    leafId = current_;
    percent = 50;
  }
  if (r < 0) return -1;
  if (r == 2) {
    putI32(header_ + kKeyCountAt, keyCount() + 1);
    alreadyPresent_ = false;
  } else {
    alreadyPresent_ = true;
  }
  // Room made by moving or splitting may have sent the page out of the cache.
  if (!fitted) page = cache_.getItem(leafId);
  if (page) cache_.setDirty(page, true);
  sweeping_ = leafId == lastInsert_ || (page != nullptr && TrieLeafNode(page).prev() == lastInsert_);
  lastInsert_ = leafId;
  return r;
}

int32_t TrieFile::insertValue(const void* key, int32_t length, uint32_t value, uint32_t* oldValue) {
  uint8_t info[kTrieInfoSize] = {};
  uint8_t old[kTrieInfoSize] = {};
  putU32(info, value);
  int32_t r = insert(key, length, info, old);
  if (r == 3 && oldValue) *oldValue = getU32(old);
  return r;
}

void TrieFile::branchInsert(const TrieKey& separator, uint32_t leafId) {
  for (;;) {
    TrieCursor c(&cache_);
    if (c.setPosition(rootPage()) < 0) return;
    c.descend(separator.key, 4096);
    if (cache_.isDamaged()) return;
    TrieCursor p(c);
    if (p.back() < 0 || !p.onRecord()) {
      internalChannel().post("ERROR TrieFile::branchInsert -- no parent record");
      return;
    }
    if (p.isPageFull()) {
      makeRoom(p);
      continue;
    }
    uint8_t path[kTrieMaxKey + 8] = {};
    if (c.page() == nullptr) return;
    if (c.onRecord()) {
      TrieRecord cr = c.record();
      std::memcpy(path, cr.keyBytes(), static_cast<size_t>(cr.keyLength()));
    } else {
      TrieLeafNode leaf(c.page());
      TrieKey first;
      keyOfSlot(leaf, 0, first);
      std::memcpy(path, first.key, static_cast<size_t>(first.length));
    }
    int32_t d = firstDifferingBit(separator.key, path, 0, 4095);
    if (d < 0) {
      internalChannel().post("ERROR TrieFile::branchInsert -- separator already indexed");
      return;
    }
    TrieRecord parent = p.record();
    int32_t side = keyBit(separator.key, parent.bit());
    uint32_t old = parent.link(side);
    int32_t made = TrieRecord::makeBranch(p.page(), separator.key, d);
    parent.setLink(side, static_cast<uint32_t>(made));
    TrieRecord fresh(p.page(), made);
    int32_t leafSide = keyBit(separator.key, d);
    fresh.setLink(leafSide, leafId);
    fresh.setLink(!leafSide, old);
    cache_.setDirty(p.page(), true);
    if (p.isPageFull()) makeRoom(p);
    return;
  }
}

void TrieFile::makeRoom(TrieCursor& cursor) {
  uint8_t* page = cursor.page();
  if (page == nullptr) return;
  // Records are taken out when a leaf's separator changes; what they leave
  // is won back before the page is split.
  if (TrieRecord::linkedBytes(page) + 524 + kMinBranchGain < kBranchArea) {
    uint8_t scratch[kTriePageSize];
    TrieRecord::initPage(scratch, cursor.pageId());
    TrieRecord::copyPage(scratch, page);
    std::memcpy(page, scratch, kTriePageSize);
    cache_.setDirty(page, true);
    return;
  }
  splitRecord(cursor);
}

void TrieFile::splitRecord(TrieCursor& cursor) {
  debugLog("TrieFile::splitRecord...");
  uint8_t* page = cursor.page();
  uint32_t pageId = cursor.pageId();
  TrieRecord top(page, 0);
  uint8_t topKey[kTrieMaxKey + 8] = {};
  std::memcpy(topKey, top.keyBytes(), static_cast<size_t>(top.keyLength()));
  int32_t b = top.bit();
  uint32_t l = top.left(), r = top.right();

  uint32_t rightRef = r;
  if (r < TrieCache::kFirstId) {
    uint32_t qId = 0;
    uint8_t* q = newBranch(&qId);
    if (q == nullptr) return;
    TrieRecord::copySubTree(q, page, r);
    cache_.setDirty(q, true);
    rightRef = qId;
  }
  uint32_t leftRef = l;
  if (l < TrieCache::kFirstId) {
    uint8_t scratch[kTriePageSize];
    TrieRecord::initPage(scratch, pageId);
    TrieRecord::copySubTree(scratch, page, l);
    std::memcpy(page, scratch, kTriePageSize);
    cache_.setDirty(page, true);
    leftRef = pageId;
  }

  if (pageId != rootPage()) {
    // The record that linked to P gets the lifted top record below it. A
    // parent page left full by an uneven split of its own is split first.
    for (;;) {
      TrieCursor c2(&cache_);
      if (c2.setPosition(rootPage()) < 0) break;
      c2.descend(topKey, b);
      if (cache_.isDamaged()) break;
      if (c2.back() < 0 || !c2.onRecord()) {
        internalChannel().post("ERROR TrieFile::splitRecord -- parent not found");
        break;
      }
      if (c2.isPageFull()) {
        makeRoom(c2);
        continue;
      }
      TrieRecord parent = c2.record();
      int32_t side = keyBit(topKey, parent.bit());
      int32_t made = TrieRecord::makeBranch(c2.page(), topKey, b);
      TrieRecord fresh(c2.page(), made);
      fresh.setLeft(leftRef);
      fresh.setRight(rightRef);
      parent.setLink(side, static_cast<uint32_t>(made));
      cache_.setDirty(c2.page(), true);
      if (c2.isPageFull()) makeRoom(c2);
      break;
    }
  } else {
    uint32_t rootId = 0;
    uint8_t* root = newBranch(&rootId);
    if (root) {
      TrieRecord fresh(root, TrieRecord::makeBranch(root, topKey, b));
      fresh.setLeft(leftRef);
      fresh.setRight(rightRef);
      cache_.setDirty(root, true);
      setU32(kRootAt, rootId);
    }
  }
  debugLog("TrieFile::splitRecord Done");
}
