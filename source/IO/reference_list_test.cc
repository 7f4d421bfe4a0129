#include "IO/reference_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "IO/cite_table.h"
#include "IO/io_file.h"
#include "tests/support/captured_messages.h"
#include "tests/support/list_runs.h"
#include "tests/support/temp_dir.h"

namespace {

using Doc = std::pair<int32_t, std::vector<int32_t>>;  // id and positions

std::string bitsToBytes(const std::string& bits) {
  std::string out;
  for (size_t i = 0; i < bits.size(); i += 8) {
    std::string byte = bits.substr(i, 8);
    byte.resize(8, '0');
    out.push_back(static_cast<char>(std::stoi(byte, nullptr, 2)));
  }
  return out;
}

class RefListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("INDEX_R.IX");
    ASSERT_EQ(file_.open(path_.c_str(), kOpenRead | kOpenWrite | kOpenCreate | kOpenShareRead), 0);
    file_.writeString("Lexhound Index File (R)\r\n");
  }
  // Appends a list at the end of the file; its position.
  int32_t writeList(const std::vector<Doc>& docs, uint32_t continuation = 0) {
    const int32_t at = file_.getLength();
    RefWriter w;
    w.attach(&file_);
    w.seek(at);
    CiteTable positions;
    for (const Doc& d : docs) {
      EXPECT_EQ(w.putId(d.first), 0);
      fillCiteTableFromArray(d.second.data(), static_cast<int32_t>(d.second.size()), positions);
      w.writeList(positions);
    }
    w.endList(continuation);
    file_.putc('*');
    return at;
  }
  // Appends a list written in runs (a document may end one run and begin
  // the next), then 16 bytes of room to read it in place; its position.
  int32_t writeRuns(const std::vector<std::vector<Doc>>& runs) {
    const int32_t at = lxtest::writeListRuns(file_, runs);
    for (int i = 0; i < 16; ++i) file_.putc('*');
    file_.flush();
    return at;
  }
  std::vector<Doc> readAll(int32_t at, RefReader* used = nullptr) {
    RefReader local;
    RefReader& r = used ? *used : local;
    r.attach(&file_);
    r.seek(at);
    std::vector<Doc> out;
    CiteTable t;
    for (int32_t id = r.getId(); id != 0; id = r.getId()) {
      t.clear();
      r.readList(t);
      std::vector<int32_t> p;
      for (int32_t v = t.getFirst(); v != 0; v = t.nextForward()) p.push_back(v);
      EXPECT_EQ(r.positionCount(), static_cast<int32_t>(p.size()));
      out.emplace_back(id, p);
      if (out.size() > 100000) break;
    }
    expectSameReadOtherWays(at, out);
    return out;
  }
  // The list read again into arrays, and passed over: the same documents,
  // positions and counts.
  void expectSameReadOtherWays(int32_t at, const std::vector<Doc>& want) {
    RefReader a;
    a.attach(&file_);
    a.seek(at);
    std::vector<Doc> arrays;
    for (int32_t id = a.getId(); id != 0 && arrays.size() <= want.size(); id = a.getId()) {
      std::vector<int32_t> p;
      a.readList(p);
      EXPECT_EQ(a.positionCount(), static_cast<int32_t>(p.size()));
      arrays.emplace_back(id, p);
    }
    EXPECT_EQ(arrays, want);
    RefReader s;
    s.attach(&file_);
    s.seek(at);
    std::vector<std::pair<int32_t, int32_t>> passed, counts;
    for (int32_t id = s.getId(); id != 0 && passed.size() <= want.size();) {
      const int32_t next = s.skipList();
      passed.emplace_back(id, s.positionCount());
      id = next;
    }
    for (const Doc& d : want) counts.emplace_back(d.first, static_cast<int32_t>(d.second.size()));
    EXPECT_EQ(passed, counts);
    // Passed over a few documents at a time where the block holds them
    // (one by one else): the same documents and counts. A document that
    // goes on in the next run is one document.
    RefReader c;
    c.attach(&file_);
    c.seek(at);
    std::vector<std::pair<int32_t, int32_t>> counted;
    for (int32_t id = c.getId(); id != 0 && counted.size() <= want.size();) {
      int32_t ids[3], n[3];
      const int32_t got = c.countRun(ids, n, 3);
      ASSERT_LE(got, 3);
      if (got == 0) {
        const int32_t next = c.skipList();
        counted.emplace_back(id, c.positionCount());
        id = next;
        continue;
      }
      EXPECT_EQ(ids[0], id);
      for (int32_t i = 0; i < got; ++i) counted.emplace_back(ids[i], n[i]);
      EXPECT_EQ(c.positionCount(), n[got - 1]);
      id = c.currentId();
      EXPECT_EQ(c.getId(), id);  // the next document, its positions next
    }
    EXPECT_EQ(counted, counts);
    // Viewed a few documents at a time above a floor (the middle
    // document's id, none once it is reached) and passed part way, one by
    // one where the block does not hold them: the same documents and
    // counts, none handed out at or below the floor.
    RefReader w;
    w.attach(&file_);
    w.seek(at);
    const int32_t middle = want.empty() ? 0 : want[want.size() / 2].first;
    std::vector<std::pair<int32_t, int32_t>> viewedRuns;
    for (int32_t id = w.getId(); id != 0 && viewedRuns.size() <= want.size();) {
      const int32_t floor = id > middle ? middle : 0;
      int32_t ids[3], n[3];
      RefReader::RunMark marks[3];
      const int32_t got = w.viewRun(ids, n, marks, 3, floor);
      ASSERT_LE(got, 3);
      if (got == 0) {
        const int32_t next = w.skipList();
        viewedRuns.emplace_back(id, w.positionCount());
        id = next;
        continue;
      }
      int32_t again[3], nAgain[3];
      RefReader::RunMark marksAgain[3];
      ASSERT_EQ(w.viewRun(again, nAgain, marksAgain, 3, floor), got);  // nothing moved
      EXPECT_EQ(ids[0], id);
      for (int32_t i = 0; i < got; ++i) {
        EXPECT_GT(ids[i], floor);
        EXPECT_EQ(again[i], ids[i]);
      }
      const int32_t k = got > 1 ? got - 1 : 1;
      for (int32_t i = 0; i < k; ++i) viewedRuns.emplace_back(ids[i], n[i]);
      id = w.passTo(marks[k - 1], n[k - 1]);
      EXPECT_EQ(id, k < got ? ids[k] : marks[k - 1].nextId);
      EXPECT_EQ(w.positionCount(), n[k - 1]);
      EXPECT_EQ(w.getId(), id);  // the next document, its positions next
    }
    EXPECT_EQ(viewedRuns, counts);
    // The place of each document, taken as a walk passes it (one by one or
    // in runs), and each read again from its place, the last first: its
    // positions, and then the document after it.
    RefReader placed;
    placed.attach(&file_);
    placed.seek(at);
    std::vector<RefReader::Place> places;
    for (int32_t id = placed.getId(); id != 0 && places.size() <= want.size();) {
      int32_t ids[2], n[2];
      RefReader::RunMark marks[2];
      places.push_back(placed.place());
      if (placed.viewRun(ids, n, marks, 2, 0) == 2) {
        places.push_back(placed.placeAt(marks[0]));
        id = placed.passTo(marks[1], n[1]);
      } else {
        id = placed.skipList();
      }
    }
    ASSERT_EQ(places.size(), want.size());
    RefReader other;
    other.attach(&file_);
    other.seek(at);
    for (size_t i = want.size(); i-- > 0;) {
      RefReader& r = i % 2 ? placed : other;  // a reader at the end, or elsewhere
      r.resume(places[i]);
      EXPECT_EQ(r.getId(), want[i].first);
      std::vector<int32_t> p;
      r.readList(p);
      EXPECT_EQ(p, want[i].second) << i;
      EXPECT_EQ(r.getId(), i + 1 < want.size() ? want[i + 1].first : 0);
    }
    // And viewed in place, in pieces, wherever the block holds them (read
    // else): the same positions, and then the same next document.
    RefReader v;
    v.attach(&file_);
    v.seek(at);
    std::vector<Doc> viewed;
    std::vector<RefReader::ListView> pieces;
    for (int32_t id = v.getId(); id != 0 && viewed.size() <= want.size();) {
      std::vector<int32_t> p;
      int32_t next;
      if (v.viewPieces(pieces)) {
        for (const RefReader::ListView& piece : pieces)
          for (uint32_t i = 0; i < piece.count; ++i) p.push_back(piece.at(i));
        next = v.passPieces(pieces);
        EXPECT_EQ(v.getId(), next);
      } else {
        v.readList(p);
        next = v.getId();
      }
      EXPECT_EQ(v.positionCount(), static_cast<int32_t>(p.size()));
      viewed.emplace_back(id, p);
      id = next;
    }
    EXPECT_EQ(viewed, want);
    expectSameWalkedInOrder(file_, at, want);
  }
  // The list walked as the verifier walks it: sound documents passed in one
  // go, the others read one by one. The same documents, in order.
  static void expectSameWalkedInOrder(IOFile& file, int32_t at, const std::vector<Doc>& want) {
    RefReader o;
    o.attach(&file);
    o.seek(at);
    size_t i = 0;  // documents of want met
    int32_t below = 0;
    for (int32_t id = o.getId(); id != 0 && i <= want.size();) {
      const int32_t n = o.passOrdered(below, 0x7FFFFFFF);
      if (n > 0) {
        i += static_cast<size_t>(n);
        ASSERT_LE(i, want.size());
        EXPECT_EQ(below, want[i - 1].first);
        EXPECT_EQ(o.positionCount(), static_cast<int32_t>(want[i - 1].second.size()));
        id = o.currentId();
        EXPECT_EQ(id, i < want.size() ? want[i].first : 0);
        if (id == 0) {
          EXPECT_EQ(o.getId(), 0);
          break;
        }
      }
      ASSERT_LT(i, want.size());
      EXPECT_EQ(id, want[i].first);
      std::vector<int32_t> p;
      o.readList(p);
      EXPECT_EQ(p, want[i].second);
      below = id;
      ++i;
      id = o.getId();
    }
    EXPECT_EQ(i, want.size());
  }

  // The file as a searcher opens it: read only, its blocks kept.
  File* keptFile() {
    File* f = lxtest::keptReferenceFile(file_, kept_, path_);
    EXPECT_NE(f, nullptr);
    return f;
  }
  // From the document of want at start on, the first whose id is target or
  // below, reached with skipBelow over marks: its id, its positions and the
  // id after it, as want has them.
  void expectSkipBelow(int32_t at, const std::vector<Doc>& want, size_t start, int32_t target, const RefMarks& marks) {
    SCOPED_TRACE("start " + std::to_string(start) + ", target " + std::to_string(target));
    RefReader r;
    r.attach(&file_);
    r.seek(at);
    int32_t id = r.getId();
    for (size_t i = 0; i < start; ++i) id = r.skipList();
    ASSERT_EQ(id, want[start].first);
    size_t k = start;
    while (k < want.size() && want[k].first > target) ++k;
    const int32_t got = r.skipBelow(target, marks);
    if (k == want.size()) {
      EXPECT_EQ(got, 0);
      EXPECT_EQ(r.getId(), 0);
      return;
    }
    EXPECT_EQ(got, want[k].first);
    EXPECT_EQ(r.getId(), want[k].first);
    std::vector<int32_t> p;
    r.readList(p);
    EXPECT_EQ(p, want[k].second);
    EXPECT_EQ(r.getId(), k + 1 < want.size() ? want[k + 1].first : 0);
  }

  lxtest::TempDir dir_;
  std::string path_;
  IOFile file_;
  IOFile kept_;
};

TEST_F(RefListTest, ExactBytesOfSmallList) {
  const int32_t at = writeList({{13, {4}}, {7, {9}}, {2, {1}}});
  file_.flush();
  const std::string bits =
      "00100"  // run width 4
      "1101"
      "00011"
      "001"
      "100"  // 13, positions {4}: width 3, count 1
      "0111"
      "00100"
      "0001"
      "1001"  // 7, {9}: width 4
      "0010"
      "00001"
      "1"
      "1"      // 2, {1}: width 1
      "0000";  // run end
  const std::string want = bitsToBytes(bits) + std::string(1, '\0') + "*";
  const std::string all = lxtest::readFile(path_);
  EXPECT_EQ(all.substr(static_cast<size_t>(at)), want);
  RefReader r;
  r.attach(&file_);
  r.seek(at);
  EXPECT_EQ(r.width(), 4);
  EXPECT_EQ(r.getId(), 13);
  EXPECT_EQ(r.skipList(), 7);
  EXPECT_EQ(r.getId(), 7);
  EXPECT_EQ(r.skipList(), 2);
  EXPECT_EQ(r.getId(), 2);
  EXPECT_EQ(r.skipList(), 0);
  EXPECT_EQ(r.getId(), 0);
  EXPECT_EQ(readAll(at), (std::vector<Doc>{{13, {4}}, {7, {9}}, {2, {1}}}));
  // skipList may follow skipList: each passes the id the one before gave.
  r.seek(at);
  std::vector<int32_t> ids;
  for (int32_t id = r.getId(); id != 0; id = r.skipList()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int32_t>{13, 7, 2}));
}

// A list of two runs, written bit by bit: a document that ends the first
// run and begins the second is one document; the others are passed over
// or read across the run's end the same way.
TEST_F(RefListTest, RunsOfOneListJoin) {
  // 0: another document begins the second run; 1: document 7 goes on
  // there with lower positions; 2: with higher ones.
  for (int split : {0, 1, 2}) {
    SCOPED_TRACE(split);
    const int32_t at = writeRuns({{{9, {3, 1}}, {7, {5}}}, {{split == 0 ? 6 : 7, {split == 1 ? 2 : 6}}, {4, {8}}}});
    const std::vector<Doc> want = split == 1   ? std::vector<Doc>{{9, {3, 1}}, {7, {5, 2}}, {4, {8}}}
                                  : split == 2 ? std::vector<Doc>{{9, {3, 1}}, {7, {5, 6}}, {4, {8}}}
                                               : std::vector<Doc>{{9, {3, 1}}, {7, {5}}, {6, {6}}, {4, {8}}};
    EXPECT_EQ(readAll(at), want);
    // Viewed in place: document 7 in two pieces when they descend; when
    // they do not, no view, and the reader has not moved.
    RefReader r;
    r.attach(&file_);
    r.seek(at);
    std::vector<RefReader::ListView> pieces;
    ASSERT_EQ(r.getId(), 9);
    ASSERT_TRUE(r.viewPieces(pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].nextId, 7);
    EXPECT_EQ(r.passPieces(pieces), 7);
    EXPECT_EQ(r.getId(), 7);
    if (split == 2) {
      EXPECT_FALSE(r.viewPieces(pieces));
      std::vector<int32_t> p;
      r.readList(p);
      EXPECT_EQ(p, (std::vector<int32_t>{5, 6}));
      EXPECT_EQ(r.getId(), 4);
      continue;
    }
    ASSERT_TRUE(r.viewPieces(pieces));
    ASSERT_EQ(pieces.size(), split == 1 ? 2u : 1u);
    EXPECT_EQ(pieces.back().nextId, split == 1 ? 4 : 6);
    EXPECT_EQ(r.passPieces(pieces), split == 1 ? 4 : 6);
    EXPECT_EQ(r.positionCount(), split == 1 ? 2 : 1);
    EXPECT_EQ(r.getId(), split == 1 ? 4 : 6);
    if (split == 0) {
      EXPECT_EQ(r.skipList(), 4);
    }
    std::vector<int32_t> p;
    r.readList(p);  // the width of the second run is the reader's now
    EXPECT_EQ(p, std::vector<int32_t>{8});
    EXPECT_EQ(r.getId(), 0);
  }
}

TEST_F(RefListTest, RunsOfCountsEndAtWholeDocuments) {
  // Document 7 goes on in a second run whose piece is long; read through
  // small buffers, a run of counts that meets a block's end inside it
  // stops before document 7, which is then passed over whole.
  std::vector<int32_t> long7;
  for (int32_t p = 240; p > 40; --p) long7.push_back(p);
  const int32_t at = writeRuns({{{9, {3, 1}}, {8, {4}}, {7, {250, 245}}}, {{7, long7}, {4, {8}}, {2, {5, 2}}}});
  file_.close();
  const std::vector<std::pair<int32_t, int32_t>> want = {
      {9, 2}, {8, 1}, {7, 2 + static_cast<int32_t>(long7.size())}, {4, 1}, {2, 2}};
  for (int32_t size : {32, 64, 128, 256, 4096}) {
    SCOPED_TRACE(size);
    IOFile small(size);
    ASSERT_EQ(small.open(path_.c_str(), kOpenRead), 0);
    RefReader r;
    r.attach(&small);
    r.seek(at);
    std::vector<std::pair<int32_t, int32_t>> got;
    int32_t runs = 0;
    for (int32_t id = r.getId(); id != 0 && got.size() <= want.size();) {
      int32_t ids[8], n[8];
      const int32_t k = r.countRun(ids, n, 8);
      if (k == 0) {
        const int32_t next = r.skipList();
        got.emplace_back(id, r.positionCount());
        id = next;
        continue;
      }
      ++runs;
      for (int32_t i = 0; i < k; ++i) got.emplace_back(ids[i], n[i]);
      id = r.currentId();
    }
    EXPECT_EQ(got, want);
    if (size == 4096) {
      EXPECT_EQ(runs, 1);  // all but the last in one run
    }
  }
}

TEST_F(RefListTest, PassingInOrderStopsBeforeTheFirstDocumentOutOfOrder) {
  const std::vector<int32_t> many = {300, 200, 100};
  struct Case {
    const char* name;
    std::vector<std::vector<Doc>> runs;
    uint32_t most;
    int32_t passed;  // documents passed from the first
  } cases[] = {
      {"sound", {{{9, {3, 1}}, {7, many}, {4, {8}}}, {{2, {5}}}}, 100, 4},
      {"first id past most", {{{9, {3, 1}}, {7, {2}}}}, 8, 0},
      {"last id at most", {{{9, {3, 1}}, {7, {2}}}}, 9, 2},
      {"equal positions", {{{9, {3, 1}}, {7, {2}}, {5, {4, 4}}, {3, {1}}}}, 100, 2},
      {"rising positions", {{{9, {3, 1}}, {5, {5, 6}}, {3, {1}}}}, 100, 1},
      {"a run beginning above the last id", {{{9, {3}}, {7, {2}}}, {{8, {1}}}}, 100, 2},
      {"a document going on in the next run", {{{9, {3}}, {7, {2}}}, {{7, {1}}, {4, {1}}}}, 100, 1},
      {"empty position lists", {{{9, {}}, {7, {}}}}, 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t at = writeRuns(c.runs);
    std::vector<Doc> docs;  // as stored, a document that goes on joined
    for (const auto& run : c.runs)
      for (const Doc& d : run) {
        if (!docs.empty() && docs.back().first == d.first)
          docs.back().second.insert(docs.back().second.end(), d.second.begin(), d.second.end());
        else
          docs.push_back(d);
      }
    RefReader r;
    r.attach(&file_);
    r.seek(at);
    ASSERT_EQ(r.getId(), docs[0].first);
    int32_t below = 0;
    EXPECT_EQ(r.passOrdered(below, c.most), c.passed);
    const size_t n = static_cast<size_t>(c.passed);
    EXPECT_EQ(below, n > 0 ? docs[n - 1].first : 0);
    if (n == docs.size()) {
      EXPECT_EQ(r.currentId(), 0);
      EXPECT_EQ(r.getId(), 0);
      continue;
    }
    // Nothing of the document it stopped at was read.
    EXPECT_EQ(r.currentId(), docs[n].first);
    std::vector<int32_t> p;
    r.readList(p);
    EXPECT_EQ(p, docs[n].second);
    EXPECT_EQ(r.getId(), n + 1 < docs.size() ? docs[n + 1].first : 0);
  }
}

TEST_F(RefListTest, PassingInOrderChecksLongListsOfEveryWidth) {
  // Descending positions of each width (from 1 up: their count fits the
  // width), the same with one position made equal to the one before or
  // above it: passed only when they descend.
  struct Written {
    int32_t width, changed, at;
    std::vector<int32_t> values;
  };
  std::vector<Written> lists;
  for (int32_t w = 1; w <= 31; ++w) {
    const int64_t top = (int64_t{1} << w) - 1;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(top, 140));
    const int64_t step = std::max<int64_t>(1, (top - 1) / n);
    std::vector<int32_t> sound;
    for (int32_t i = 0; i < n; ++i) sound.push_back(static_cast<int32_t>(top - step * i));
    for (int32_t j = 0; j < n; ++j) {
      std::vector<int32_t> values = sound;
      if (j > 0) values[j] = values[j - 1] + (j % 2 == 0 ? 0 : (values[j - 1] < top ? 1 : 0));
      // Within one block of the reader's.
      if (file_.getLength() % 4096 + (n * w) / 8 + 64 > 4096)
        while (file_.getLength() % 4096 != 0) file_.putc('*');
      lists.push_back({w, j, writeRuns({{{9, values}, {5, {1}}}}), values});
    }
  }
  file_.close();
  IOFile blocks(4096);
  ASSERT_EQ(blocks.open(path_.c_str(), kOpenRead), 0);
  for (const Written& list : lists) {
    SCOPED_TRACE(testing::Message() << "width " << list.width << " changed at " << list.changed);
    const bool descending =
        std::adjacent_find(list.values.begin(), list.values.end(), std::less_equal<int32_t>()) == list.values.end();
    RefReader r;
    r.attach(&blocks);
    r.seek(list.at);
    ASSERT_EQ(r.getId(), 9);
    int32_t below = 0;
    ASSERT_EQ(r.passOrdered(below, 100), descending ? 2 : 0);
    if (!descending) {
      std::vector<int32_t> p;
      r.readList(p);
      EXPECT_EQ(p, list.values);
    }
  }
}

TEST_F(RefListTest, PassingInOrderStopsAtABlockEndOrAContinuation) {
  // Its last document goes on in the older list: it is left to getId.
  const int32_t older = writeList({{3, {2}}, {1, {1}}});
  std::vector<Doc> docs;
  for (int32_t id = 400; id > 3; id -= 3) docs.push_back({id, {id + 7, id % 5 + 1}});
  const int32_t newer = writeList(docs, static_cast<uint32_t>(older));
  file_.close();
  std::vector<Doc> want = docs;
  want.push_back({3, {2}});
  want.push_back({1, {1}});
  for (int32_t size : {32, 64, 4096}) {
    SCOPED_TRACE(size);
    IOFile small(size);
    ASSERT_EQ(small.open(path_.c_str(), kOpenRead), 0);
    expectSameWalkedInOrder(small, newer, want);
    RefReader r;
    r.attach(&small);
    r.seek(newer);
    ASSERT_EQ(r.getId(), docs[0].first);
    int32_t below = 0;
    const int32_t n = r.passOrdered(below, 1000);
    if (size == 4096) {
      EXPECT_EQ(n, static_cast<int32_t>(docs.size()) - 1);  // all but the one before the continuation
    } else {
      EXPECT_LT(n, static_cast<int32_t>(docs.size()) / 4);  // to the block's end at most
    }
  }
}

TEST_F(RefListTest, EmptyListEndsAtOnce) {
  const int32_t at = writeList({});
  file_.flush();
  EXPECT_EQ(lxtest::readFile(path_).substr(static_cast<size_t>(at)), std::string("\0*", 2));
  EXPECT_TRUE(readAll(at).empty());
}

TEST_F(RefListTest, ContinuationJoinsSplitDocument) {
  const int32_t older = writeList({{5, {3, 1}}, {2, {7}}});
  const int32_t newer = writeList({{9, {4}}, {5, {8, 6}}}, static_cast<uint32_t>(older));
  file_.flush();
  // The continuation's 4 bytes follow the flag byte, little-endian.
  const std::string all = lxtest::readFile(path_);
  const size_t star = all.find('*', static_cast<size_t>(newer));
  ASSERT_NE(star, std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(all[star - 4]), static_cast<uint8_t>(older & 0xFF));
  EXPECT_EQ(all[star - 1], 0);
  EXPECT_EQ(readAll(newer), (std::vector<Doc>{{9, {4}}, {5, {8, 6, 3, 1}}, {2, {7}}}));
  RefReader r;
  r.attach(&file_);
  r.seek(newer);
  EXPECT_EQ(r.getId(), 9);
  EXPECT_EQ(r.skipList(), 5);
  EXPECT_EQ(r.getId(), 5);
  EXPECT_EQ(r.skipList(), 2);  // both halves of 5 passed over
  EXPECT_FALSE(r.sawDamage());

  CiteTable hits;
  fillCiteTableFromArray(std::vector<int32_t>{10, 4}.data(), 2, hits);
  r.seek(newer);
  EXPECT_EQ(r.getId(), 9);
  hits.unionWithRefs(r);
  EXPECT_EQ(hits.getCount(), 2);  // {10, 4} OR {4}
  EXPECT_EQ(r.getId(), 5);
}

TEST_F(RefListTest, DamagedContinuationEndsTheList) {
  // A list whose continuation points at itself, or past the end.
  const int32_t loop = file_.getLength();
  writeList({{3, {1}}}, static_cast<uint32_t>(loop));
  const int32_t past = writeList({{4, {2}}}, 0x7FFFFFF0u);
  const int32_t ahead = writeList({{6, {2}}}, static_cast<uint32_t>(file_.getLength() + 50));
  file_.flush();
  for (int32_t at : {loop, past, ahead}) {
    RefReader r;
    const std::vector<Doc> docs = readAll(at, &r);
    EXPECT_EQ(docs.size(), 1u) << at;
    EXPECT_TRUE(r.sawDamage()) << at;
  }
}

TEST_F(RefListTest, IdNotBelowPreviousIsRefused) {
  lxtest::CapturedMessages messages;
  const int32_t at = file_.getLength();
  RefWriter w;
  w.attach(&file_);
  w.seek(at);
  CiteTable p;
  p.append(1);
  ASSERT_EQ(w.putId(7), 0);
  w.writeList(p);
  EXPECT_EQ(w.putId(7), -1);
  EXPECT_TRUE(messages.contains("ERROR RefWriter::putId -- 7 >= 7"));
  EXPECT_EQ(w.putId(3), 0);
  w.writeList(p);
  w.endList(0);
  file_.flush();
  EXPECT_EQ(readAll(at), (std::vector<Doc>{{7, {1}}, {3, {1}}}));
}

TEST_F(RefListTest, RandomRoundTripOverAChain) {
  std::mt19937 rng(1234);
  // Three lists of one word, newest first; each continues in the older one.
  std::vector<std::vector<Doc>> lists(3);
  int32_t id = 5000000;
  for (int l = 2; l >= 0; --l) {  // highest ids first
    const int n = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < n; ++i) {
      id -= 1 + static_cast<int32_t>(rng() % 5000);
      if (id < 1) break;
      std::vector<int32_t> pos;
      int32_t p = 1 + static_cast<int32_t>(rng() % 2000000);
      const int k = 1 + static_cast<int>(rng() % 40);
      for (int j = 0; j < k && p > 0; ++j) {
        pos.push_back(p);
        p -= 1 + static_cast<int32_t>(rng() % 3000);
      }
      lists[l].emplace_back(id, pos);
    }
  }
  // lists[0] holds the lowest ids: it is the oldest, written first; each
  // later list continues into the one before.
  int32_t prev = 0;
  for (const auto& l : lists) prev = writeList(l, static_cast<uint32_t>(prev));
  file_.flush();
  std::vector<Doc> want;
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) want.insert(want.end(), it->begin(), it->end());
  EXPECT_EQ(readAll(prev), want);
  EXPECT_GT(want.size(), 100u);
}

TEST_F(RefListTest, MarksTakeASkipToTheDocumentAPlainWalkReaches) {
  // Three lists of one word over many blocks, each continuing in the one
  // before, a document split where one goes on in the next.
  std::mt19937 rng(77);
  std::vector<std::vector<Doc>> lists(3);
  int32_t id = 900000;
  for (int l = 2; l >= 0; --l) {
    const int n = 400 + static_cast<int>(rng() % 100);
    for (int i = 0; i < n; ++i) {
      id -= 1 + static_cast<int32_t>(rng() % 700);
      std::vector<int32_t> pos;
      int32_t p = 1 + static_cast<int32_t>(rng() % 90000);
      for (int k = 1 + static_cast<int>(rng() % 30); k > 0 && p > 0; --k) {
        pos.push_back(p);
        p -= 1 + static_cast<int32_t>(rng() % 2000);
      }
      lists[l].emplace_back(id, pos);
    }
  }
  ASSERT_GT(id, 0);
  // The oldest list begins with the document the one after it ends with,
  // its positions below those.
  lists[1].back().second = {9, 5};
  lists[0].insert(lists[0].begin(), Doc{lists[1].back().first, {3, 1}});
  std::vector<Doc> want;
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) want.insert(want.end(), it->begin(), it->end());
  for (size_t i = 1; i < want.size(); ++i) {
    if (want[i].first != want[i - 1].first) continue;
    want[i - 1].second.insert(want[i - 1].second.end(), want[i].second.begin(), want[i].second.end());
    want.erase(want.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  int32_t head = 0;
  for (const auto& l : lists) head = writeList(l, static_cast<uint32_t>(head));
  ASSERT_EQ(readAll(head), want);
  ASSERT_GT(file_.getLength(), 8 * 4096);

  const std::shared_ptr<const RefMarks> marks = RefMarkStore::marksOf(keptFile(), head);
  ASSERT_TRUE(marks);
  EXPECT_EQ(marks->documents, static_cast<int32_t>(want.size()));
  ASSERT_EQ(marks->places.size(), (want.size() + RefMarks::kStep - 1) / RefMarks::kStep);
  for (size_t i = 0; i < marks->places.size(); ++i)
    EXPECT_EQ(marks->places[i].id, want[i * RefMarks::kStep].first) << i;

  const RefMarks none;  // every skip a plain walk
  std::vector<int32_t> targets = {want.front().first + 5, want.front().first, 1, 0, want.back().first,
                                  want.back().first - 1};
  for (size_t j = 1; j < want.size(); j += 13) {
    targets.push_back(want[j].first);
    targets.push_back(want[j].first - 1);
  }
  for (size_t j = 0; j < marks->places.size(); ++j) targets.push_back(marks->places[j].id + 1);
  const std::vector<size_t> starts = {0, 1, RefMarks::kStep - 1, RefMarks::kStep, 5 * RefMarks::kStep + 3,
                                      want.size() / 2, want.size() - 2, want.size() - 1};
  for (size_t start : starts)
    for (int32_t target : targets) {
      expectSkipBelow(head, want, start, target, *marks);
      expectSkipBelow(head, want, start, target, none);
    }
  // A mark to start from lies ahead and not past the document sought.
  for (int32_t target : targets) {
    const RefReader::Place* from = marks->startFor(want.front().first, target);
    if (!from) continue;
    EXPECT_GE(from->id, target);
    EXPECT_LT(from->id, want.front().first);
  }
}

TEST_F(RefListTest, AListThatIsNotSoundHasNoMarksAndIsWalkedAsPlainReadsWalkIt) {
  // A continuation pointing at the list itself, and a run whose ids rise
  // above the run before it (a damaged block).
  const int32_t loop = file_.getLength();
  writeList({{30, {4, 1}}, {20, {2}}}, static_cast<uint32_t>(loop));
  const int32_t rising = writeRuns({{{900, {5}}, {800, {3, 1}}, {700, {2}}}, {{950, {6}}, {600, {4}}, {10, {1}}}});
  File* kept = keptFile();
  for (int32_t at : {loop, rising}) {
    SCOPED_TRACE(at);
    const std::shared_ptr<const RefMarks> marks = RefMarkStore::marksOf(kept, at);
    ASSERT_TRUE(marks);
    EXPECT_TRUE(marks->places.empty());
    for (int32_t target : {10000, 940, 850, 650, 25, 15, 0}) {
      RefReader skip, plain;  // each over a buffer of its own
      skip.attach(&file_);
      plain.attach(&kept_);
      skip.seek(at);
      plain.seek(at);
      skip.getId();
      int32_t want = plain.getId();
      while (want > target) want = plain.skipList();
      EXPECT_EQ(skip.skipBelow(target, *marks), want) << target;
      EXPECT_EQ(skip.sawDamage(), plain.sawDamage()) << target;
      std::vector<int32_t> a, b;
      if (want != 0) {
        skip.readList(a);
        plain.readList(b);
      }
      EXPECT_EQ(a, b);
      EXPECT_EQ(skip.getId(), plain.getId());
    }
  }
}

TEST_F(RefListTest, MarksAreKeptBesideTheKeptBlocksAndDroppedWithThem) {
  std::vector<Doc> docs;
  for (int32_t id = 5000; id > 0; id -= 7) docs.emplace_back(id, std::vector<int32_t>{3, 2});
  const int32_t at = writeList(docs);
  file_.flush();
  EXPECT_FALSE(RefMarkStore::marksOf(file_.file(), at));  // written to: no kept blocks
  File* kept = keptFile();
  const std::shared_ptr<const RefMarks> first = RefMarkStore::marksOf(kept, at);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->documents, static_cast<int32_t>(docs.size()));
  EXPECT_EQ(RefMarkStore::marksOf(kept, at), first);  // derived once
  kept->keepBlocks(32);                                // other kept blocks
  const std::shared_ptr<const RefMarks> again = RefMarkStore::marksOf(kept, at);
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->places.size(), first->places.size());
  kept->keepBlocks(0);
  EXPECT_FALSE(RefMarkStore::marksOf(kept, at));
}

}  // namespace
