// Reads and writes the stored form drawn at the top of trie_file.h.
#include "IO/trie_file.h"

#include <cerrno>
#include <cstring>

#include "IO/file.h"
#include "IO/trie_record.h"
#include "OBJECTS/debug_log.h"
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
  if (file_.open(name, 7) < 0) return -1;
  name_ = name;
  mode_ = 7;
  current_ = 0;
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
  if (file_.open(name, mode) < 0) {
    XString line(1024);
    line << "   Open " << name << ((mode & 2) ? " rw" : " ro") << " failed, error = ";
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
  mode_ = mode;
  return 0;
}

void TrieFile::close() {
  if (mode_ == 0) return;
  if (mode_ & (2 | 4)) {
    cache_.flushAll();
    writeHeader();
  }
  file_.close();
  cache_.reset();
  mode_ = 0;
  current_ = 0;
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

uint8_t* TrieFile::currentLeaf() {
  if (current_ == 0) return nullptr;
  uint8_t* page = cache_.getItem(current_);
  if (page == nullptr || page[0] != 'L' || getU32(page + 1) != current_) return nullptr;
  return page;
}

int32_t TrieFile::rewind() {
  current_ = firstLeaf();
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
  uint8_t* np = cache_.getItem(nextId);
  if (np == nullptr) return -1;
  current_ = nextId;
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
  uint8_t* pp = cache_.getItem(prevId);
  if (pp == nullptr) return -1;
  current_ = prevId;
  TrieLeafNode(pp).last();
  return 0;
}

int32_t TrieFile::seek(const void* key, int32_t length) {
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
  if (current_ == 0) rewind();
  uint8_t* page = currentLeaf();
  if (page == nullptr) return -1;
  const uint8_t* bytes = nullptr;
  int32_t n = TrieLeafNode(page).keyText(&bytes);
  if (n < 0) return -1;
  out.appendBytes(bytes, n);
  return n;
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
    uint8_t* np = cache_.getItem(after);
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

int32_t TrieFile::insert(const void* key, int32_t length, const uint8_t* info, uint8_t* oldInfo) {
  // A file open for reading only would lose the change at close.
  if ((mode_ & (2 | 4)) == 0) return -1;
  TrieKey k;
  k.setKey(key, length);
  if (length < 0 || length > kTrieMaxKey) {
    return internalChannel().post("ERROR Invalid key in TrieLeafNode");
  }
  std::memcpy(k.info, info, kTrieInfoSize);

  uint32_t leafId = 0;
  uint8_t* page = current_ ? cache_.lookup(current_) : nullptr;
  if (page && page[0] == 'L' && getU32(page + 1) == current_ && TrieLeafNode(page).inRange(k)) {
    cache_.touch(page);
    leafId = current_;
  } else {
    leafId = findLTELeaf(k.key, k.length);
  }
  if (leafId == 0) return -1;
  page = cache_.getItem(leafId);
  if (page == nullptr) return -1;
  TrieLeafNode target(page);
  int32_t r = target.insert(k, oldInfo);
  // A full leaf whose keys all sort below the new one is being appended to,
  // as by inserts in ascending order: the left part is kept well filled, for
  // the keys that follow go to the right. A leaf that still cannot take the
  // key after a split (a long key landing in a page left well filled) is
  // split again, at the half, until it fits.
  int32_t percent = gSplitPercent;
  if (r == 1 && target.cursor() >= target.count() && percent < kAppendSplitPercent) percent = kAppendSplitPercent;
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
  page = cache_.getItem(leafId);
  if (page) cache_.setDirty(page, true);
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
    TrieCursor p(c);
    if (p.back() < 0 || !p.onRecord()) {
      internalChannel().post("ERROR TrieFile::branchInsert -- no parent record");
      return;
    }
    if (p.isPageFull()) {
      splitRecord(p);
      continue;
    }
    uint8_t path[kTrieMaxKey + 8] = {};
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
    if (p.isPageFull()) splitRecord(p);
    return;
  }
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
      if (c2.back() < 0 || !c2.onRecord()) {
        internalChannel().post("ERROR TrieFile::splitRecord -- parent not found");
        break;
      }
      if (c2.isPageFull()) {
        splitRecord(c2);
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
      if (c2.isPageFull()) splitRecord(c2);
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
