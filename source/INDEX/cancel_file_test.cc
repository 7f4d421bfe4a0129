/*
 * Checks the cancel list by putting a CNCL.TMP in a temporary folder and comparing what the reader
 * returns with the expected entries. Entry takes the place of CancelEntry because it can be
 * compared, and readAll() drains a reader into a list of them. The cases cover round trips, line
 * breaks in keys, the point where reading ends and a file that is not there.
 */
#include "INDEX/cancel_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

struct Entry {
  int32_t id;
  int32_t subDocCount;
  std::string key;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> readAll(const std::string& path) {
  std::vector<Entry> out;
  CancelFileReader in;
  // A file that cannot be opened also gives an empty list, so the missing-file test calls open()
  // itself.
  if (in.open(path.c_str()) != 0) return out;
  CancelEntry e;
  while (in.next(e)) out.push_back({e.id, e.subDocCount, e.key});
  return out;
}

TEST(CancelFile, EntriesWrittenAreReadBack) {
  lxtest::TempDir dir;
  const std::string path = dir.file("CNCL.TMP");
  // An empty key, the largest 32-bit id and a key whose inner and trailing blanks must survive.
  const std::vector<Entry> written = {
      {7, 0, "0001/a.txt"}, {12, 3, "0002/box.zip"}, {1, 0, ""}, {2147483647, 2, "k  with  blanks "}};
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  for (const Entry& e : written) appendCancelEntry(out, e.id, e.subDocCount, e.key.c_str());
  fclose(out);
  EXPECT_EQ(readAll(path), written);
}

TEST(CancelFile, ALineBreakInAKeyCannotAddAnEntry) {
  lxtest::TempDir dir;
  const std::string path = dir.file("CNCL.TMP");
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // Unchanged, the text after the line feed would read as an entry of its own with id 3.
  appendCancelEntry(out, 2, 0, "key\n3 0 forged\rx");
  fclose(out);
  EXPECT_EQ(lxtest::readFile(path), "2 0 key?3 0 forged?x\n");
  EXPECT_EQ(readAll(path), (std::vector<Entry>{{2, 0, "key?3 0 forged?x"}}));
}

TEST(CancelFile, ReadingEndsAtTheFirstLineThatIsNoEntry) {
  struct Case {
    const char* text;
    std::vector<Entry> expected;
  } cases[] = {
      {"", {}},
      {"5 1 a\n\n   \n6 0 b\r\n", {{5, 1, "a"}, {6, 0, "b"}}},  // blank lines pass, CR LF ends a key
      {"5 1 a\nx 0 b\n6 0 c\n", {{5, 1, "a"}}},
      {"5 1 a\n6\n7 0 c\n", {{5, 1, "a"}}},             // one number only
      {"5 1 a\n4294967296 0 b\n", {{5, 1, "a"}}},       // beyond 32 bits
      {"5 -2 a\n-3 1\n", {{5, -2, "a"}, {-3, 1, ""}}},  // signed, the key may be missing
      {"8 0 no line end", {{8, 0, "no line end"}}},
  };
  for (const Case& c : cases) {
    lxtest::TempDir dir;
    EXPECT_EQ(readAll(dir.write("CNCL.TMP", c.text)), c.expected) << c.text;
  }
}

TEST(CancelFile, AMissingFileCannotBeOpened) {
  lxtest::TempDir dir;
  CancelFileReader in;
  EXPECT_EQ(in.open(dir.file("CNCL.TMP").c_str()), -1);
  CancelEntry e;
  EXPECT_FALSE(in.next(e));
}

}  // namespace
