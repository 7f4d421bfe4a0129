/*
 * Checks the stored form of the index header and of the options text against literal offsets and
 * strings. The tests write a header with IndexInfo, look at the raw bytes of the file, then read
 * it into a second object. This way a mistake made alike in reading and writing still shows in the
 * bytes. Each test works in its own temporary directory.
 */
#include "IO/index_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OBJECTS/le_coding.h"
#include "tests/support/temp_dir.h"

namespace {

// The pointer is good only while the string lives unchanged.
const uint8_t* at(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}

TEST(IndexInfoTest, WritesEveryFieldAtItsOffset) {
  lxtest::TempDir dir;
  const std::string path = dir.file("INDEX_I.IX");
  IndexInfo h;
  h.initNew("My Index", "someone");
  // Four different bytes, so a wrong byte order would change the value.
  h.DocCount = 0x01020304;
  h.DirCount = 11;
  h.ObsoleteCount = 12;
  h.Fragmentation = 13;
  h.reserved1[0] = 0xAB;
  h.WordCount = 14;
  strcpy(h.DocRoot, "/root");
  h.Created = 15;
  h.Modified = 16;
  h.Compressed = 17;
  h.Archive = 1;
  h.AccentInsensitive = 1;
  h.CaseInsensitive = 0;
  h.RelativePaths = 1;
  h.FlagsValid = 1;
  h.Updates = 18;
  h.KeyFileVersion = 19;
  // The last byte of the block: 701 + 160 = 861, just before SignatureOverridden.
  h.reserved4[160] = 0xCD;
  h.fields.add("Subject");
  ASSERT_EQ(h.write(path.c_str()), 0);

  const std::string b = lxtest::readFile(path);
  // The table text has 12 bytes, which makes 875 in all.
  ASSERT_EQ(b.size(), 863u + std::string("1\nSubject 1\n").size());
  EXPECT_EQ(lx::getI16(at(b, 0)), 525);
  EXPECT_EQ(lx::getU32(at(b, 2)), 411u);
  EXPECT_EQ(lx::getU32(at(b, 6)), 0x01020304u);
  EXPECT_EQ(lx::getU32(at(b, 10)), 11u);
  EXPECT_EQ(lx::getU32(at(b, 14)), 12u);
  EXPECT_EQ(lx::getU32(at(b, 18)), 13u);
  EXPECT_EQ(*at(b, 22), 0xAB);
  EXPECT_EQ(lx::getU32(at(b, 46)), 14u);
  EXPECT_STREQ(reinterpret_cast<const char*>(at(b, 50)), "/root");
  EXPECT_STREQ(reinterpret_cast<const char*>(at(b, 562)), "My Index");
  EXPECT_EQ(lx::getU32(at(b, 602)), 15u);
  EXPECT_EQ(lx::getU32(at(b, 606)), 16u);
  EXPECT_EQ(lx::getU32(at(b, 610)), 17u);
  EXPECT_STREQ(reinterpret_cast<const char*>(at(b, 615)), "someone");
  EXPECT_STREQ(reinterpret_cast<const char*>(at(b, 646)), "Lexhound_5");
  EXPECT_EQ(*at(b, 678), 1);
  EXPECT_EQ(*at(b, 679), 1);
  EXPECT_EQ(*at(b, 680), 0);
  EXPECT_EQ(*at(b, 681), 1);
  EXPECT_EQ(*at(b, 682), 1);
  EXPECT_EQ(*at(b, 683), 1);  // a new index keeps its name keys exact
  EXPECT_EQ(*at(b, 684), 0);
  EXPECT_EQ(lx::getU32(at(b, 693)), 18u);
  EXPECT_EQ(lx::getU32(at(b, 697)), 19u);
  EXPECT_EQ(*at(b, 861), 0xCD);
  EXPECT_EQ(*at(b, 862), 0);
  EXPECT_EQ(b.substr(863), "1\nSubject 1\n");

  IndexInfo r;
  ASSERT_EQ(r.read(path.c_str()), 0);
  EXPECT_TRUE(r.isValid());
  EXPECT_EQ(r.Version, 525);
  EXPECT_EQ(r.DocCount, 0x01020304u);
  EXPECT_EQ(r.KeyFileVersion, 19u);
  EXPECT_EQ(r.ExactNames, 1);
  EXPECT_EQ(r.reserved1[0], 0xAB);  // reserved bytes are kept as read
  EXPECT_STREQ(r.DocRoot, "");      // never taken from this file
  EXPECT_STREQ(r.Name, "My Index");
  // Added as "Subject": names are found without regard to case.
  EXPECT_EQ(r.fields.getId("subject"), 1);
}

TEST(IndexInfoTest, WriterLeavesBytesBehindItsEnd) {
  lxtest::TempDir dir;
  // Longer than the new content, so that old bytes remain behind it.
  const std::string path = dir.write("INDEX_I.IX", std::string(1000, 'x'));
  IndexInfo h;
  h.initNew("n", "u");
  ASSERT_EQ(h.write(path.c_str()), 0);
  const std::string b = lxtest::readFile(path);
  EXPECT_EQ(b.size(), 1000u);
  EXPECT_EQ(b.substr(863, 2), "0\n");
  // The header takes 863 bytes and the empty table 2, which leaves 1000 - 865 = 135 old ones.
  EXPECT_EQ(b.substr(865), std::string(135, 'x'));
  IndexInfo r;
  EXPECT_EQ(r.read(path.c_str()), 0);
  // A count of 0 ends the table, so the old bytes are not taken for names.
  EXPECT_EQ(r.fields.count(), 0);
}

TEST(IndexInfoTest, OldHeadersAndBadSignatures) {
  lxtest::TempDir dir;
  const std::string path = dir.file("INDEX_I.IX");
  IndexInfo h;
  h.initNew("n", "u");
  // These three are set against the defaults that read() puts in, so each replacement can be seen.
  h.CaseInsensitive = 0;
  h.Archive = 1;
  h.RelativePaths = 0;
  ASSERT_EQ(h.write(path.c_str()), 0);  // FlagsValid 0: the flags predate it
  IndexInfo r;
  ASSERT_EQ(r.read(path.c_str()), 0);
  EXPECT_EQ(r.AccentInsensitive, 1);
  EXPECT_EQ(r.CaseInsensitive, 1);
  EXPECT_EQ(r.Archive, 0);
  EXPECT_EQ(r.RelativePaths, 1);
  EXPECT_EQ(r.FlagsValid, 1);

  // One off the accepted value. The file is sound otherwise, so only the signature can cause the
  // -1.
  h.Signature = 412;
  ASSERT_EQ(h.write(path.c_str()), 0);
  EXPECT_EQ(r.read(path.c_str()), -1);
  EXPECT_EQ(r.read(dir.file("missing").c_str()), -1);
}

TEST(IndexInfoTest, OptionsFile) {
  lxtest::TempDir dir;
  const std::string path = dir.file("INDEX_O.IX");
  IndexInfo h;
  h.initNew("Docs", "u");
  h.RelativePaths = 1;
  h.CaseInsensitive = 1;
  h.AccentInsensitive = 0;
  ASSERT_EQ(h.writeOptions(path.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(path),
            "Lexhound Index Options\r\nName = Docs\r\nRelativePaths = Yes\r\n"
            "CaseSensitive = No\r\nAccentSensitive = Yes\r\n");
  IndexInfo r;
  // Both start opposite to what the file says, so a key that was not applied would show.
  r.CaseInsensitive = 0;
  r.AccentInsensitive = 1;
  ASSERT_EQ(r.readOptions(path.c_str()), 0);
  EXPECT_STREQ(r.Name, "Docs");
  EXPECT_EQ(r.CaseInsensitive, 1);
  EXPECT_EQ(r.AccentInsensitive, 0);
  EXPECT_EQ(r.RelativePaths, 1);

  // Bare line feeds and a lower-case "yes" are accepted as well.
  dir.write("O2", "Lexhound Index Options\nDocRoot = /srv/docs\nCaseSensitive = yes\n");
  IndexInfo s;
  s.CaseInsensitive = 1;
  s.RelativePaths = 0;
  ASSERT_EQ(s.readOptions(dir.file("O2").c_str()), 0);
  EXPECT_STREQ(s.DocRoot, "/srv/docs");
  EXPECT_EQ(s.CaseInsensitive, 0);
  EXPECT_EQ(s.RelativePaths, 0);  // a missing key leaves the field

  // The title must match in case too; otherwise the file is refused before a key is applied.
  dir.write("O3", "lexhound index options\nName = Other\n");
  EXPECT_EQ(s.readOptions(dir.file("O3").c_str()), -1);
  // Still empty, because the text before this one had no Name key.
  EXPECT_STREQ(s.Name, "");
}

}  // namespace
