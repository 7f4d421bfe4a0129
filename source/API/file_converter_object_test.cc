/*
 * Drives the file converter through its automation interface and checks hit-list parsing, hit
 * marks, the size limit, file output and the error list. The fixture writes one short note;
 * converter() prepares an object that reads it and puts its output in a string, and convert() also
 * runs that object. Tests that need other settings change them on the prepared object before they
 * call Execute, then read the results.
 */
#include "API/file_converter_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dispatch_client.h"
#include "tests/support/engine_index.h"

namespace {

using lxtest::DispatchClient;

// Numbers come out in text order. A piece that starts with a letter counts as 0 instead of being
// dropped, so "x 8" gives 0 and 8, and a number too large for int32_t stops at INT32_MAX.
TEST(HitList, EveryBreakSeparatesAndEachPieceGivesItsLeadingNumber) {
  struct Case {
    const char* text;
    std::vector<int32_t> hits;
  };
  const Case cases[] = {
      {"1 2 3", {1, 2, 3}}, {"[1,2](3)", {1, 2, 3}}, {"4;5", {4, 5}}, {"  7  ", {7}},
      {"12x 9", {12, 9}},   {"x 8", {0, 8}},         {"", {}},        {"99999999999", {INT32_MAX}},
  };
  for (const Case& c : cases) EXPECT_EQ(lx::parseHitList(c.text), c.hits) << c.text;
}

class FileConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no converter runs without a
    // started engine.
    ASSERT_EQ(engine.start(), 0);
    input = docs.write("note.txt", "harbour lights shine over the quiet harbour tonight");
  }
  DispatchClient converter(const std::string& hits) {
    DispatchClient c(lx::newFileConverterObject());
    c.put("InputFile", input);
    c.put("OutputFormat", lx::variantOfI2(202));
    c.put("BeforeHit", std::string("<<"));
    c.put("AfterHit", std::string(">>"));
    c.put("Hits", hits);
    c.put("OutputToString", lx::variantOfBool(true));
    return c;
  }
  std::string convert(const std::string& hits) {
    DispatchClient c = converter(hits);
    c.call("Execute");
    return c.text("OutputString");
  }

  lxtest::EngineIndex engine;
  lxtest::TempDir docs;
  std::string input;
};

TEST_F(FileConverterTest, DefaultsAndTheHitsMarked) {
  DispatchClient fresh(lx::newFileConverterObject());
  EXPECT_EQ(fresh.number("OutputFormat"), 226);
  EXPECT_EQ(fresh.number("OutputToString"), 0);
  EXPECT_EQ(fresh.text("OutputString"), "");

  // Hits are word positions counted from 1: harbour is 1 and 7, lights is 2. Tonight is 8 and must
  // stay unmarked.
  const std::string plain = convert("1 2 7");
  EXPECT_NE(plain.find("<<harbour>> <<lights>> shine"), std::string::npos) << plain;
  EXPECT_NE(plain.find("<<harbour>> tonight"), std::string::npos) << plain;
  EXPECT_EQ(convert("[1,2](7)"), plain);
}

TEST_F(FileConverterTest, OutputStringMaxSizeKeepsExactlyThatManyBytes) {
  const std::string whole = convert("1");
  // With 10 bytes or fewer in the whole output, the comparison below would pass without any cut.
  ASSERT_GT(whole.size(), 10u);
  DispatchClient c = converter("1");
  c.put("OutputStringMaxSize", lx::variantOfI4(10));
  c.call("Execute");
  EXPECT_EQ(c.text("OutputString"), whole.substr(0, 10));
  // Each run starts a new text.
  c.call("Execute");
  EXPECT_EQ(c.text("OutputString"), whole.substr(0, 10));
}

TEST_F(FileConverterTest, WritesAFileWhenNotToAString) {
  const std::string whole = convert("2");
  DispatchClient c = converter("2");
  // converter() asked for string output; this put overrides it, and OutputString must then stay
  // empty.
  c.put("OutputToString", lx::variantOfBool(false));
  const std::string out = docs.file("out.txt");
  c.put("OutputFile", out);
  c.call("Execute");
  EXPECT_EQ(lxtest::readFile(out), whole);
  EXPECT_EQ(c.text("OutputString"), "");
}

TEST_F(FileConverterTest, EachRunStartsWithAnEmptyErrorList) {
  DispatchClient c = converter("1");
  c.put("InputFile", docs.file("missing.txt"));
  c.call("Execute");
  DispatchClient first = c.object("Errors");
  const int32_t perRun = first.number("Count");
  ASSERT_GT(perRun, 0);
  const std::string message = first.text("Message", {lx::variantOfI4(-1)});
  // With the first run this makes 26; a list that carried messages over would no longer show the
  // count of a single run.
  for (int i = 0; i < 25; ++i) c.call("Execute");
  DispatchClient later = c.object("Errors");
  EXPECT_EQ(later.number("Count"), perRun);
  EXPECT_EQ(later.text("Message", {lx::variantOfI4(-1)}), message);
  EXPECT_EQ(first.number("Count"), perRun);  // a snapshot

  c.put("InputFile", input);
  c.call("Execute");
  EXPECT_EQ(c.object("Errors").number("Count"), 0);
  EXPECT_NE(c.text("OutputString"), "");
}

}  // namespace
