#include "IO/char_read_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OBJECTS/dstring.h"
#include "OBJECTS/xstring.h"

namespace {

// Refills from a source text a few bytes at a time, as the buffered input
// sources do, so that reads cross refills.
class ChunkedBuffer : public CharReadBuffer {
 public:
  ChunkedBuffer(std::string source, int32_t chunk) : CharReadBuffer(chunk), source_(std::move(source)) {}
  int32_t fill() override {
    if (next_ >= source_.size()) return -1;
    const size_t n = std::min<size_t>(size_, source_.size() - next_);
    load(source_.data() + next_, static_cast<int32_t>(n));
    next_ += n;
    ++fills;
    return 0;
  }
  int32_t fills = 0;

 private:
  std::string source_;
  size_t next_ = 0;
};

std::vector<std::string> allLines(CharReadBuffer& in) {
  std::vector<std::string> lines;
  XString line;
  while (!in.atEnd()) lines.push_back(in.readLine(line).text());
  return lines;
}

TEST(CharReadBuffer, ReadLineEndsAtCrLfAndZero) {
  const std::string text("a\r\nb\n\nc", 7);
  for (int32_t chunk : {64, 1, 2, 3}) {
    SCOPED_TRACE(chunk);
    ChunkedBuffer in(text, chunk);
    EXPECT_EQ(allLines(in), (std::vector<std::string>{"a", "b", "", "c"}));
  }
  const std::string more("x\n\ry\r\rz\0w\r\0v", 13);
  for (int32_t chunk : {64, 1}) {
    SCOPED_TRACE(chunk);
    ChunkedBuffer in(more, chunk);
    // LF CR is one line end; CR CR two; a zero ends a line; CR then zero is one end.
    EXPECT_EQ(allLines(in), (std::vector<std::string>{"x", "y", "", "z", "w", "v"}));
  }
  XString line;
  CharReadBuffer empty(0);
  EXPECT_STREQ(empty.readLine(line).text(), "");
}

TEST(CharReadBuffer, ReadLineIntoAGrowingString) {
  const std::string longLine(3000, 'q');
  ChunkedBuffer in(longLine + "\r\nshort\n", 100);
  DString line(16);
  EXPECT_EQ(std::string(in.readLine(line).text()), longLine);
  EXPECT_STREQ(in.readLine(line).text(), "short");
  EXPECT_TRUE(in.atEnd());
  EXPECT_STREQ(in.readLine(line).text(), "");
  // appendLine adds the line to what is there, its end passed over the same way.
  ChunkedBuffer again("ab\r\ncd\n\ref", 3);
  DString joined("x");
  EXPECT_STREQ(again.appendLine(joined).text(), "xab");
  EXPECT_STREQ(again.appendLine(joined).text(), "xabcd");
  EXPECT_STREQ(again.appendLine(joined).text(), "xabcdef");
  EXPECT_TRUE(again.atEnd());
}

TEST(CharReadBuffer, ReadLineCutsAtTheStringCapacityButConsumesTheLine) {
  CharReadBuffer in("abcdefgh\nnext", 13);
  XString shortLine(4);
  EXPECT_STREQ(in.readLine(shortLine).text(), "abc");
  XString line;
  EXPECT_STREQ(in.readLine(line).text(), "next");
}

// Lines taken in parts of at most `most` bytes come out as readLine gives
// them whole: a part that is not the line's last fills its limit, and a
// line end at the limit ends the line on the next part.
TEST(CharReadBuffer, ReadLinePartGivesTheLinesOfReadLineInParts) {
  const std::string texts[] = {std::string("a\r\nb\n\nc", 7), std::string("x\n\ry\r\rz\0w\r\0v", 13),
                               "abcdef\r\ngh\n\rij", "abcd\nefgh\r\n\r\n", "one line without its end"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ChunkedBuffer whole(text, 64);
    const std::vector<std::string> want = allLines(whole);
    for (size_t most : {1u, 2u, 4u, 100u}) {
      for (int32_t chunk : {64, 1, 3}) {
        SCOPED_TRACE(most);
        SCOPED_TRACE(chunk);
        ChunkedBuffer in(text, chunk);
        std::vector<std::string> lines;
        std::string line;
        while (!in.atEnd()) {
          std::string part;
          const bool ended = in.readLinePart(part, most);
          ASSERT_LE(part.size(), most);
          if (!ended) {
            ASSERT_EQ(part.size(), most);
          }
          line += part;
          if (ended) {
            lines.push_back(line);
            line.clear();
          }
        }
        if (!line.empty()) lines.push_back(line);
        EXPECT_EQ(lines, want);
      }
    }
  }
  // It appends to what the line holds, up to the limit in all.
  CharReadBuffer in("defg\nh", 6);
  std::string line = "abc";
  EXPECT_FALSE(in.readLinePart(line, 5));
  EXPECT_EQ(line, "abcde");
  EXPECT_TRUE(in.readLinePart(line, 10));
  EXPECT_EQ(line, "abcdefg");
  EXPECT_TRUE(in.readLinePart(line, 10));
  EXPECT_EQ(line, "abcdefgh");
}

// Lines copied at once are the lines readLinePart reads, with their line
// feeds; a line it leaves is read by readLinePart as before.
TEST(CharReadBuffer, CopyPlainLinesGivesTheLinesOfReadLinePart) {
  const std::string texts[] = {"a\nbb\n\nccc\n", std::string("a\r\nb\n\rc\n\0d\ne\n\n", 14), "x\ny", "abc\n\n\n",
                               "a longer line\nx\nyz\n"};
  struct Limits {
    int32_t room, goal;
  };
  const Limits limits[] = {{100, 100}, {4, 100}, {100, 3}, {100, 1}, {2, 1}};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ChunkedBuffer whole(text, 64);
    const std::vector<std::string> want = allLines(whole);
    for (const Limits& l : limits) {
      for (int32_t chunk : {64, 1, 3, 5}) {
        SCOPED_TRACE(l.room * 1000 + l.goal);
        SCOPED_TRACE(chunk);
        ChunkedBuffer in(text, chunk);
        std::vector<std::string> lines;
        while (!in.atEnd()) {
          char out[128];
          const int32_t copied = in.copyPlainLines(reinterpret_cast<uint8_t*>(out), l.room, l.goal);
          ASSERT_LE(copied, l.room);
          if (copied == 0) {
            std::string line;
            ASSERT_TRUE(in.readLinePart(line, 1000));
            lines.push_back(line);
            continue;
          }
          const std::string got(out, static_cast<size_t>(copied));
          ASSERT_EQ(got.back(), '\n');
          size_t from = 0, lastStart = 0;
          while (from < got.size()) {
            const size_t end = got.find('\n', from);
            lines.push_back(got.substr(from, end - from));
            lastStart = from;
            from = end + 1;
          }
          EXPECT_LT(static_cast<int32_t>(lastStart), l.goal);  // no line after the goal was reached
        }
        EXPECT_EQ(lines, want);
      }
    }
  }
  // A line feed last in the buffer waits: the next byte may be its pair's other half.
  uint8_t out[8];
  CharReadBuffer last("b\n", 2);
  EXPECT_EQ(last.copyPlainLines(out, 8, 8), 0);
  CharReadBuffer more("b\nc", 3);
  EXPECT_EQ(more.copyPlainLines(out, 8, 8), 2);
  EXPECT_EQ(more.getc(), 'c');
}

// A line end at every place of a word-sized window, among bytes near the
// line-end codes (0x0A and 0x0D with the high bit, 0x80, 0xFF, 0x0B, 0x0C),
// ends the line exactly there.
TEST(CharReadBuffer, ReadLineFindsAnEndAtEveryPlaceAmongNearBytes) {
  const std::string filler("\x8a\x8d\x80\xff\x0b\x0c\x0e\x01\x8a\x8d\x80\xff\x0b\x0c\x0e\x01\x09zZ", 19);
  for (const char end : {'\n', '\r', '\0'}) {
    for (size_t at = 0; at <= filler.size(); ++at) {
      SCOPED_TRACE(testing::Message() << "end " << static_cast<int>(end) << " at " << at);
      std::string text = filler;
      text.insert(at, 1, end);
      text += filler;
      // What the line holds, byte by byte.
      const std::string want = text.substr(0, text.find_first_of(std::string("\n\r\0", 3)));
      ASSERT_EQ(want.size(), at);
      CharReadBuffer in(text.data(), static_cast<int32_t>(text.size()));
      DString line(8);
      in.readLine(line);
      EXPECT_EQ(std::string(line.text(), static_cast<size_t>(line.length())), want);
      // The rest holds no line end: one part to the input's end.
      std::string rest;
      EXPECT_TRUE(in.readLinePart(rest, 1000));
      EXPECT_EQ(rest, text.substr(at + 1));
    }
  }
}

TEST(CharReadBuffer, SkipToMatchesWithoutCase) {
  struct Case {
    const char* stream;
    const char* text;
    int32_t result;
    int32_t nextByte;  // what getc gives afterwards (0 at the end)
  };
  const Case cases[] = {
      {"xxENdyy", "end", 0, 'y'}, {"eend!", "end", 0, '!'},  // the second e restarts the match
      {"xx", "end", -1, 0},       {"enenend.", "end", 0, '.'},
      {"aab", "ab", 0, 0},        {"abab", "", -1, 0},  // an empty text never matches
      {"z\xE9Z", "\xC9z", 0, 0},                        // accented letters fold through the case table
      {"x", "x", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    for (int32_t chunk : {64, 1}) {
      ChunkedBuffer in(c.stream, chunk);
      EXPECT_EQ(in.skipTo(c.text), c.result);
      EXPECT_EQ(in.getc(), c.nextByte);
    }
  }
  // Collecting keeps every byte read, the match included.
  ChunkedBuffer collected("head<BODY>rest", 3);
  DString skipped;
  EXPECT_EQ(collected.skipTo("<body>", &skipped), 0);
  EXPECT_STREQ(skipped.text(), "head<BODY>");
  skipped.clear();
  EXPECT_EQ(collected.skipTo("none", &skipped), -1);
  EXPECT_STREQ(skipped.text(), "rest");

  // A repeated prefix can be missed: "aab" in "aaab" fails after "aa" + "a".
  ChunkedBuffer missed("aaab", 64);
  EXPECT_EQ(missed.skipTo("aab"), -1);
}

TEST(CharReadBuffer, BytesBlocksAndNumbers) {
  const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0x07};
  for (int32_t chunk : {64, 1, 3}) {
    SCOPED_TRACE(chunk);
    ChunkedBuffer in(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes), chunk);
    EXPECT_EQ(in.readShort(), 0x1234);
    EXPECT_EQ(in.readLong(), 0x12345678);
    EXPECT_EQ(in.readShort(), -2);
    char rest[4] = {1, 1, 1, 1};
    EXPECT_EQ(in.read(rest, 4), 1);
    EXPECT_EQ(rest[0], 7);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.getc(), 0);
    EXPECT_EQ(in.readLong(), 0);
  }
  CharReadBuffer in("abcdef", 6);
  char two[2];
  EXPECT_EQ(in.read(two, 0), 0);
  in.skip(2);
  EXPECT_EQ(in.read(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "cd");
  EXPECT_EQ(in.available(), 2);
  in.clear();
  EXPECT_TRUE(in.atEnd());
}

TEST(CharReadBuffer, UngetStepsBackOneByte) {
  CharReadBuffer in(16);
  in.load("hello", 5);
  EXPECT_EQ(in.unget(), -1);  // right after load
  EXPECT_EQ(in.getc(), 'h');
  EXPECT_EQ(in.getc(), 'e');
  EXPECT_EQ(in.unget(), 4);
  EXPECT_EQ(in.getc(), 'e');

  CharReadBuffer small(3);
  small.load("abcdef", 6);  // only what fits is loaded
  EXPECT_EQ(small.available(), 3);
  char all[8] = {};
  EXPECT_EQ(small.read(all, 8), 3);
  EXPECT_STREQ(all, "abc");
}

TEST(RwBuffer, AppendKeepsOneByteFree) {
  RwBuffer buf(8);
  const char ten[] = "0123456789";
  EXPECT_EQ(buf.append(ten, 10), 7);
  EXPECT_EQ(buf.size(), 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), 7), "0123456");
  EXPECT_EQ(buf.append("x", 1), 1);  // nothing stored: the room left
  EXPECT_EQ(buf.size(), 7);

  RwBuffer rec(16);
  EXPECT_EQ(rec.putByte(0xAB), 1);
  EXPECT_EQ(rec.putLong(0x01020304), 5);
  EXPECT_EQ(rec.append("xy", 2), 7);
  const uint8_t expected[] = {0xAB, 0x04, 0x03, 0x02, 0x01, 'x', 'y'};
  EXPECT_EQ(std::memcmp(rec.data(), expected, sizeof expected), 0);
  EXPECT_EQ(rec.available(), 0);  // appending makes nothing readable
}

}  // namespace
