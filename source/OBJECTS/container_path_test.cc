/*
 * Fixes the text form of container paths by building paths, reading their parts back and comparing
 * exact strings. Since such texts are stored, a changed expected string here means that stored
 * names would read differently. Paths come about through appendItem, parsing, copying and
 * replaceContainerFile, and the checks then go through getPart and the name getters, which rely on
 * the offsets that parse recorded.
 */
#include "OBJECTS/container_path.h"

#include <gtest/gtest.h>

#include <string>

// The index 31 is written as "1f" and read back as 1 * 16 + 15. The bad start value 99 shows that
// getPart sets the index itself.
TEST(ContainerPathTest, AppendItemWritesLowerHexAndParsesBack) {
  ContainerPath p("/mail/box.zip");
  p.appendItem(31, "report.doc");
  EXPECT_STREQ(p.text(), "/mail/box.zip>1f|report.doc");
  ASSERT_EQ(p.getPartCount(), 1);
  uint32_t index = 99;
  XString name;
  EXPECT_EQ(p.getPart(0, index, name), 0);
  EXPECT_EQ(index, 31u);
  EXPECT_STREQ(name.text(), "report.doc");
  EXPECT_EQ(p.getPart(1, index, name), -1);
}

// The '/' inside "docs/report.doc" has no meaning to the parser: a name ends only where the next
// part starts.
TEST(ContainerPathTest, NestedPartsNamesAndDisplayForm) {
  ContainerPath p("/mail/box.zip>1F|docs/report.doc>3|page.htm");
  ASSERT_EQ(p.getPartCount(), 2);
  uint32_t index;
  XString name;
  p.getPart(0, index, name);
  EXPECT_EQ(index, 31u);  // upper-case digits read too
  EXPECT_STREQ(name.text(), "docs/report.doc");
  p.getItemName(name);
  EXPECT_STREQ(name.text(), "page.htm");
  p.getContainerFile(name);
  EXPECT_STREQ(name.text(), "/mail/box.zip");
  XString display;
  p.getDisplayName(display);
  EXPECT_STREQ(display.text(), "/mail/box.zip -> docs/report.doc -> page.htm");
}

// A '>' directly before '|' still starts a part. The digit loop then runs zero times, so the index
// stays at the 0 that getPart sets first.
TEST(ContainerPathTest, PartsWithoutIndex) {
  ContainerPath p("/a.zip>|x.txt>7|y");
  ASSERT_EQ(p.getPartCount(), 2);
  uint32_t index = 5;
  XString name;
  EXPECT_EQ(p.getPart(0, index, name), 0);
  EXPECT_EQ(index, 0u);
  EXPECT_STREQ(name.text(), "x.txt");
  EXPECT_EQ(p.getPart(1, index, name), 0);
  EXPECT_EQ(index, 7u);
  EXPECT_STREQ(name.text(), "y");
}

// A '>' that is not followed by hex digits and '|' belongs to a name, in the
// outer file's or an item's; the path still names the same item.
TEST(ContainerPathTest, GreaterThanInsideNamesStaysInTheName) {
  // Each row puts a '>' where it could be mistaken for a part. With "a>" the text becomes
  // "/d/p.zip>2|a>>9|inner>1.txt": the '>' behind the a is followed by another '>', not by digits
  // or a bar, so it stays in the name.
  struct Case {
    const char* outer;
    uint32_t index;
    const char* item;
  } cases[] = {{"/d/a>b.zip", 3, "x>y.txt"},
               {"/d/box.zip", 0x1f, "re> what>.txt"},
               {"/d/p.zip", 2, "a>"},
               {"/d/p.zip", 4, ">z"},
               {"/d/q>r>.zip", 0, "plain"}};
  for (const Case& c : cases) {
    ContainerPath p(c.outer);
    p.appendItem(c.index, c.item);
    // In "inner>1.txt" a hex digit does follow the '>', but the scan then stops at '.', not at
    // '|'.
    p.appendItem(9, "inner>1.txt");
    // Parsing the bare text again shows that it alone carries both parts.
    const ContainerPath parsed(p.text());
    ASSERT_EQ(parsed.getPartCount(), 2) << p.text();
    uint32_t index = 99;
    XString name, outer;
    ASSERT_EQ(parsed.getPart(0, index, name), 0);
    EXPECT_EQ(index, c.index) << p.text();
    EXPECT_STREQ(name.text(), c.item) << p.text();
    ASSERT_EQ(parsed.getPart(1, index, name), 0);
    EXPECT_EQ(index, 9u);
    EXPECT_STREQ(name.text(), "inner>1.txt");
    parsed.getContainerFile(outer);
    EXPECT_STREQ(outer.text(), c.outer);
    XString display;
    ContainerPath(p).getDisplayName(display);
    EXPECT_EQ(std::string(display.text()), std::string(c.outer) + " -> " + c.item + " -> inner>1.txt");
  }
}

TEST(ContainerPathTest, PlainFileHasNoParts) {
  ContainerPath p("/docs/plain.txt");
  EXPECT_EQ(p.getPartCount(), 0);
  // The old content "x" must go: getItemName clears its output even when there is no part to read.
  XString name("x");
  p.getItemName(name);
  EXPECT_TRUE(name.isEmpty());
  p.getContainerFile(name);
  EXPECT_STREQ(name.text(), "/docs/plain.txt");
}

// In "/d/a>b.txt" the b counts as a hex digit, and only the missing bar rules the part out. In
// "/d/a>b/c.zip>3|d" the first '>' fails and the search must go on to the second.
TEST(ContainerPathTest, IsContainerPath) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"/a.zip>0|b.txt", 1}, {"/a.zip -> b.txt", 1}, {"/a/b.txt", 0},   {"/a-b", 0},     {"", 0},
      {"/a.zip>|b.txt", 1},  {"/a.zip>1F|b.txt", 1}, {"/d/a>b.txt", 0}, {"/d/x>y>z", 0}, {"/d/a>b/c.zip>3|d", 1},
      {"/d/a>", 0}};
  for (const auto& c : cases) EXPECT_EQ(isContainerPath(c.text), c.expected) << c.text;
  EXPECT_EQ(isContainerPath(nullptr), 0);
}

TEST(ContainerPathTest, MoreThanTenPartsAreAllKept) {
  ContainerPath p("/outer.zip");
  // Index and name number differ by one, so the last part, number 13, must give index 14 and name
  // "n13".
  for (uint32_t i = 0; i < 14; ++i) p.appendItem(i + 1, ("n" + std::to_string(i)).c_str());
  ASSERT_EQ(p.getPartCount(), 14);
  uint32_t index;
  XString name;
  ASSERT_EQ(p.getPart(13, index, name), 0);
  EXPECT_EQ(index, 14u);
  EXPECT_STREQ(name.text(), "n13");
  ContainerPath copy(p);
  EXPECT_EQ(copy.getPartCount(), 14);
}

// The parts are taken over as text from the first '>' on, so their indexes, 0 included, stay as
// written.
TEST(ContainerPathTest, ReplaceContainerFileKeepsParts) {
  ContainerPath p("/old/a.zip>2|b.zip>0|c.txt");
  p.replaceContainerFile("/new/a.zip");
  EXPECT_STREQ(p.text(), "/new/a.zip>2|b.zip>0|c.txt");
  EXPECT_EQ(p.getPartCount(), 2);
  XString name;
  p.getItemName(name);
  EXPECT_STREQ(name.text(), "c.txt");
}
