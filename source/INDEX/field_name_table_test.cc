#include "INDEX/field_name_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "API/user_options.h"
#include "IO/io_file.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FieldNameTableTest, IdsFollowAddingNamesKeepFirstCase) {
  FieldNameTable t;
  EXPECT_EQ(t.getId("Subject"), -1);
  EXPECT_EQ(t.add("Subject"), 1);
  EXPECT_EQ(t.add("author"), 2);
  EXPECT_EQ(t.add("Zeta"), 3);
  EXPECT_EQ(t.add("Beta"), 4);
  EXPECT_EQ(t.getId("SUBJECT"), 1);
  EXPECT_EQ(t.getId("Beta"), 4);
  EXPECT_STREQ(t.getName(1), "Subject");
  EXPECT_STREQ(t.getName(4), "Beta");
  EXPECT_STREQ(t.getName(9), "Unknown_field");
  EXPECT_STREQ(t.getName(0), "Unknown_field");
}

TEST(FieldNameTableTest, WriteReadKeepsOrderAndNamesWithBlanks) {
  lxtest::TempDir dir;
  const std::string path = dir.file("fields");
  {
    FieldNameTable t;
    t.add("Subject");
    t.add("Meta Description");
    t.add("author");
    IOFile f;
    ASSERT_EQ(f.open(path.c_str(), kOpenRead | kOpenWrite | kOpenCreate), 0);
    ASSERT_EQ(t.write(f), 0);
    f.close();
  }
  EXPECT_EQ(lxtest::readFile(path), "3\nauthor 3\nMeta Description 2\nSubject 1\n");
  FieldNameTable r;
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  ASSERT_EQ(r.read(f), 0);
  EXPECT_EQ(r.count(), 3);
  EXPECT_EQ(r.getId("meta description"), 2);
  EXPECT_STREQ(r.getName(2), "Meta Description");
  EXPECT_EQ(r.getId("AUTHOR"), 3);
  EXPECT_EQ(r.add("Keywords"), 4);
  EXPECT_EQ(r.getId("keywords"), 4);
}

TEST(FieldNameTableTest, LinesWithoutBlankAreSkipped) {
  lxtest::TempDir dir;
  const std::string path = dir.write("fields", "2\nbroken\nTitle 7\n");
  FieldNameTable r;
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  r.read(f);
  EXPECT_EQ(r.count(), 1);
  EXPECT_EQ(r.getId("title"), 7);
}

TEST(FieldNameTableTest, StoredPatternsAndCollectedText) {
  FieldNameTable t;
  const int32_t author = t.add("Author");
  const int32_t subject = t.add("Subject");
  StringList patterns;
  patterns.add("auth*");
  t.setStoredPatterns(patterns);
  const int32_t authors = t.add("AUTHORS");
  EXPECT_TRUE(t.isStored(author));
  EXPECT_TRUE(t.isStored(authors));
  EXPECT_FALSE(t.isStored(subject));

  t.collectText(author, "Jane \t  Doe", 11, 10);
  t.collectText(author, "more text", 9, 10);
  t.collectText(author, "ignored", 7, 10);  // already at the limit
  t.collectText(subject, "not stored", 10, 10);
  StringList values;
  t.getStoredValues(values, 10);
  ASSERT_EQ(values.count(), 2);
  EXPECT_STREQ(values.at(0), "Author");
  EXPECT_STREQ(values.at(1), "Jane Doe m");
  t.clearTexts();
  StringList none;
  t.getStoredValues(none, 10);
  EXPECT_EQ(none.count(), 0);
}

}  // namespace

namespace {

TEST(FieldNameTableTest, StoredTextFollowsTheOptionByDefault) {
  const int32_t saved = userOptions().maxStoredFieldSize;
  const int32_t limit = 40;
  userOptions().maxStoredFieldSize = limit;
  FieldNameTable t;
  StringList patterns;
  patterns.add("title");
  t.setStoredPatterns(patterns);
  const int32_t id = t.add("Title");
  const std::string text(300, 'x');
  t.collectText(static_cast<uint32_t>(id), text.c_str(), static_cast<int32_t>(text.size()));
  StringList values;
  t.getStoredValues(values);
  ASSERT_EQ(values.count(), 2);
  EXPECT_EQ(static_cast<int32_t>(strlen(values.at(1))), limit);
  // Options never loaded (0): the option's own default, 128.
  userOptions().maxStoredFieldSize = 0;
  StringList fallback;
  t.getStoredValues(fallback);
  EXPECT_EQ(strlen(fallback.at(1)), 128u);
  userOptions().maxStoredFieldSize = saved;
}

}  // namespace
