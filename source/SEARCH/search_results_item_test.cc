/*
 * Drives a single result item through its life: filled from separate texts, from lengths or from a
 * plain record, given hits and word map entries, bound, copied, cleared. The texts go into one
 * field list of alternating names and values, and the record handed to callers holds pointers into
 * that list and into the hit and map storage, so bindFields comes after the last addHit or
 * addWordMapEntry and before the record's pointers are read. Items may draw their memory from a
 * common ItemStore, which has to outlive them; the later tests check that neighbours in one store
 * do not disturb one another.
 */
#include "SEARCH/search_results_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// EXPECT_EQ takes its arguments by reference; the unary plus hands it a copied value instead of
// the record's own field.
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
  // The literal's own closing NUL follows the last \0, so the user list ends in a double NUL.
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
  // Steps over "Author" and its NUL to the next string of the list.
  const char* second = r.userFields + std::strlen(r.userFields) + 1;
  EXPECT_STREQ(second, "Kim");
  EXPECT_TRUE(item.hasDocInfo());
  // Six named pairs and two user pairs give 12 + 4 = 16 strings. Names sit at even positions and
  // values at odd ones, so the sixth name is at 10.
  ASSERT_EQ(item.fields().count(), 16);
  EXPECT_STREQ(item.fields().at(0), "_filename");
  EXPECT_STREQ(item.fields().at(10), "_indexPath");
  // Compares addresses, not texts: the record points into the field list and has no copy of its
  // own.
  EXPECT_EQ(+r.fileName, item.fields().at(1));

  CSearchResultsItem bare;
  // A title alone does not count as document information; the file name is blank here.
  bare.setFields("", "t", "", nullptr, "", "", "");
  EXPECT_EQ(+bare.record().userFields, nullptr);
  EXPECT_FALSE(bare.hasDocInfo());
}

TEST(CSearchResultsItemTest, BindMakesHitsAndMapOneBlock) {
  CSearchResultsItem item;
  // The values fall from 1000 to 901, so hits that came back sorted or shifted would show.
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
  // Clearing has to reset the record's pointers as well as the lists, or the record would still
  // point at storage the item has given up.
  item.clear();
  EXPECT_EQ(+item.record().hits, nullptr);
  EXPECT_TRUE(item.hits().empty());
}

}  // namespace

namespace {

// Copies every string, so two items can be compared by content wherever their texts are stored.
std::vector<std::string> fieldStrings(const CSearchResultsItem& item) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < item.fields().count(); ++i) out.emplace_back(item.fields().at(i));
  return out;
}

TEST(CSearchResultsItemTest, BlankValuesAreOneSpaceAndUserPairsFollowTheNamedOnes) {
  CSearchResultsItem item;
  // Null and empty both count as blank here: file name and short name are null, title and location
  // empty. The user list has three strings, so "Odd" is a name with no value after it.
  item.setFields(nullptr, "", "Shown", "Author\0Kim\0Odd\0", "", nullptr, "/ix");
  using V = std::vector<std::string>;
  EXPECT_EQ(fieldStrings(item), (V{"_filename", " ", "_title", " ", "_displayName", "Shown", "_location", " ",
                                   "_shortName", " ", "_indexPath", "/ix", "Author", "Kim", "Odd"}));
  EXPECT_STREQ(item.record().fileName, " ");
  EXPECT_FALSE(item.hasDocInfo());
  // Named and user pairs alike, case ignored; a name without a value is no pair.
  struct Case {
    const char* name;
    const char* value;
  };
  // "Kim" is stored, but as a value. The lookup must go pair by pair to answer it with an empty
  // text instead of "Odd".
  const Case cases[] = {{"author", "Kim"}, {"_DISPLAYNAME", "Shown"}, {"_indexpath", "/ix"}, {"Odd", ""}, {"Kim", ""},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_STREQ(item.userFieldValue(c.name), c.value) << c.name;
  EXPECT_STREQ(item.record().userFields, "Author");
}

TEST(CSearchResultsItemTest, ItsOwnRecordFillsItAgainUnchanged) {
  // Texts, hits and map entries that point into the item itself, at the
  // sizes that keep the room and that need more.
  for (int32_t hits : {3, 300}) {
    CSearchResultsItem item;
    item.setFields("/d/some/long/name.txt", "T", "D", "K\0V\0", "/d/some/long", "name.txt", "/ix");
    for (int32_t i = 0; i < hits; ++i) item.addHit(i + 1);
    WordMapEntry e;
    for (uint32_t i = 0; i < 5; ++i) {
      e.wordNumber = i * 100;
      item.addWordMapEntry(e);
    }
    item.addHitDetail("dog, 2");
    // The record gives hits as a bare pointer, so hitCount is the only length a reader of the
    // record has.
    item.record().hitCount = hits;
    item.record().score = 7;
    item.bindFields();
    lxhSearchNotificationItem own;
    // own now points into item's memory, and the next call refills item from it. The old texts,
    // hits and map must stay readable until they have been taken over.
    item.toRecord(own);
    item.setFromRecord(own, true);
    const lxhSearchNotificationItem& r = item.record();
    EXPECT_STREQ(r.fileName, "/d/some/long/name.txt");
    EXPECT_STREQ(r.shortName, "name.txt");
    EXPECT_STREQ(item.userFieldValue("k"), "V");
    EXPECT_EQ(+r.score, 7);
    ASSERT_EQ(static_cast<int32_t>(item.hits().size()), hits);
    for (int32_t i = 0; i < hits; ++i) ASSERT_EQ(r.hits[i], i + 1) << i;
    ASSERT_EQ(+r.wordMapCount, 5);
    EXPECT_EQ(r.wordMap[4].wordNumber, 400u);
    ASSERT_NE(+r.hitDetails, nullptr);
    EXPECT_STREQ(r.hitDetails, "dog, 2");
  }
}

// Lengths grow with n: nameOf(0) is "/d/0" with 4 characters, nameOf(49) has 3 + 343 + 2 = 348.
// Neighbouring items thus need different amounts of room.
std::string nameOf(int32_t n) { return "/d/" + std::string(static_cast<size_t>(n * 7), 'x') + std::to_string(n); }

TEST(CSearchResultsItemTest, ItemsOfOneStoreKeepTheirOwnContents) {
  for (bool pooled : {true, false}) {
    // Declared before items, so it is destroyed after them even when a failed ASSERT leaves the
    // test early.
    ItemStore store(pooled);
    std::vector<std::unique_ptr<CSearchResultsItem>> items;
    for (int32_t n = 0; n < 50; ++n) {
      items.push_back(std::make_unique<CSearchResultsItem>(&store));
      CSearchResultsItem& it = *items.back();
      it.setFields(nameOf(n).c_str(), "t", "", nullptr, "/d", "s", "/ix");
      int32_t* h = it.setHitCount(n * 101);  // the last ones past a quarter block: blocks of their own
      // n * 101 is at most 4949, below the step of 10000, so a value belongs to one item only and
      // a stray write from another item is recognisable.
      for (int32_t i = 0; i < n * 101; ++i) h[i] = n * 10000 + i;
      it.bindFields();
    }
    // Filled again, smaller and larger: the others stay as they were.
    items[10]->setFields("/short", "t", "", nullptr, "/", "short", "/ix");
    // The temporary string is gone after this statement, so the item must have copied the 600
    // characters.
    items[20]->setFields(std::string(600, 'y').c_str(), "t", "", nullptr, "/", "y", "/ix");
    items[30]->assign(*items[40]);
    for (int32_t n = 0; n < 50; ++n) {
      const CSearchResultsItem& it = *items[static_cast<size_t>(n)];
      // Item 30 took over item 40, hits included. Items 10 and 20 got new texts only and keep
      // their own hits.
      const int32_t from = n == 30 ? 40 : n;
      const std::string name = n == 10 ? "/short" : n == 20 ? std::string(600, 'y') : nameOf(from);
      EXPECT_EQ(it.record().fileName, name) << n;
      ASSERT_EQ(static_cast<int32_t>(it.hits().size()), from * 101) << n;
      for (int32_t i = 0; i < from * 101; ++i) ASSERT_EQ(it.record().hits[i], from * 10000 + i) << n;
      // Texts of odd length come from the same store and must not push the hits off an int32_t
      // boundary.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(it.record().hits) % alignof(int32_t), 0u);
    }
    items.clear();  // before their store
  }
}

TEST(CSearchResultsItemTest, ItemsWithoutDocumentInformationShareOneBlankText) {
  ItemStore store(true);
  CSearchResultsItem a(&store), b(&store), c(&store), copy;
  // a and b mix null and empty in different places but name the same index, which is enough to
  // share; c differs only in its index path.
  a.setFields("", nullptr, "", nullptr, "", "", "/ix/one");
  b.setFields(nullptr, "", nullptr, "", nullptr, nullptr, "/ix/one");
  c.setFields("", "", "", nullptr, "", "", "/ix/two");
  EXPECT_EQ(+a.record().fileName, +b.record().fileName);  // one text for both
  EXPECT_NE(+a.record().fileName, +c.record().fileName);
  using V = std::vector<std::string>;
  for (const CSearchResultsItem* it : {&a, &b}) {
    EXPECT_EQ(fieldStrings(*it), (V{"_filename", " ", "_title", " ", "_displayName", " ", "_location", " ",
                                    "_shortName", " ", "_indexPath", "/ix/one"}));
    EXPECT_EQ(+it->record().userFields, nullptr);
    EXPECT_STREQ(it->userFieldValue("_indexPath"), "/ix/one");
    EXPECT_FALSE(it->hasDocInfo());
  }
  EXPECT_STREQ(c.record().indexPath, "/ix/two");
  // Filled with its information, an item takes room of its own; the
  // others keep the shared text.
  a.setFields("/d/a.txt", "A", "", "K\0V\0", "/d", "a.txt", "/ix/one");
  EXPECT_STREQ(a.record().fileName, "/d/a.txt");
  EXPECT_STREQ(a.userFieldValue("k"), "V");
  EXPECT_STREQ(b.record().fileName, " ");
  EXPECT_STREQ(b.record().indexPath, "/ix/one");
  // copy was made without the store, so it needs a text of its own with the same content.
  copy.assign(b);
  EXPECT_NE(+copy.record().fileName, +b.record().fileName);
  EXPECT_EQ(fieldStrings(copy), fieldStrings(b));
}

TEST(CSearchResultsItemTest, ValuesThatEndTheFileNameReadAsGiven) {
  // The display and short names as parts of the file name's own text, then
  // as texts of their own: the same fields either way.
  const std::string name = "/docs/sub/report.txt";
  // The lengths cut one 20-character name into parts: the first 9 give "/docs/sub", and 10 from
  // offset 10 give "report.txt". The location has no NUL behind it, so the length must be obeyed.
  // A length of -1 means the text runs to its NUL.
  CSearchResultsItem inPlace, apart;
  inPlace.setFieldTexts({name.c_str(), 20}, {"T", 1}, {name.c_str(), 20}, nullptr, {name.c_str(), 9},
                        {name.c_str() + 10, 10}, {"/ix", -1});
  apart.setFields("/docs/sub/report.txt", "T", "/docs/sub/report.txt", nullptr, "/docs/sub", "report.txt", "/ix");
  EXPECT_EQ(fieldStrings(inPlace), fieldStrings(apart));
  EXPECT_STREQ(inPlace.record().shortName, "report.txt");
  EXPECT_STREQ(inPlace.record().location, "/docs/sub");
  CSearchResultsItem copy;
  copy.assign(inPlace);
  EXPECT_EQ(fieldStrings(copy), fieldStrings(apart));
  // Refills the item through pointers into its own text, now with display and short name built
  // from parts of the file name.
  lxhSearchNotificationItem own;
  inPlace.toRecord(own);
  inPlace.setFromRecord(own, false);
  EXPECT_EQ(fieldStrings(inPlace), fieldStrings(apart));
}

}  // namespace
