/*
 * Checks the table's set operations, filling, copying, text output and storage by walking the
 * results and comparing them with plain vectors. fill builds a table and values reads it back with
 * getFirst and nextForward until 0 ends the walk. Short literal lists cover the merge rules, while
 * the longer lists from run spread over more than one block. unionWith, intersectWith, reverse and
 * addOffset change the table they are called on, so later expectations in a test build on earlier
 * calls.
 */
#include "IO/cite_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "IO/io_file.h"
#include "tests/support/temp_dir.h"

namespace {

void fill(CiteTable& t, const std::vector<int32_t>& values) {
  fillCiteTableFromArray(values.data(), static_cast<int32_t>(values.size()), t);
}

std::vector<int32_t> values(CiteTable& t) {
  std::vector<int32_t> out;
  for (int32_t v = t.getFirst(); v != 0; v = t.nextForward()) out.push_back(v);
  // Leaves the cursor on the last value, where the merges leave their inputs too.
  t.toLast();
  return out;
}

// n descending values: start, start - step, ...
std::vector<int32_t> run(int32_t start, int32_t step, int32_t n) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(start - i * step);
  return out;
}

TEST(CiteTableTest, SmallSetOperations) {
  CiteTable a, b, r;
  fill(a, {9, 5, 2});
  fill(b, {7, 5, 1});
  r.mergeUnion(a, b);
  EXPECT_EQ(values(r), (std::vector<int32_t>{9, 7, 5, 2, 1}));
  r.mergeIntersect(a, b);
  EXPECT_EQ(values(r), (std::vector<int32_t>{5}));
  EXPECT_EQ(a.countCommon(b), 1);
  CiteTable empty;
  // The empty side gives 0 at once, and 0 is below every stored value, so the merge copies all of
  // a.
  r.mergeUnion(a, empty);
  EXPECT_EQ(values(r), (std::vector<int32_t>{9, 5, 2}));
  r.mergeIntersect(a, empty);
  EXPECT_EQ(r.getCount(), 0);
  a.unionWith(b);
  EXPECT_EQ(values(a), (std::vector<int32_t>{9, 7, 5, 2, 1}));
  // a already holds the union here, so intersecting it with b gives back exactly b.
  a.intersectWith(b);
  EXPECT_EQ(values(a), (std::vector<int32_t>{7, 5, 1}));
}

TEST(CiteTableTest, SetOperationsAcrossBlockBoundaries) {
  // Multiples of 2 and of 3 below 3000: several 511-value blocks each.
  CiteTable twos, threes, u, i;
  fill(twos, run(3000, 2, 1500));
  fill(threes, run(2999, 3, 1000));
  u.mergeUnion(twos, threes);
  i.mergeIntersect(twos, threes);
  std::vector<int32_t> wantU, wantI;
  // The common values are those with v % 6 == 2, from 2996 down to 2, which makes 500. The union
  // then has 1500 + 1000 - 500 = 2000.
  for (int32_t v = 3000; v > 0; --v) {
    const bool t2 = v % 2 == 0, t3 = v % 3 == 2;  // threes run 2999, 2996, ...
    if (t2 || t3) wantU.push_back(v);
    if (t2 && t3) wantI.push_back(v);
  }
  EXPECT_EQ(values(u), wantU);
  EXPECT_EQ(values(i), wantI);
  EXPECT_EQ(twos.countCommon(threes), static_cast<int32_t>(wantI.size()));
  twos.unionWith(threes);
  EXPECT_EQ(values(twos), wantU);
  EXPECT_GT(twos.nodeCount, 1);
}

TEST(CiteTableTest, ReverseKeepsAllValuesOverTwoBlocks) {
  CiteTable t;
  fill(t, run(600, 1, 600));
  EXPECT_EQ(t.nodeCount, 2);
  t.reverse();
  EXPECT_EQ(t.getCount(), 600);
  std::vector<int32_t> want;
  for (int32_t v = 1; v <= 600; ++v) want.push_back(v);
  EXPECT_EQ(values(t), want);
  // The table is ascending now, so its last value is the largest.
  EXPECT_EQ(t.getLast(), 600);
}

TEST(CiteTableTest, FillFromArrayEitherOrder) {
  CiteTable t;
  const int32_t up[] = {1, 4, 9};
  fillCiteTableFromArray(up, 3, t);
  EXPECT_EQ(values(t), (std::vector<int32_t>{9, 4, 1}));
  const int32_t down[] = {9, 4, 1};
  fillCiteTableFromArray(down, 3, t);
  EXPECT_EQ(values(t), (std::vector<int32_t>{9, 4, 1}));
  // With a count of 1 there is no second value to compare, and the fill appends the first without
  // reading further.
  fillCiteTableFromArray(up, 1, t);
  EXPECT_EQ(values(t), (std::vector<int32_t>{1}));
  fillCiteTableFromArray(nullptr, 3, t);
  EXPECT_EQ(t.getCount(), 0);
  fillCiteTableFromArray(up, 0, t);
  EXPECT_EQ(t.getCount(), 0);
}

TEST(CiteTableTest, AnOffsetStopsAtTheLargestValueInsteadOfWrapping) {
  // Positions read from a list of 0xFF bytes lie at the top of the range.
  CiteTable t;
  fill(t, {INT32_MAX, INT32_MAX - 1, INT32_MAX - 2, 7});
  // The limit is INT32_MAX - 2. The first two values lie above it and are set to INT32_MAX, the
  // third lies on it and reaches INT32_MAX by plain addition.
  t.addOffset(2);
  EXPECT_EQ(values(t), (std::vector<int32_t>{INT32_MAX, INT32_MAX, INT32_MAX, 9}));
  t.addOffset(-3);
  EXPECT_EQ(values(t), (std::vector<int32_t>{INT32_MAX - 3, INT32_MAX - 3, INT32_MAX - 3, 6}));
}

TEST(CiteTableTest, CopyOffsetSizeAndTexts) {
  CiteTable t, c;
  fill(t, {1000, 5, 3});
  EXPECT_EQ(t.estimatedSize(), 6);  // ((3 + 1) x 10 + 12) / 8
  c.copy(t);
  c.copy(c);
  EXPECT_EQ(values(c), (std::vector<int32_t>{1000, 5, 3}));
  c.addOffset(10);
  EXPECT_EQ(values(c), (std::vector<int32_t>{1010, 15, 13}));
  EXPECT_EQ(values(t), (std::vector<int32_t>{1000, 5, 3}));
  XString s("x");
  t.toString(s);
  EXPECT_STREQ(s.text(), "x {3: 3 5 1000 }");
  std::ostringstream out;
  t.dump(out);
  EXPECT_EQ(out.str(), "CiteTable count=3 {3 5 1000 }");
  // Pooled and per-thread scratch tables count as live too, so only the difference from this
  // starting number can be tested.
  const int32_t live = CiteTable::liveCount();
  {
    CiteTable extra;
    EXPECT_EQ(CiteTable::liveCount(), live + 1);
  }
  EXPECT_EQ(CiteTable::liveCount(), live);
  t.append(2);  // appending after walks goes on at the end
  EXPECT_EQ(values(t), (std::vector<int32_t>{1000, 5, 3, 2}));
}

TEST(CiteTableTest, StoredCiteListRoundTrip) {
  lxtest::TempDir dir;
  const std::string path = dir.file("cites");
  CiteTable t;
  fill(t, run(70000, 7, 1200));
  {
    IOFile f;
    ASSERT_EQ(f.open(path.c_str(), kOpenRead | kOpenWrite | kOpenCreate), 0);
    ASSERT_EQ(t.writeTo(&f), 0);
    EXPECT_EQ(f.getLength(), t.estimatedSize());
    f.close();
  }
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  CiteTable r;
  r.append(5);  // emptied first
  ASSERT_EQ(r.readFrom(&f), 0);
  EXPECT_EQ(values(r), values(t));
}

}  // namespace
