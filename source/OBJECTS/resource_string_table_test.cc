/*
 * Checks the text cache on the shared engine table and on small local ones: loading once, numbers
 * without text, a table never set up, a full block and the smallest size. The expected strings are
 * real message texts, so changing those texts means changing these tests.
 */
#include "OBJECTS/resource_string_table.h"

#include <gtest/gtest.h>

#include "OBJECTS/message_texts.h"

namespace {

// Number 4206 needs at least 4207 slots, hence the strict comparison.
TEST(ResourceStringTable, EngineTableHoldsEveryMessageNumber) {
  ResourceStringTable& table = lx::engineStringTable();
  EXPECT_GT(table.slotCount(), 4206);
  EXPECT_STREQ(table.get(1), "$E Unable to access index in directory %s.");
  EXPECT_STREQ(table.get(4097), "View File");
  EXPECT_STREQ(table.get(4205), "Filters: ");
  ASSERT_NE(table.get(4206), nullptr);
  // With position 0, rfind can match only at the very start, so this compares just the beginning
  // of a longer text.
  EXPECT_EQ(std::string(table.get(4206)).rfind("<A NAME=\"hit0\"></A>\n", 0), 0u);
}

TEST(ResourceStringTable, LoadsATextOnceAndServesTheCopy) {
  ResourceStringTable table;
  ASSERT_EQ(table.init(32000, 400), 0);
  EXPECT_EQ(table.loadedCount(), 0);
  const char* first = table.get(251);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "Index");
  EXPECT_NE(first, lx::engineMessageText(251));  // a copy in the table's block
  // The same pointer, not merely an equal text, shows that the second call was served from the
  // slot.
  EXPECT_EQ(table.get(251), first);
  EXPECT_EQ(table.loadedCount(), 1);
}

TEST(ResourceStringTable, NumbersOutsideOrWithoutText) {
  ResourceStringTable table;
  ASSERT_EQ(table.init(32000, 4000), 0);
  EXPECT_EQ(table.get(-1), nullptr);
  EXPECT_EQ(table.get(4000), nullptr);
  EXPECT_STREQ(table.getOrMissing(4000), "[Missing string]");
  EXPECT_STREQ(table.get(12), "Missing string");
  EXPECT_STREQ(table.getOrMissing(12), "Missing string");
  EXPECT_STREQ(table.getOrMissing(193), "$Q Continue?");
  // Only message 193 was copied; the answers for 12, -1 and 4000 do not count.
  EXPECT_EQ(table.loadedCount(), 1);
}

TEST(ResourceStringTable, TableNeverSetUp) {
  ResourceStringTable table;
  EXPECT_STREQ(table.get(1), "---");
  EXPECT_STREQ(table.getOrMissing(1), "---");
}

TEST(ResourceStringTable, FullTextBlockGivesNullAndTriesAgain) {
  ResourceStringTable table;
  ASSERT_EQ(table.init(8, 300), 0);  // room for "Index" and its terminator
  EXPECT_EQ(table.get(1), nullptr);  // 44 chars do not fit
  EXPECT_STREQ(table.getOrMissing(1), "[Missing string]");
  EXPECT_STREQ(table.get(251), "Index");
  EXPECT_EQ(table.get(252), nullptr);  // "File" no longer fits
  // Needs no room in the block, so it works even when the block is full.
  EXPECT_STREQ(table.get(12), "Missing string");

  ASSERT_EQ(table.init(100, 300), 0);  // set up again: everything reloads
  EXPECT_EQ(table.loadedCount(), 0);
  EXPECT_STREQ(table.get(1), "$E Unable to access index in directory %s.");
}

// Both zeros are raised, to one slot and a block of two bytes; number 0 is then valid and 1 is
// already outside.
TEST(ResourceStringTable, AtLeastOneSlot) {
  ResourceStringTable table;
  ASSERT_EQ(table.init(0, 0), 0);
  EXPECT_EQ(table.slotCount(), 1);
  EXPECT_STREQ(table.get(0), "Missing string");
  EXPECT_EQ(table.get(1), nullptr);
}

}  // namespace
