/*
 * Runs the field name table through adding, lookup, storage and text collection, with tables built
 * in memory and small files in a temporary directory. Ids are checked against the order of the add
 * calls, while written files are checked against key order, so the two orders must stay
 * independent. Damaged input is fed both to the table alone and through a whole index header,
 * which has to pass the failure on.
 */
#include "INDEX/field_name_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IO/index_info.h"
#include "IO/io_file.h"
#include "tests/support/captured_messages.h"
#include "tests/support/temp_dir.h"

namespace {

// The keys sort as author, beta, subject, zeta, yet Beta keeps id 4 because it was added last;
// sorting must not renumber.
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
  // Key order puts author first although it was added last. The last blank splits each line, so
  // "Meta Description 2" gives a name with a blank and id 2.
  EXPECT_EQ(lxtest::readFile(path), "3\nauthor 3\nMeta Description 2\nSubject 1\n");
  FieldNameTable r;
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  ASSERT_EQ(r.read(f), 0);
  EXPECT_EQ(r.count(), 3);
  EXPECT_EQ(r.getId("meta description"), 2);
  EXPECT_STREQ(r.getName(2), "Meta Description");
  EXPECT_EQ(r.getId("AUTHOR"), 3);
  // Three entries were read with ids 1 to 3, so numbering goes on at 4.
  EXPECT_EQ(r.add("Keywords"), 4);
  EXPECT_EQ(r.getId("keywords"), 4);
}

TEST(FieldNameTableTest, LinesWithoutBlankAreSkipped) {
  lxtest::TempDir dir;
  // Ids are bounded by the count in the first line, here 2, and not by the number of usable lines,
  // so Title keeps id 2 and id 1 stays a gap.
  const std::string path = dir.write("fields", "2\nbroken\nTitle 2\n");
  FieldNameTable r;
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(r.read(f), 0);
  EXPECT_EQ(r.count(), 1);
  EXPECT_EQ(r.getId("title"), 2);
}

TEST(FieldNameTableTest, AnIdOrCountBeyondWhatTheFileHoldsIsDamage) {
  // An id read from the file once sized the id index: "My Field 4000000000"
  // asked for 32 GB when the index opened.
  const char* const damaged[] = {
      "1\nMy Field 4000000000\n",
      "2\nSubject 1\nMy Field 3\n",
      "2\nSubject 0\nAuthor 2\n",
      "2000000000\nSubject 1\n",
  };
  // The rows hold an id above a count of 1, an id of 3 with a count of 2, an id of 0, and a count
  // that the few bytes left cannot hold. The second has a good line before the bad one, and the
  // table must still end up empty.
  for (const char* text : damaged) {
    lxtest::TempDir dir;
    const std::string path = dir.write("fields", text);
    lxtest::CapturedMessages messages;
    FieldNameTable r;
    IOFile f;
    ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
    EXPECT_EQ(r.read(f), -1) << text;
    EXPECT_EQ(r.count(), 0) << text;
    EXPECT_TRUE(messages.contains("Field table damaged")) << text;
    EXPECT_STREQ(r.getName(1), "Unknown_field");
  }
}

TEST(FieldNameTableTest, AHeaderWithADamagedFieldTableIsRefused) {
  lxtest::TempDir dir;
  const std::string path = dir.file("INDEX_I.IX");
  IndexInfo h;
  h.initNew("Fields", "tester");
  h.fields.add("Subject");
  ASSERT_EQ(h.write(path.c_str()), 0);
  // The unchanged file is read first, so the later refusal can be put down to the altered id.
  IndexInfo sound;
  EXPECT_EQ(sound.read(path.c_str()), 0);
  EXPECT_EQ(sound.fields.getId("subject"), 1);
  std::string bytes = lxtest::readFile(path);
  const size_t id = bytes.rfind(" 1\n");
  ASSERT_NE(id, std::string::npos);
  dir.write("INDEX_I.IX", bytes.substr(0, id) + " 4000000000\n");
  lxtest::CapturedMessages messages;
  IndexInfo damaged;
  EXPECT_EQ(damaged.read(path.c_str()), -1);
}

TEST(FieldNameTableTest, StoredPatternsAndCollectedText) {
  FieldNameTable t;
  const int32_t author = t.add("Author");
  const int32_t subject = t.add("Subject");
  StringList patterns;
  patterns.add("auth*");
  // The patterns are set between the adds: Author is marked by this call, AUTHORS when it is added
  // afterwards.
  t.setStoredPatterns(patterns);
  const int32_t authors = t.add("AUTHORS");
  EXPECT_TRUE(t.isStored(author));
  EXPECT_TRUE(t.isStored(authors));
  EXPECT_FALSE(t.isStored(subject));

  // The raw text has 11 characters, over the limit of 10, but folded to "Jane Doe" it counts 8.
  // That leaves room for a separating blank and the "m" of the next text.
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
  const int32_t limit = 40;
  FieldNameTable t;
  t.setStoredFieldSize(limit);  // the job's option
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
  t.setStoredFieldSize(0);
  // Nothing is collected again, yet 128 characters come out, so the earlier limit of 40 must not
  // have shortened the collected text itself; the cut belongs to getStoredValues.
  StringList fallback;
  t.getStoredValues(fallback);
  EXPECT_EQ(strlen(fallback.at(1)), 128u);
}

}  // namespace
