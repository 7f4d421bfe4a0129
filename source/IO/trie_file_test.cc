#include "IO/trie_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "IO/io_file.h"
#include "IO/trie_cache.h"
#include "IO/trie_record.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/xstring.h"
#include "support/captured_messages.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint16_t v) { lx::putU16(b.data() + at, v); }
void put32(Bytes& b, size_t at, uint32_t v) { lx::putU32(b.data() + at, v); }

// A leaf record (length, value, 8 zero bytes, key) placed at data offset `at`.
void putRecord(Bytes& b, size_t page, int at, const std::string& k, uint32_t value) {
  size_t p = page + 23 + size_t(at);
  put16(b, p, uint16_t(k.size()));
  put32(b, p + 2, value);
  std::copy(k.begin(), k.end(), b.begin() + long(p + 14));
}

std::string currentKey(TrieFile& f) {
  XString s(1024);
  if (f.getKeyText(s) < 0) return "<none>";
  return std::string(s.text(), size_t(s.length()));
}

// Walking forwards from the start and backwards from the high sentinel,
// the keys between the sentinels are expected, in order.
void expectWalksGive(TrieFile& f, const std::vector<std::string>& expected) {
  std::vector<std::string> walked;
  ASSERT_EQ(f.rewind(), 0);
  while (f.next() == 0) walked.push_back(currentKey(f));
  ASSERT_FALSE(walked.empty());
  EXPECT_EQ(walked.back(), "\xFF");
  walked.pop_back();
  EXPECT_EQ(walked, expected);
  std::vector<std::string> back;
  f.seek("\xFF", 1);
  while (f.prev() == 0) back.push_back(currentKey(f));
  ASSERT_FALSE(back.empty());
  back.pop_back();  // the low sentinel
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, expected);
}

int32_t insertText(TrieFile& f, const std::string& k, uint32_t value) {
  return f.insertValue(k.data(), int32_t(k.size()), value, nullptr);
}

TEST(TrieFile, NewFileHasTheHeaderPageRootAndBothSentinelLeaves) {
  lxtest::TempDir dir;
  std::string name = dir.file("INDEX_K.IX");
  {
    TrieFile f;
    ASSERT_EQ(f.create(name.c_str(), 513), 0);
    EXPECT_TRUE(f.isOpen());
    f.close();
  }
  std::string got = lxtest::readFile(name);
  Bytes expect(4 * 4096, 0);
  const uint8_t sig[8] = {0xFF, 'K', 'W', 'Z', ' ', 'K', 'F', 0};
  std::copy(sig, sig + 8, expect.begin());
  put16(expect, 8, 4);      // version
  put32(expect, 14, 1);     // branch pages
  put32(expect, 18, 2);     // leaf pages
  put16(expect, 24, 513);   // key length limit
  put32(expect, 26, 4097);  // root
  put32(expect, 30, 4);     // page counter
  put32(expect, 34, 4098);  // first leaf

  size_t root = 4096;  // branch page 4097: one record on bit 0
  put32(expect, root + 1, 4097);
  put16(expect, root + 5, 14);
  put32(expect, root + 7, 4098);
  put32(expect, root + 11, 4099);
  put16(expect, root + 15, 0);
  put16(expect, root + 17, 1);
  expect[root + 19] = 0xFF;

  size_t first = 2 * 4096;  // leaf 4098: fence 0xFF, key 0x01 = 1
  expect[first] = 'L';
  put32(expect, first + 1, 4098);
  put16(expect, first + 7, 1);
  put16(expect, first + 9, 4043);
  put16(expect, first + 11, 4041);
  put16(expect, first + 13, 4058);
  put32(expect, first + 15, 4099);
  put16(expect, first + 23, 4043);
  putRecord(expect, first, 4058, "\xFF", 0xFFFFFFFFu);
  putRecord(expect, first, 4043, "\x01", 1);

  size_t last = 3 * 4096;  // leaf 4099: fence 31 x 0xFF and 0x00, key 0xFF
  expect[last] = 'L';
  put32(expect, last + 1, 4099);
  put16(expect, last + 7, 1);
  put16(expect, last + 9, 4012);
  put16(expect, last + 11, 4010);
  put16(expect, last + 13, 4027);
  put32(expect, last + 19, 4098);
  put16(expect, last + 23, 4012);
  putRecord(expect, last, 4027, std::string(31, '\xFF') + std::string(1, '\0'), 0xFFFFFFFFu);
  putRecord(expect, last, 4012, "\xFF", 0xFFFFFFFFu);

  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i)
    ASSERT_EQ(uint8_t(got[i]), expect[i]) << "byte " << i << " (page " << i / 4096 << ")";
}

TEST(TrieFile, NewFileIteratesOverBothSentinels) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  EXPECT_EQ(f.rewind(), -1);
  EXPECT_EQ(currentKey(f), "\x01");
  EXPECT_EQ(f.getValue(), 1u);
  ASSERT_EQ(f.next(), 0);
  EXPECT_EQ(currentKey(f), "\xFF");
  EXPECT_EQ(f.getValue(), 0xFFFFFFFFu);
  EXPECT_EQ(f.next(), -1);
  EXPECT_EQ(f.prev(), 0);
  EXPECT_EQ(currentKey(f), "\x01");
  EXPECT_EQ(f.prev(), -1);
}

TEST(TrieFile, SeekFindsKeysAndLandsOnTheGreatestKeyNotAbove) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  EXPECT_EQ(insertText(f, "3cat", 10), 2);
  EXPECT_EQ(insertText(f, "3dog", 20), 2);
  EXPECT_EQ(insertText(f, "3ant", 30), 2);
  EXPECT_FALSE(f.lastKeyExisted());
  EXPECT_EQ(f.keyCount(), 3);
  EXPECT_EQ(f.seek("3dog", 4), 20);
  EXPECT_EQ(currentKey(f), "3dog");
  EXPECT_EQ(f.seek("3cow", 4), -1);
  EXPECT_EQ(currentKey(f), "3cat");
  EXPECT_EQ(f.seek("1", 1), -1);
  EXPECT_EQ(currentKey(f), "\x01");
  EXPECT_EQ(f.seek("3zebra", 6), -1);
  EXPECT_EQ(currentKey(f), "3dog");

  uint32_t old = 0;
  EXPECT_EQ(f.insertValue("3cat", 4, 11, &old), 3);
  EXPECT_EQ(old, 10u);
  EXPECT_TRUE(f.lastKeyExisted());
  EXPECT_EQ(f.keyCount(), 3);
  uint8_t info[12] = {};
  lx::putU32(info, 12);
  lx::putU32(info + 4, 7);
  lx::putU32(info + 8, 2);
  f.setInfo(info);
  EXPECT_EQ(f.seek("3cat", 4), 12);
  EXPECT_EQ(lx::getU32(f.getInfo() + 4), 7u);
}

TEST(TrieFile, OpenRefusesOtherVersionsAndMissingFiles) {
  lxtest::TempDir dir;
  std::string name = dir.file("k.ix");
  {
    TrieFile f;
    ASSERT_EQ(f.create(name.c_str(), 100), 0);
    EXPECT_EQ(f.keyLengthLimit(), 511);
  }
  {
    TrieFile f;
    ASSERT_EQ(f.open(name.c_str(), 1), 0);
    f.close();
  }
  std::string bytes = lxtest::readFile(name);
  bytes[8] = 3;
  dir.write("k.ix", bytes);
  std::string log = dir.file("debug.log");
  lxhsDebugLogEx(log.c_str(), 0);
  TrieFile f;
  EXPECT_EQ(f.open(name.c_str(), 1), -1);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(f.open(dir.file("none.ix").c_str(), 1), -1);
  lxhsDebugLogEx("", 0);
  std::string text = lxtest::readFile(log);
  EXPECT_NE(text.find("    Open " + name + " failed -- invalid header"), std::string::npos) << text;
  EXPECT_NE(text.find("   Open " + dir.file("none.ix") + " ro failed, error = "), std::string::npos) << text;
}

// Keys sharing long prefixes make long branch records, so that branch pages
// fill and split, the root among them.
std::map<std::string, uint32_t> longPrefixKeys(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  auto letter = [&] { return char('a' + rng() % 26); };
  std::vector<std::string> prefixes;
  for (int j = 0; j < 6; ++j) {
    std::string p = "3";
    int n = 300 + int(rng() % 180);
    for (int i = 0; i < n; ++i) p += letter();
    prefixes.push_back(p);
  }
  std::map<std::string, uint32_t> keys;
  while (int(keys.size()) < count) {
    int kind = int(rng() % 4);
    std::string k;
    if (kind == 0) {
      k = "3";
      int n = 1 + int(rng() % 12);
      for (int i = 0; i < n; ++i) k += letter();
    } else {
      const std::string& p = prefixes[rng() % prefixes.size()];
      k = p.substr(0, p.size() - rng() % 40);
      int n = 1 + int(rng() % 30);
      for (int i = 0; i < n && k.size() < 512; ++i) k += letter();
    }
    keys.emplace(k, uint32_t(keys.size() + 1));
  }
  return keys;
}

TEST(TrieFile, RandomLongKeysSplitBranchesAndRootAndSurviveReopen) {
  lxtest::TempDir dir;
  std::string name = dir.file("INDEX_K.IX");
  auto keys = longPrefixKeys(2500, 12345);
  std::vector<std::pair<std::string, uint32_t>> order(keys.begin(), keys.end());
  std::shuffle(order.begin(), order.end(), std::mt19937(99));
  {
    TrieFile f;
    ASSERT_EQ(f.create(name.c_str(), 513), 0);
    lxtest::CapturedMessages messages;
    int done = 0;
    for (const auto& [k, v] : order) {
      ASSERT_EQ(insertText(f, k, v), 2) << k.size() << " after " << done << " "
                                        << (messages.texts().empty() ? "" : messages.texts()[0].substr(0, 80));
      ++done;
    }
    EXPECT_EQ(f.keyCount(), int32_t(keys.size()));
    EXPECT_GT(f.branchPageCount(), 3u);
    EXPECT_NE(f.rootPage(), 4097u);
    for (const auto& [k, v] : order) ASSERT_EQ(f.seek(k.data(), int32_t(k.size())), int32_t(v));
    f.close();
  }
  TrieFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  EXPECT_EQ(f.keyCount(), int32_t(keys.size()));
  ASSERT_EQ(f.rewind(), 0);
  EXPECT_EQ(currentKey(f), "\x01");
  std::vector<std::string> expected;
  for (const auto& kv : keys) expected.push_back(kv.first);
  expectWalksGive(f, expected);
  for (const auto& [k, v] : keys) {
    ASSERT_EQ(f.seek(k.data(), int32_t(k.size())), int32_t(v));
    uint32_t leaf = f.findLTELeaf(reinterpret_cast<const uint8_t*>(k.data()), int32_t(k.size()));
    TrieLeafNode node(f.cache().getItem(leaf));
    TrieKey probe(k.data(), int32_t(k.size()), 0);
    EXPECT_EQ(node.find(probe), 0);
  }
}

TEST(TrieFile, AscendingInsertsAtNinetyPercentFillLeaves) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  TrieFile::setSplitPercent(90);
  char k[32];
  for (int i = 0; i < 6000; ++i) {
    snprintf(k, sizeof k, "3word%06d", i);
    ASSERT_EQ(insertText(f, k, uint32_t(i)), 2);
  }
  TrieFile::setSplitPercent(50);
  std::vector<int> used;
  for (uint32_t id = f.firstLeaf(); id != 0;) {
    TrieLeafNode leaf(f.cache().getItem(id));
    used.push_back(4073 - leaf.freeBytes());
    id = leaf.next();
  }
  ASSERT_GT(used.size(), 10u);
  for (size_t i = 0; i + 2 < used.size(); ++i) EXPECT_GT(used[i], 3600) << "leaf " << i;
  EXPECT_EQ(f.keyCount(), 6000);
}

// Bytes used in each leaf, in chain order.
std::vector<int> leafBytesUsed(TrieFile& f) {
  std::vector<int> used;
  for (uint32_t id = f.firstLeaf(); id != 0;) {
    TrieLeafNode leaf(f.cache().getItem(id));
    used.push_back(4073 - leaf.freeBytes());
    id = leaf.next();
  }
  return used;
}

TEST(TrieFile, AppendsPastTheLastKeyFillLeavesAtTheDefaultSplitPoint) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  ASSERT_EQ(TrieFile::splitPercent(), 50);
  char k[32];
  for (int i = 0; i < 6000; ++i) {
    snprintf(k, sizeof k, "3word%06d", i);
    ASSERT_EQ(insertText(f, k, uint32_t(i)), 2);
  }
  // 6000 records of 11 + 16 bytes: 45 leaves at 90 percent, 80 at half.
  std::vector<int> used = leafBytesUsed(f);
  EXPECT_LE(used.size(), 48u);
  for (size_t i = 0; i + 2 < used.size(); ++i) EXPECT_GT(used[i], 3600) << "leaf " << i;
  for (int i = 0; i < 6000; i += 7) {
    snprintf(k, sizeof k, "3word%06d", i);
    ASSERT_EQ(f.seek(k, int32_t(strlen(k))), i);
  }
  EXPECT_EQ(f.keyCount(), 6000);
}

TEST(TrieFile, InsertsInsideAFullLeafStillSplitItAtTheHalf) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  char k[32];
  // Descending: every key goes before the keys of its leaf.
  for (int i = 6000; i-- > 0;) {
    snprintf(k, sizeof k, "3word%06d", i);
    ASSERT_EQ(insertText(f, k, uint32_t(i)), 2);
  }
  std::vector<int> used = leafBytesUsed(f);
  ASSERT_GT(used.size(), 70u);
  // The low sentinel's leaf and the last one aside, each leaf was left by a
  // split at the half and took no key after it.
  for (size_t i = 2; i + 1 < used.size(); ++i) {
    EXPECT_GT(used[i], 1950) << "leaf " << i;
    EXPECT_LT(used[i], 2150) << "leaf " << i;
  }
  for (int i = 0; i < 6000; i += 7) {
    snprintf(k, sizeof k, "3word%06d", i);
    ASSERT_EQ(f.seek(k, int32_t(strlen(k))), i);
  }
}

TEST(TrieFile, LongKeyIntoAWellFilledLeafIsStoredBySplittingAgain) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  TrieFile::setSplitPercent(90);
  char k[32];
  for (int i = 0; i < 3000; ++i) {
    snprintf(k, sizeof k, "3w%06d", i * 10);
    ASSERT_EQ(insertText(f, k, uint32_t(i)), 2);
  }
  // 512-byte keys, each just after an early key of some leaf.
  std::vector<std::string> longKeys;
  for (int i = 0; i < 3000; i += 97) {
    snprintf(k, sizeof k, "3w%06d", i * 10);
    std::string big = std::string(k) + std::string(512 - strlen(k), 'q');
    longKeys.push_back(big);
    ASSERT_EQ(insertText(f, big, 100000u + uint32_t(i)), 2);
    EXPECT_FALSE(f.lastKeyExisted());
  }
  TrieFile::setSplitPercent(50);
  EXPECT_EQ(f.keyCount(), int32_t(3000 + longKeys.size()));
  for (size_t j = 0; j < longKeys.size(); ++j) EXPECT_EQ(f.seek(longKeys[j].data(), 512), int32_t(100000 + 97 * j));
  for (int i = 0; i < 3000; ++i) {
    snprintf(k, sizeof k, "3w%06d", i * 10);
    ASSERT_EQ(f.seek(k, int32_t(strlen(k))), i);
  }
}

// A copy of a page of the file (pages handed out by the cache may be reused
// by the next call).
Bytes pageCopy(TrieFile& f, uint32_t id) {
  uint8_t* p = f.cache().getItem(id);
  return p ? Bytes(p, p + 4096) : Bytes(4096, 0);
}

std::string firstKeyOf(const Bytes& leafPage) {
  Bytes copy(leafPage);
  TrieLeafNode leaf(copy.data());
  const uint8_t* r = leaf.getKeyInfo(0);
  return std::string(reinterpret_cast<const char*>(r + 14), size_t(lx::getI16(r)));
}

int keyBitOf(const std::string& k, int bit) {
  size_t at = size_t(bit / 8);
  uint8_t c = at < k.size() ? uint8_t(k[at]) : 0;
  return (c >> (7 - bit % 8)) & 1;
}

// Whether two keys (zero after their ends) agree in their first n bits.
bool sameFirstBits(const std::string& a, const std::string& b, int n) {
  for (int b8 = 0; b8 < n; b8 += 8) {
    size_t at = size_t(b8 / 8);
    uint8_t x = uint8_t((at < a.size() ? uint8_t(a[at]) : 0) ^ (at < b.size() ? uint8_t(b[at]) : 0));
    if (n - b8 < 8) x = uint8_t(x >> (8 - (n - b8)));
    if (x != 0) return false;
  }
  return true;
}

// Walks the branch index from the root: the leaves it leads to, in order.
// Every record must hold for the first keys of all leaves under it: they
// agree with its key bytes in the bits before its bit, and its bit sends
// them to the side they lie on.
void walkBranches(TrieFile& f, uint32_t pageId, const Bytes& page, int32_t record, std::vector<uint32_t>& leaves,
                  std::vector<std::string>& firsts) {
  ASSERT_EQ(page[0], 0) << "page " << pageId << " is not a branch page";
  TrieRecord r(const_cast<uint8_t*>(page.data()), record);
  const int bit = r.bit();
  ASSERT_EQ(r.keyLength(), bit / 8 + 1);
  std::string bytes(reinterpret_cast<const char*>(r.keyBytes()), size_t(r.keyLength()));
  for (int side = 0; side < 2; ++side) {
    const uint32_t link = r.link(side);
    ASSERT_NE(link, 0u);
    const size_t from = firsts.size();
    if (link < 4096) {
      walkBranches(f, pageId, page, int32_t(link), leaves, firsts);
    } else {
      Bytes next = pageCopy(f, link);
      if (next[0] == 'L') {
        leaves.push_back(link);
        firsts.push_back(firstKeyOf(next));
      } else {
        walkBranches(f, link, next, 0, leaves, firsts);
      }
    }
    for (size_t i = from; i < firsts.size(); ++i) {
      ASSERT_TRUE(sameFirstBits(firsts[i], bytes, bit)) << "record bit " << bit;
      ASSERT_EQ(keyBitOf(firsts[i], bit), side) << "record bit " << bit;
    }
  }
}

// The branch index leads to every leaf of the chain once, in chain order,
// and every fence is the next leaf's first key.
void expectBranchesMatchLeaves(TrieFile& f) {
  std::vector<uint32_t> leaves, chain;
  std::vector<std::string> firsts;
  walkBranches(f, f.rootPage(), pageCopy(f, f.rootPage()), 0, leaves, firsts);
  std::string lastFence;
  for (uint32_t id = f.firstLeaf(); id != 0;) {
    Bytes page = pageCopy(f, id);
    TrieLeafNode leaf(page.data());
    if (!chain.empty()) {
      EXPECT_EQ(firstKeyOf(page), lastFence) << "leaf " << id;
    }
    const uint8_t* fence = leaf.fence();
    lastFence.assign(reinterpret_cast<const char*>(fence + 14), size_t(lx::getI16(fence)));
    chain.push_back(id);
    id = leaf.next();
  }
  EXPECT_EQ(leaves, chain);
  EXPECT_EQ(uint32_t(chain.size()), f.leafPageCount());
}

// Distinct words of 3 to 12 letters in rounds; each round is inserted in
// ascending order, as a merge adds its words, the words of earlier rounds
// among them (their info replaced).
std::vector<std::vector<std::string>> wordRounds(const std::vector<int>& sizes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::set<std::string> seen;
  std::vector<std::vector<std::string>> rounds;
  for (int n : sizes) {
    std::vector<std::string> round;
    while (int(round.size()) < n) {
      std::string w = "3";
      int len = 3 + int(rng() % 10);
      for (int i = 0; i < len; ++i) w += char('a' + rng() % 26);
      if (seen.insert(w).second) round.push_back(w);
    }
    rounds.push_back(round);
  }
  return rounds;
}

// Bytes that the keys take in leaves (record and slot), and the leaves
// that would hold them filled to the brim.
int32_t leavesAtTheLeast(const std::set<std::string>& keys) {
  int64_t bytes = 0;
  for (const auto& k : keys) bytes += int64_t(k.size()) + 16;
  return int32_t((bytes + 4072) / 4073);
}

TEST(TrieFile, AscendingRunsAmongEarlierKeysKeepTheLeavesFull) {
  lxtest::TempDir dir;
  std::string name = dir.file("INDEX_K.IX");
  auto rounds = wordRounds({12000, 9000, 3000, 3000, 1200, 1200, 600, 600}, 77);
  std::set<std::string> all;
  std::map<std::string, uint32_t> values;
  std::mt19937 rng(5);
  {
    TrieFile f;
    ASSERT_EQ(f.create(name.c_str(), 513), 0);
    uint32_t next = 1;
    for (const auto& round : rounds) {
      // The new words, and about a third of the words already stored.
      std::set<std::string> batch(round.begin(), round.end());
      for (const auto& k : all)
        if (rng() % 3 == 0) batch.insert(k);
      for (const auto& k : batch) {
        const bool stored = all.count(k) != 0;
        ASSERT_EQ(insertText(f, k, next), stored ? 3 : 2) << k;
        values[k] = next++;
      }
      all.insert(round.begin(), round.end());
      ASSERT_EQ(f.keyCount(), int32_t(all.size()));
    }
    // Split at the half, leaves behind such runs end up about 70 percent
    // full; kept full, the leaves number hardly more than the keys need.
    const int32_t least = leavesAtTheLeast(all);
    EXPECT_LE(int32_t(f.leafPageCount()), least + least / 10) << "at the least " << least;
    expectBranchesMatchLeaves(f);
    for (const auto& [k, v] : values) ASSERT_EQ(f.seek(k.data(), int32_t(k.size())), int32_t(v)) << k;
    f.close();
  }
  // Read as any reader does.
  TrieFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  EXPECT_EQ(f.keyCount(), int32_t(all.size()));
  expectBranchesMatchLeaves(f);
  expectWalksGive(f, std::vector<std::string>(all.begin(), all.end()));
  for (const auto& [k, v] : values) {
    ASSERT_EQ(f.seek(k.data(), int32_t(k.size())), int32_t(v)) << k;
    uint32_t leaf = f.findLTELeaf(reinterpret_cast<const uint8_t*>(k.data()), int32_t(k.size()));
    TrieLeafNode node(f.cache().getItem(leaf));
    TrieKey probe(k.data(), int32_t(k.size()), 0);
    EXPECT_EQ(node.find(probe), 0) << k;
    // A key missing between stored ones lands on the greatest one below.
    std::string missing = k + "\x01";
    if (all.count(missing) == 0) {
      ASSERT_EQ(f.seek(missing.data(), int32_t(missing.size())), -1);
      EXPECT_EQ(currentKey(f), k);
    }
  }
}

TEST(TrieFile, AscendingRunsOfLongKeysReindexMovedLeavesAndCompactBranchPages) {
  lxtest::TempDir dir;
  std::string name = dir.file("INDEX_K.IX");
  auto keys = longPrefixKeys(3000, 4242);
  std::vector<std::string> order;
  for (const auto& kv : keys) order.push_back(kv.first);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  // Five runs, each ascending among the keys of the earlier ones.
  std::set<std::string> stored;
  {
    TrieFile f;
    ASSERT_EQ(f.create(name.c_str(), 513), 0);
    for (size_t run = 0; run < 5; ++run) {
      std::set<std::string> batch(order.begin() + long(run * order.size() / 5),
                                  order.begin() + long((run + 1) * order.size() / 5));
      for (const auto& k : batch) ASSERT_EQ(insertText(f, k, keys[k]), 2) << k.size();
      stored.insert(batch.begin(), batch.end());
      expectBranchesMatchLeaves(f);
      for (const auto& k : stored) ASSERT_EQ(f.seek(k.data(), int32_t(k.size())), int32_t(keys[k])) << run;
    }
    EXPECT_GT(f.branchPageCount(), 3u);
    f.close();
  }
  TrieFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  expectBranchesMatchLeaves(f);
  expectWalksGive(f, std::vector<std::string>(stored.begin(), stored.end()));
  for (const auto& [k, v] : keys) ASSERT_EQ(f.seek(k.data(), int32_t(k.size())), int32_t(v));
}

TEST(TrieFile, AFullLeafHandsTheKeysBelowTheNewOneToThePreviousLeaf) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  char k[32];
  for (int i = 0; i < 3000; ++i) {
    snprintf(k, sizeof k, "3w%05d", i * 10);
    ASSERT_EQ(insertText(f, k, uint32_t(i)), 2);
  }
  std::vector<int> used = leafBytesUsed(f);
  // Appended keys leave the leaves full but for the last ones: the one the
  // last split left at 90 percent, the one after it and the high sentinel's.
  ASSERT_GT(used.size(), 12u);
  for (size_t i = 0; i + 3 < used.size(); ++i) EXPECT_GT(used[i], 4000) << "leaf " << i;
  // One new key in each of a run of leaves: each first takes the room its
  // previous leaf has, so that the run costs few new leaves.
  const uint32_t before = f.leafPageCount();
  int added = 0;
  for (int i = 5; i < 3000; i += 20, ++added) {
    snprintf(k, sizeof k, "3w%05d", i * 10 + 5);
    ASSERT_EQ(insertText(f, k, 100000u + uint32_t(i)), 2);
  }
  EXPECT_LE(f.leafPageCount(), before + uint32_t(added * 20 / 4073 + 3));
  expectBranchesMatchLeaves(f);
  for (int i = 0; i < 3000; ++i) {
    snprintf(k, sizeof k, "3w%05d", i * 10);
    ASSERT_EQ(f.seek(k, int32_t(strlen(k))), i);
  }
  for (int i = 5; i < 3000; i += 20) {
    snprintf(k, sizeof k, "3w%05d", i * 10 + 5);
    ASSERT_EQ(f.seek(k, int32_t(strlen(k))), int32_t(100000 + i));
  }
}

TEST(TrieCache, PagesPastTheFileEndOrOutOfRangeReadAsZerosAndAreNotKept) {
  lxtest::TempDir dir;
  std::string name = dir.write("k.ix", std::string(2 * 4096 - 100, '\x5A'));
  IOFile_Static file;
  ASSERT_EQ(file.open(name.c_str(), 1), 0);
  TrieCache cache(1, &file);
  auto zeros = [](const uint8_t* p, int from) {
    return std::all_of(p + from, p + 4096, [](uint8_t b) { return b == 0; });
  };
  uint8_t page[4096];
  std::memset(page, 0x11, sizeof page);
  cache.readPage(4097, page);  // the second page, cut short by the file's end
  EXPECT_EQ(page[0], 0x5A);
  EXPECT_EQ(page[4095 - 100], 0x5A);
  EXPECT_TRUE(zeros(page, 4096 - 100));
  std::memset(page, 0x11, sizeof page);
  cache.readPage(4098, page);  // past the end
  EXPECT_TRUE(zeros(page, 0));
  {
    lxtest::CapturedMessages messages;
    std::memset(page, 0x11, sizeof page);
    cache.readPage(100, page);  // no page of the file
    EXPECT_TRUE(zeros(page, 0));
    EXPECT_FALSE(messages.texts().empty());
  }
  // None of them is a page of a key file: the cache keeps none, and says
  // it met damage.
  lxtest::CapturedMessages messages;
  EXPECT_FALSE(cache.isDamaged());
  for (uint32_t id : {4097u, 4098u, 100u}) EXPECT_EQ(cache.getItem(id), nullptr) << id;
  EXPECT_TRUE(cache.isDamaged());
  EXPECT_FALSE(cache.isCached(4097));
  EXPECT_EQ(cache.pagesRead(), 4);
  // The freed slot serves a page the cache makes itself.
  EXPECT_NE(cache.allocate(4099), nullptr);
  file.close();
}

TEST(TrieFile, RepeatedLookupsAreServedByTheCache) {
  lxtest::TempDir dir;
  TrieFile f;
  ASSERT_EQ(f.create(dir.file("k.ix").c_str(), 513), 0);
  for (int i = 0; i < 200; ++i) insertText(f, "3k" + std::to_string(i), uint32_t(i));
  int32_t reads = f.cache().pagesRead();
  for (int round = 0; round < 50; ++round)
    for (int i = 0; i < 200; ++i) {
      std::string k = "3k" + std::to_string(i);
      ASSERT_EQ(f.seek(k.data(), int32_t(k.size())), i);
    }
  EXPECT_EQ(f.cache().pagesRead(), reads);
}

TEST(TrieFile, AWalkReadsOnWhileTheCacheServesOtherPages) {
  lxtest::TempDir dir;
  const std::string name = dir.file("k.ix");
  const auto keys = longPrefixKeys(2500, 777);
  {
    TrieFile w;
    ASSERT_EQ(w.create(name.c_str(), 513), 0);
    for (const auto& [k, v] : keys) ASSERT_EQ(insertText(w, k, v), 2);
    w.close();
  }
  TrieFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  const uint32_t pages = f.pageCounter();
  ASSERT_GT(pages, uint32_t(2 * f.cache().slotCount()));
  const std::vector<std::pair<std::string, uint32_t>> expected(keys.begin(), keys.end());
  // Between steps the cache reads other pages into other slots (the walk's
  // leaf, kept by its cursor, stays the most recent); between walks it is
  // emptied.
  for (int others : {0, 10, 40}) {
    SCOPED_TRACE(others);
    f.cache().reset();
    std::vector<std::pair<std::string, uint32_t>> walked;
    ASSERT_EQ(f.rewind(), 0);
    uint32_t other = 0;
    for (int step = 1; f.next() == 0; ++step) {
      walked.emplace_back(currentKey(f), f.getValue());
      if (step % 97 != 0) continue;
      for (int i = 0; i < others; ++i) f.cache().getItem(TrieCache::kFirstId + 1 + (other++ % (pages - 1)));
    }
    ASSERT_FALSE(walked.empty());
    walked.pop_back();  // the high sentinel
    EXPECT_EQ(walked, expected);
  }
}

TEST(TrieFile, ReopenKeepsTheKeysAndStaysOpen) {
  lxtest::TempDir dir;
  std::string name = dir.file("k.ix");
  TrieFile f;
  ASSERT_EQ(f.create(name.c_str(), 513), 0);
  insertText(f, "3alpha", 1);
  insertText(f, "3beta", 2);
  ASSERT_EQ(f.reopen(), 0);
  EXPECT_TRUE(f.isOpen());
  EXPECT_EQ(f.keyCount(), 2);
  EXPECT_EQ(f.seek("3beta", 5), 2);
  insertText(f, "3gamma", 3);
  f.close();
  TrieFile g;
  ASSERT_EQ(g.open(name.c_str(), 1), 0);
  EXPECT_EQ(g.seek("3gamma", 6), 3);
  EXPECT_EQ(g.keyCount(), 3);
  std::string before = lxtest::readFile(name);
  EXPECT_EQ(insertText(g, "3delta", 4), -1);  // read only: refused, not lost at close
  g.close();
  EXPECT_EQ(lxtest::readFile(name), before);
}

// ---- damaged key files -------------------------------------------------

// A key file of "3k0".."3k<n-1>" (values i + 1) closed on disk; its bytes.
std::string makeKeyFile(const std::string& name, int n) {
  TrieFile f;
  EXPECT_EQ(f.create(name.c_str(), 513), 0);
  for (int i = 0; i < n; ++i) insertText(f, "3k" + std::to_string(i), uint32_t(i + 1));
  f.close();
  return lxtest::readFile(name);
}

size_t pageAt(uint32_t id) { return size_t(id - 4096) * 4096; }

// The leaf page that covers key in a sound file.
uint32_t leafOf(const std::string& name, const std::string& key) {
  TrieFile f;
  EXPECT_EQ(f.open(name.c_str(), 1), 0);
  return f.findLTELeaf(reinterpret_cast<const uint8_t*>(key.data()), int32_t(key.size()));
}

TEST(TrieFile, ALeafWithDamagedFieldsIsRefusedAndNothingIsWrittenOutsideOrToIt) {
  // Each field of a leaf header or slot that the leaf operations trust:
  // random bytes there made an insert store a record 30,076 bytes below a
  // stack buffer, or a key text of 30000 bytes be read from a 4096-byte page.
  struct Case {
    const char* what;
    int at;  // offset in the page; -1: slot 0, -2: record of slot 0
    uint16_t value;
  } cases[] = {
      {"no keys", 7, 0},
      {"more keys than fit", 7, 600},
      {"heap top past the area", 9, 5000},
      {"heap top negative", 9, 0xFFEC},
      {"free bytes past the slots", 11, 30000},
      {"fence offset past the area", 13, 4070},
      {"a slot past the area", -1, 4090},
      {"a record length of 30000", -2, 30000},
  };
  for (const Case& c : cases) {
    lxtest::TempDir dir;
    const std::string name = dir.file("k.ix");
    std::string bytes = makeKeyFile(name, 600);
    const uint32_t leaf = leafOf(name, "3k300");
    ASSERT_NE(leaf, 0u);
    const size_t page = pageAt(leaf);
    size_t at = page + size_t(c.at);
    if (c.at < 0) at = page + 23;
    if (c.at == -2) at = page + 23 + lx::getU16(reinterpret_cast<const uint8_t*>(bytes.data()) + page + 23);
    lx::putU16(reinterpret_cast<uint8_t*>(&bytes[at]), c.value);
    dir.write("k.ix", bytes);

    lxtest::CapturedMessages messages;
    TrieFile f;
    ASSERT_EQ(f.open(name.c_str(), 3), 0) << c.what;
    EXPECT_EQ(f.seek("3k300", 5), -1) << c.what;
    EXPECT_TRUE(f.isDamaged()) << c.what;
    EXPECT_TRUE(messages.contains("is not a sound page")) << c.what;
    EXPECT_EQ(insertText(f, "3k300x", 7), -1) << c.what;
    EXPECT_EQ(insertText(f, "3k0a", 7), -1) << c.what;  // any insert, once damage is known
    // A walk ends at the damaged leaf; every key text it gives is whole.
    XString key(1024);
    int walked = 0;
    for (int r = f.rewind(); r == 0 && walked < 1000; r = f.next(), ++walked) {
      const int32_t n = f.getKeyText(key);
      EXPECT_LE(n, 512) << c.what;
    }
    EXPECT_LT(walked, 600) << c.what;
    f.close();
    EXPECT_TRUE(lxtest::readFile(name) == bytes) << c.what;  // nothing written
  }
}

TEST(TrieFile, AKeyFileCutShortIsRefusedAtOpen) {
  // A cut file once made every search and update spin over the zero pages
  // past its end.
  lxtest::TempDir dir;
  const std::string name = dir.file("k.ix");
  const std::string bytes = makeKeyFile(name, 2000);
  ASSERT_GE(bytes.size(), 10u * 4096);
  for (const int percent : {10, 30, 50, 70, 90, 99}) {
    dir.write("k.ix", bytes.substr(0, bytes.size() * size_t(percent) / 100));
    lxtest::CapturedMessages messages;
    TrieFile f;
    EXPECT_EQ(f.open(name.c_str(), 1), -1) << percent;
    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(messages.contains("shorter than its pages")) << percent;
  }
  dir.write("k.ix", bytes);
  TrieFile f;
  EXPECT_EQ(f.open(name.c_str(), 1), 0);
  EXPECT_EQ(f.seek("3k1999", 6), 2000);
}

TEST(TrieFile, ABranchLinkThatLeadsBackUpOrRoundEndsTheDescent) {
  // A link to the page itself, to the root above it, or inside a page to a
  // record on a lower bit: a descent once followed such links for ever.
  lxtest::TempDir dir;
  const std::string name = dir.file("k.ix");
  auto keys = longPrefixKeys(2500, 777);
  uint32_t root = 0;
  {
    TrieFile f;
    ASSERT_EQ(f.create(name.c_str(), 513), 0);
    for (const auto& [k, v] : keys) insertText(f, k, v);
    ASSERT_GT(f.branchPageCount(), 3u);
    root = f.rootPage();
    f.close();
  }
  const std::string sound = lxtest::readFile(name);
  // A branch page the root's records link to.
  const uint8_t* rootPage = reinterpret_cast<const uint8_t*>(sound.data()) + pageAt(root);
  uint32_t below = 0;
  std::vector<int32_t> records{0};
  while (!records.empty() && below == 0) {
    const int32_t at = records.back();
    records.pop_back();
    for (int side = 0; side < 2; ++side) {
      const uint32_t link = lx::getU32(rootPage + 7 + at + 4 * side);
      if (link < 4096) {
        records.push_back(int32_t(link));
      } else if (sound[pageAt(link)] == 0) {
        below = link;
      }
    }
  }
  ASSERT_NE(below, 0u);
  struct Case {
    const char* what;
    uint32_t page;
    int link;        // byte of the top record: 0 left, 4 right
    uint32_t value;  // the new link
  } cases[] = {
      {"to its own page", below, 0, below},
      {"to the root above it", below, 4, root},
      {"inside the page to its top", below, 0, 0},
  };
  for (const Case& c : cases) {
    std::string bytes = sound;
    uint8_t* top = reinterpret_cast<uint8_t*>(&bytes[pageAt(c.page) + 7]);
    // Inside the page: the top's child record points back at the top.
    if (c.value == 0) {
      const uint32_t child = lx::getU32(top) < 4096 ? lx::getU32(top) : lx::getU32(top + 4);
      ASSERT_LT(child, 4096u) << "the top has no record below it";
      lx::putU32(reinterpret_cast<uint8_t*>(&bytes[pageAt(c.page) + 7 + child]), 0);
    } else {
      lx::putU32(top + c.link, c.value);
    }
    dir.write("k.ix", bytes);
    lxtest::CapturedMessages messages;
    TrieFile f;
    ASSERT_EQ(f.open(name.c_str(), 3), 0) << c.what;
    int missed = 0;
    for (const auto& [k, v] : keys)
      if (f.seek(k.data(), int32_t(k.size())) != int32_t(v)) ++missed;
    EXPECT_GT(missed, 0) << c.what;
    EXPECT_TRUE(f.isDamaged()) << c.what;
    EXPECT_TRUE(messages.contains("Key file damaged")) << c.what;
    EXPECT_EQ(insertText(f, "3new", 1), -1) << c.what;
    f.close();
    EXPECT_TRUE(lxtest::readFile(name) == bytes) << c.what;
  }
}

TEST(TrieFile, ALeafChainThatLoopsEndsTheWalk) {
  lxtest::TempDir dir;
  const std::string name = dir.file("k.ix");
  std::string bytes = makeKeyFile(name, 1500);
  uint32_t first = 0, counter = 0;
  {
    TrieFile f;
    ASSERT_EQ(f.open(name.c_str(), 1), 0);
    first = f.firstLeaf();
    counter = f.pageCounter();
  }
  // The leaf of the last key links back to the first leaf, both ways.
  const uint32_t last = leafOf(name, "3k999");
  lx::putU32(reinterpret_cast<uint8_t*>(&bytes[pageAt(last) + 15]), first);
  lx::putU32(reinterpret_cast<uint8_t*>(&bytes[pageAt(first) + 19]), last);
  dir.write("k.ix", bytes);
  lxtest::CapturedMessages messages;
  TrieFile f;
  ASSERT_EQ(f.open(name.c_str(), 1), 0);
  int64_t steps = 0;
  for (int r = f.rewind(); r == 0 && steps < 100000; r = f.next()) ++steps;
  EXPECT_LT(steps, int64_t{counter} * 256);
  EXPECT_TRUE(messages.contains("the leaf links loop"));
  steps = 0;
  f.seek("3k0", 3);
  while (f.prev() == 0 && steps < 100000) ++steps;
  EXPECT_LT(steps, int64_t{counter} * 256);
}

}  // namespace
