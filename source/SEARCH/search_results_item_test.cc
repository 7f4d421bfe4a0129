#include "SEARCH/search_results_item.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CSearchResultsItemTest, ClearedItemHasNoTextsAndScorePercentMinusOne) {
  CSearchResultsItem item;
  EXPECT_EQ(+item.record().structSize, static_cast<int32_t>(sizeof(lxhSearchNotificationItem)));
  EXPECT_EQ(+item.record().scorePercent, -1);
  EXPECT_EQ(+item.record().fileName, nullptr);
  EXPECT_EQ(+item.record().hitDetails, nullptr);
  EXPECT_EQ(item.fields().count(), 0);
  EXPECT_FALSE(item.hasDocInfo());
}

TEST(CSearchResultsItemTest, SetFieldsBindsTheRecordToTheFieldList) {
  CSearchResultsItem item;
  item.setFields("/d/a.txt", "Title A", "A file", "Author\0Kim\0Dept\0Sales\0", "/d", "a.txt", "/ix/one");
  const lxhSearchNotificationItem& r = item.record();
  EXPECT_STREQ(r.fileName, "/d/a.txt");
  EXPECT_STREQ(r.title, "Title A");
  EXPECT_STREQ(r.displayName, "A file");
  EXPECT_STREQ(r.location, "/d");
  EXPECT_STREQ(r.shortName, "a.txt");
  EXPECT_STREQ(r.indexPath, "/ix/one");
  ASSERT_NE(+r.userFields, nullptr);
  EXPECT_STREQ(r.userFields, "Author");
  const char* second = r.userFields + std::strlen(r.userFields) + 1;
  EXPECT_STREQ(second, "Kim");
  EXPECT_TRUE(item.hasDocInfo());
  ASSERT_EQ(item.fields().count(), 16);
  EXPECT_STREQ(item.fields().at(0), "_filename");
  EXPECT_STREQ(item.fields().at(10), "_indexPath");
  EXPECT_EQ(+r.fileName, item.fields().at(1));

  CSearchResultsItem bare;
  bare.setFields("", "t", "", nullptr, "", "", "");
  EXPECT_EQ(+bare.record().userFields, nullptr);
  EXPECT_FALSE(bare.hasDocInfo());
}

TEST(CSearchResultsItemTest, BindMakesHitsAndMapOneBlock) {
  CSearchResultsItem item;
  for (int32_t i = 0; i < 100; ++i) item.addHit(1000 - i);
  WordMapEntry e;
  for (uint32_t i = 0; i < 40; ++i) {
    e.wordNumber = i * 10;
    item.addWordMapEntry(e);
  }
  item.addHitDetail("line one");
  item.bindFields();
  const lxhSearchNotificationItem& r = item.record();
  ASSERT_NE(+r.hits, nullptr);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(r.hits[i], 1000 - i) << i;
  ASSERT_EQ(+r.wordMapCount, 40);
  EXPECT_EQ(r.wordMap[39].wordNumber, 390u);
  ASSERT_NE(+r.hitDetails, nullptr);
  EXPECT_STREQ(r.hitDetails, "line one");
  item.clear();
  EXPECT_EQ(+item.record().hits, nullptr);
  EXPECT_TRUE(item.hits().empty());
}

}  // namespace
