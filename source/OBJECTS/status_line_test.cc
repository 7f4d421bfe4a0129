#include "OBJECTS/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view that keeps every line it is asked to show.
class RecordingLine : public StatusLine {
 public:
  explicit RecordingLine(uint8_t width) : StatusLine(width) {}
  void show() override { shown.push_back(plainText()); }
  std::vector<std::string> shown;
};

TEST(StatusLine, RunsCarryLengthAttributeAndClosingZero) {
  StatusLine line(40);
  line.appendText("ab");
  line.setAttribute(7);
  line.appendText("xyz");
  line.setAttribute(7);  // no change: no new run
  const uint8_t* b = line.bytes();
  // run 1: len 2, attr 0, "ab", 0; run 2 (open): len 3, attr 7, "xyz"
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 2), 2), "ab");
  EXPECT_EQ(b[4], 0);
  EXPECT_EQ(b[5], 3);
  EXPECT_EQ(b[6], 7);
  EXPECT_EQ(line.used(), 10);
  EXPECT_EQ(line.column(), 5);
  EXPECT_EQ(line.plainText(), "abxyz");

  line.setAttribute(1);  // closing an empty run drops it again
  line.setAttribute(2);
  EXPECT_EQ(line.used(), 13);
}

TEST(StatusLine, AppendsAreLimitedPerCallAndByTheArea) {
  StatusLine line(80);
  std::string big(300, 'x');
  EXPECT_EQ(line.appendBytes(big.data(), 300), 255);
  EXPECT_EQ(line.used(), 257);
  int second = line.appendBytes(big.data(), 300);  // a new run takes what fits
  EXPECT_GT(second, 0);
  EXPECT_EQ(line.used(), 511);
  EXPECT_EQ(line.appendText("more"), -1);
  EXPECT_EQ(static_cast<int>(line.plainText().size()), 255 + second);
  EXPECT_EQ(line.bytes()[0], 255);  // the first run's length stays exact
}

TEST(StatusLine, WriteLinePadsToWidthAndPrintfShowsOnLineFeed) {
  RecordingLine line(10);
  line.writeLine("abc");
  ASSERT_EQ(line.shown.size(), 1u);
  EXPECT_EQ(line.shown[0], "abc       ");

  line.reset();
  line.printf("%d files", 3);
  EXPECT_EQ(line.shown.size(), 1u);  // still composed
  line.printf(" done\nlost");
  ASSERT_EQ(line.shown.size(), 2u);
  EXPECT_EQ(line.shown[1], "3 files done");  // longer than the width: no padding
  EXPECT_EQ(line.plainText(), "");           // reset after showing

  line.appendText("ab");
  line.padToColumn(4);
  line.padToColumn(50);  // limited to the width
  EXPECT_EQ(line.plainText(), "ab        ");
}

}  // namespace
