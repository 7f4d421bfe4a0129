/*
 * Checks that the two public records keep their packed layout and that constructing, clearing and
 * copying reach the whole record. Records are built with placement new inside buffers filled with
 * a nonzero pattern, so a test can change the record through its pointer and inspect the same
 * bytes through the buffer.
 */
#include "API/file_info.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>

#include "API/file_date.h"

TEST(FileDate, SevenPackedBytesInYearMonthDayHourMinuteSecondOrder) {
  EXPECT_EQ(sizeof(FileDate), 7u);
  EXPECT_EQ(offsetof(FileDate, year), 0u);
  EXPECT_EQ(offsetof(FileDate, month), 2u);
  EXPECT_EQ(offsetof(FileDate, day), 3u);
  EXPECT_EQ(offsetof(FileDate, hour), 4u);
  EXPECT_EQ(offsetof(FileDate, minute), 5u);
  EXPECT_EQ(offsetof(FileDate, second), 6u);
}

TEST(FileDate, BuildsZeroedClearsAndCopies) {
  alignas(8) unsigned char raw[sizeof(FileDate)];
  // Without this fill, memory that happened to be zero would hide a constructor that clears
  // nothing.
  std::memset(raw, 0xAB, sizeof raw);
  FileDate* d = new (raw) FileDate;
  for (unsigned char b : raw) EXPECT_EQ(b, 0);

  FileDate src;
  src.year = 2024;
  src.month = 2;
  src.day = 29;
  src.hour = 23;
  src.minute = 59;
  src.second = 58;
  d->copy(src);
  EXPECT_EQ(std::memcmp(d, &src, sizeof src), 0);
  unsigned char bytes[7];
  std::memcpy(bytes, d, 7);
  // 2024 is 0x07E8, so the low byte is 0xE8 and the next one 0x07.
  EXPECT_EQ(bytes[0], 2024 & 0xFF);  // little-endian year
  EXPECT_EQ(bytes[1], 2024 >> 8);
  EXPECT_EQ(bytes[6], 58);

  d->clear();
  for (unsigned char b : raw) EXPECT_EQ(b, 0);
  d->copy(*d);  // copying onto itself leaves it alone
  for (unsigned char b : raw) EXPECT_EQ(b, 0);
}

TEST(FileInfo, LayoutOfThePublicRecord) {
  struct Case {
    size_t offset;
    size_t expected;
    const char* field;
  };
  // Packing leaves no gaps: modified at 1028 takes 7 bytes, so created starts at the odd offset
  // 1035.
  const Case cases[] = {
      {offsetof(FileInfo, name), 0, "name"},
      {offsetof(FileInfo, displayName), 512, "displayName"},
      {offsetof(FileInfo, size), 1024, "size"},
      {offsetof(FileInfo, modified), 1028, "modified"},
      {offsetof(FileInfo, created), 1035, "created"},
      {offsetof(FileInfo, typeName), 1042, "typeName"},
      {offsetof(FileInfo, title), 1082, "title"},
      {offsetof(FileInfo, typeId), 1594, "typeId"},
      {offsetof(FileInfo, itemFlags), 1596, "itemFlags"},
      {offsetof(FileInfo, reserved), 1600, "reserved"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.field;
  EXPECT_EQ(sizeof(FileInfo), 1622u);
}

TEST(FileInfo, BuildsZeroedClearsAndCopiesWhole) {
  auto* raw = new unsigned char[sizeof(FileInfo)];
  std::memset(raw, 0x5A, sizeof(FileInfo));
  FileInfo* info = new (raw) FileInfo;
  for (size_t i = 0; i < sizeof(FileInfo); ++i) ASSERT_EQ(raw[i], 0) << i;

  FileInfo src;
  std::strcpy(src.name, "/docs/a.txt");
  std::strcpy(src.displayName, "a.txt");
  src.size = 123456;
  src.modified.year = 2001;
  src.created.second = 7;
  std::strcpy(src.title, "A title");
  src.typeId = 0x1234;
  std::strcpy(src.typeName, "Ansi");
  src.itemFlags = FileInfo::kItemEncrypted | FileInfo::kItemEmpty;
  // This is the record's last byte, offset 1621, so the comparison below fails if the copy stops
  // short of the end.
  src.reserved[21] = 9;
  info->copy(src);
  EXPECT_EQ(std::memcmp(info, &src, sizeof src), 0);
  EXPECT_STREQ(info->title, "A title");
  // Unary plus turns the packed field into a plain value, so the macro binds no reference to a
  // member of a packed record.
  EXPECT_EQ(+info->itemFlags, 3u);

  info->clear();
  for (size_t i = 0; i < sizeof(FileInfo); ++i) ASSERT_EQ(raw[i], 0) << i;
  // FileInfo has a trivial destructor, so freeing the byte array it was built in is enough.
  delete[] raw;
}
