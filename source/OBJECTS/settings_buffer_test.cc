#include "OBJECTS/settings_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "OBJECTS/dstring.h"
#include "support/temp_dir.h"

namespace {

std::string value(const DSettingsBuffer& settings, const char* name) {
  DString out;
  if (settings.get(name, out) == 0) return "<absent>";
  return out.text();
}

TEST(DSettingsBuffer, SetReplacesByNameWithoutCase) {
  DSettingsBuffer settings;
  settings.set("A", "1");
  settings.set("b", "2");
  settings.set("a", "3");
  ASSERT_EQ(settings.count(), 2);
  EXPECT_STREQ(settings.nameAt(0), "b");
  EXPECT_STREQ(settings.nameAt(1), "a");  // the newest spelling, at the end
  EXPECT_EQ(value(settings, "A"), "3");

  DString out("kept");
  EXPECT_EQ(settings.get("missing", out), 0);
  EXPECT_STREQ(out.text(), "kept");
  settings.clear();
  EXPECT_EQ(settings.count(), 0);
  EXPECT_EQ(value(settings, "b"), "<absent>");
}

TEST(DSettingsBuffer, RoundTripWithMultiLineValues) {
  lxtest::TempDir dir;
  const std::string file = dir.file("settings.tmp");
  DSettingsBuffer settings;
  settings.set("Field1", "Field1 data\nSecond Line\nThird line");
  settings.set("Field2", "Field2 data");
  settings.set("Field4", "Field3 data\nSecond Line");
  settings.set("Pipe", "|starts with a bar");
  settings.set("Eq", "a = b");
  ASSERT_EQ(settings.write(file.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(file),
            "Field1 = |\nField1 data\nSecond Line\nThird line\n|||\n"
            "Field2 = Field2 data\n"
            "Field4 = |\nField3 data\nSecond Line\n|||\n"
            "Pipe = |\n|starts with a bar\n|||\n"
            "Eq = a = b\n");

  for (int round = 0; round < 3; ++round) {
    DSettingsBuffer back;
    ASSERT_EQ(back.read(file.c_str()), 0);
    ASSERT_EQ(back.count(), 5);
    EXPECT_EQ(value(back, "Field1"), "Field1 data\nSecond Line\nThird line");
    EXPECT_EQ(value(back, "field2"), "Field2 data");
    EXPECT_EQ(value(back, "Field4"), "Field3 data\nSecond Line");
    EXPECT_EQ(value(back, "Pipe"), "|starts with a bar");
    EXPECT_EQ(value(back, "Eq"), "a = b");
    ASSERT_EQ(back.write(file.c_str()), 0);
  }
}

TEST(DSettingsBuffer, ReadsLooseText) {
  lxtest::TempDir dir;
  struct Case {
    const char* text;
    const char* pairs;  // name=value; ... as read back
  };
  const Case cases[] = {
      // text before a pair becomes part of its name (the search crosses lines)
      {"junk\nname = v\n", "junk\nname=v;"},
      // blanks and tabs around names and values go; CR LF line ends too
      {"  a\t=\t 1 \r\nb=2", "a=1;b=2;"},
      // an unclosed multi-line value runs to the end of the file
      {"m = |\nline one\nline two\n", "m=line one\nline two;"},
      // text after the last pair that holds no "=" is ignored
      {"x = |\n1\n|||\ntrailing words\n", "x=1;"},
      // a later pair of the same name wins
      {"k = 1\nK = 2\n", "K=2;"},
      {"no pairs at all\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.write("loose.txt", c.text);
    DSettingsBuffer settings;
    settings.set("old", "gone");
    ASSERT_EQ(settings.read(file.c_str()), 0);
    std::string got;
    for (int32_t i = 0; i < settings.count(); ++i)
      got += std::string(settings.nameAt(i)) + "=" + settings.valueAt(i) + ";";
    EXPECT_EQ(got, c.pairs);
  }
}

TEST(DSettingsBuffer, FilesThatCannotBeOpened) {
  lxtest::TempDir dir;
  DSettingsBuffer settings;
  settings.set("a", "1");
  EXPECT_EQ(settings.read(dir.file("absent.txt").c_str()), -1);
  EXPECT_EQ(settings.count(), 0);
  settings.set("a", "1");
  EXPECT_EQ(settings.write(dir.file("no/such/folder/x.txt").c_str()), -1);
  EXPECT_EQ(settings.count(), 1);
}

}  // namespace
