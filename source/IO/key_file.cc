/*
 * Keeps words, document names and folders in one sorted trie file by putting a kind byte in front
 * of each text. Lookups build that prefixed key, seek in TrieFile and then check the kind at the
 * cursor, since a neighbouring key may belong to another kind. The cursor is shared state: find
 * and findFirst place it, and findNext, findPrev, currentKind and getKeyText work from there.
 * Inserts also raise the per-kind counts, but only for keys that were not there before.
 */
#include "IO/key_file.h"

#include <cstring>

#include "OBJECTS/error_message.h"
#include "OBJECTS/le_coding.h"

void WordInfo::encode(uint8_t* out) const {
  lx::putU32(out, position);
  lx::putU32(out + 4, citeCount);
  lx::putU32(out + 8, docIdCount);
}

WordInfo WordInfo::decode(const uint8_t* in) {
  WordInfo w;
  w.position = lx::getU32(in);
  w.citeCount = lx::getU32(in + 4);
  w.docIdCount = lx::getU32(in + 8);
  return w;
}

int32_t KeyFile::create(const char* name, int32_t maxKeyLength) {
  name_.assign(name ? name : "");
  // One more than the caller's limit, because the kind byte is stored as part of the key: 512
  // becomes 513.
  return TrieFile::create(name, maxKeyLength + 1);
}

int32_t KeyFile::open(const char* name, uint32_t mode) {
  name_.assign(name ? name : "");
  return TrieFile::open(name, mode);
}

int32_t KeyFile::getKeyCount(int32_t kind) const { return kind >= 0 && kind < kKindCount ? keyCounts_[kind] : 0; }

void KeyFile::setKeyCount(int32_t kind, int32_t n) {
  if (kind >= 0 && kind < kKindCount) keyCounts_[kind] = n;
}

int32_t KeyFile::currentKind() {
  const uint8_t* bytes = nullptr;
  if (keyInPlace(&bytes) < 1) return -1;
  // A '2' gives 1, a document name; first bytes outside '1' to '3' fall out of range and become
  // -1.
  const int32_t kind = '3' - bytes[0];
  return kind >= 0 && kind <= 2 ? kind : -1;
}

int32_t KeyFile::checkKind(int32_t kind) { return currentKind() == kind ? 0 : -1; }

int32_t KeyFile::makeKey(int32_t kind, const char* text) {
  currentKey_.clear();
  currentKey_.appendChar(kindByte(kind));
  currentKey_.appendText(text);
  return currentKey_.length();
}

int32_t KeyFile::find(int32_t kind, const char* text) {
  if (!isOpen()) return -1;
  XString key(520);
  key.appendChar(kindByte(kind));
  key.appendText(text);
  TrieFile::seek(key.text(), key.length());
  // With no smaller key of this kind, the seek can stop on a key of the kind before, so a step
  // forward reaches this kind's first live key.
  if (checkKind(kind) != 0) findNext(kind);
  if (TrieFile::getKeyText(currentKey_) < 0) return -1;
  return currentKey_.compare(key) == 0 ? 0 : -1;
}

int32_t KeyFile::findFirst(int32_t kind) {
  if (!isOpen()) return -1;
  const char key = kindByte(kind);
  TrieFile::seek(&key, 1);
  if (checkKind(kind) != 0) findNext(kind);
  while (getValue() == kRetired)
    if (next() != 0) return -1;
  // The loop above does not watch the kind and may have run into the next one, so the kind is
  // tested again before the value is returned.
  if (checkKind(kind) != 0) return -1;
  return static_cast<int32_t>(getValue());
}

int32_t KeyFile::findNext(int32_t kind) {
  if (next() != 0) return -1;
  while (getValue() == kRetired)
    if (next() != 0) return -1;
  return checkKind(kind);
}

int32_t KeyFile::findPrev(int32_t kind) {
  if (prev() != 0) return -1;
  while (getValue() == kRetired)
    if (prev() != 0) return -1;
  return checkKind(kind);
}

void KeyFile::getKeyText(XString& out) {
  out.clear();
  const uint8_t* bytes = nullptr;
  const int32_t n = keyInPlace(&bytes);
  if (n > 1) out.appendBytes(bytes + 1, n - 1);
}

int32_t KeyFile::add(int32_t kind, const char* text, uint32_t value) { return add(kind, text, value, nullptr); }

int32_t KeyFile::add(int32_t kind, const char* text, uint32_t value, uint32_t* oldValue) {
  if (text == nullptr || *text == 0) {
    ErrorMessage("ERROR KeyFile::insert null key: len %d val %ld", 0, static_cast<int32_t>(value)).post();
    return -1;
  }
  XString key(520);
  key.appendChar(kindByte(kind));
  key.appendText(text);
  uint32_t old = 0;
  const int32_t r = insertValue(key.text(), key.length(), value, &old);
  if (r < 0) return -1;
  // Replacing a key, which includes retiring it with kRetired, leaves the count alone.
  if (lastKeyExisted()) {
    if (oldValue != nullptr) *oldValue = old;
  } else if (kind >= 0 && kind < kKindCount) {
    ++keyCounts_[kind];
  }
  return 0;
}

int32_t KeyFile::addWordList(const char* word, WordInfo info, uint32_t* continuation) {
  uint8_t bytes[12], oldBytes[12] = {};
  info.encode(bytes);
  *continuation = 0;
  if (addWithInfo(kkWord, word, bytes, oldBytes) != 0) return -1;
  const WordInfo old = WordInfo::decode(oldBytes);
  // oldBytes starts as zeros, so position 0 means no earlier list. With {400, 7, 3} stored and
  // {800, 9, 4} added, the key ends as {800, 16, 7} and continuation is 400.
  if (old.position >= 1) {
    info.citeCount += old.citeCount;
    info.docIdCount += old.docIdCount;
    info.encode(bytes);
    setInfo(bytes);  // the key just replaced is the current one
    *continuation = old.position;
  }
  return 0;
}

int32_t KeyFile::addWithInfo(int32_t kind, const char* text, const uint8_t* info, uint8_t* oldInfo) {
  if (text == nullptr || *text == 0) {
    ErrorMessage("ERROR KeyFile::insert null key: len %d val %ld", 0, static_cast<int32_t>(lx::getU32(info))).post();
    return -1;
  }
  char keyBytes[520];
  XString key(keyBytes, static_cast<int>(sizeof keyBytes));
  key.appendChar(kindByte(kind));
  key.appendText(text);
  uint8_t old[12] = {};
  const int32_t r = insert(key.text(), key.length(), info, old);
  if (r < 0) return -1;
  if (lastKeyExisted()) {
    if (oldInfo != nullptr) memcpy(oldInfo, old, sizeof old);
  } else if (kind >= 0 && kind < kKindCount) {
    ++keyCounts_[kind];
  }
  return 0;
}
