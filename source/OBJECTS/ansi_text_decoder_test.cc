#include "OBJECTS/ansi_text_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/code_page_text.h"

namespace {

using lxtest::expectedEngineText;
using lxtest::libraryWindows1252;

// Decodes text in pieces of the given sizes (the last one repeated), each
// into a buffer of exactly the room the decoder asks for.
std::string decodeInPieces(AnsiTextDecoder& d, const std::string& text, const std::vector<int>& sizes) {
  std::string out;
  size_t at = 0;
  for (size_t k = 0; at < text.size(); ++k) {
    const int want = sizes[k < sizes.size() ? k : sizes.size() - 1];
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(want), text.size() - at));
    std::vector<uint8_t> piece(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at) + n);
    std::vector<uint8_t> room(static_cast<size_t>(n + d.heldBytes()));
    const int32_t got = d.decode(piece.data(), n, room.data());
    EXPECT_LE(got, static_cast<int32_t>(room.size()));
    out.append(reinterpret_cast<const char*>(room.data()), static_cast<size_t>(got));
    at += static_cast<size_t>(n);
  }
  return out;
}

std::string decodeWhole(const std::string& text, AnsiTextDecoder::Mode* mode = nullptr) {
  AnsiTextDecoder d;
  const std::string out = decodeInPieces(d, text, {static_cast<int>(text.size())});
  if (mode) *mode = d.mode();
  return out;
}

}  // namespace

TEST(AnsiTextDecoderTest, ModeOfADocument) {
  using M = AnsiTextDecoder;
  const struct {
    std::string text;
    M::Mode mode;
  } cases[] = {
      {"plain ascii only\n", M::kUndecided},
      {"un caf\xC3\xA9 na\xC3\xAFve\n", M::kUtf8},
      {"un caf\xE9 na\xEFve\n", M::kWindows1252},
      {"\xEF\xBB\xBF"
       "caf\xE9\n",
       M::kUtf8},  // the byte-order mark holds whatever follows
      {"x\xEF\xBB\xBF"
       "caf\xE9\n",
       M::kWindows1252},                                           // a mark past the start is no mark
      {std::string(5000, 'a') + "\n\xE2\x82\xAC 12\n", M::kUtf8},  // ASCII first: the later text decides
      {std::string(5000, 'a') + "\n\x80 12\n", M::kWindows1252},
      {"ok \xC3\xA9 then \xE9 bad\n", M::kWindows1252},  // the whole piece must be valid
      {"overlong \xC0\xAF\n", M::kWindows1252},
      {"overlong \xE0\x80\xAF\n", M::kWindows1252},
      {"surrogate \xED\xA0\x80\n", M::kWindows1252},
      {"too high \xF4\x90\x80\x80\n", M::kWindows1252},
      {"emoji \xF0\x9F\x98\x80\n", M::kUtf8},
  };
  for (const auto& c : cases) {
    AnsiTextDecoder::Mode mode;
    decodeWhole(c.text, &mode);
    EXPECT_EQ(mode, c.mode) << c.text;
  }
}

TEST(AnsiTextDecoderTest, Utf8ReadsAsWindows1252CharactersInAnyPieces) {
  // Accents, the euro, curly quotes, dashes, sharp s, a mark at the start,
  // Cyrillic, Greek, CJK and an emoji (word breaks).
  const std::string text =
      "\xEF\xBB\xBF"
      "un caf\xC3\xA9 na\xC3\xAFve \xC3\xA0 Paris, Stra\xC3\x9F"
      "e\n"
      "\xE2\x82\xAC"
      "5 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 dash \xE2\x80\x94 \xE2\x80\x98s\xE2\x80\x99\n"
      "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 is \xCE\xB1\xCE\xB2 and \xE6\x9D\xB1\xE4\xBA\xAC"
      " \xF0\x9F\x98\x80 \xC5\x93uvre \xC5\xA0 \xE2\x84\xA2\n";
  const std::string expected = expectedEngineText(text);
  ASSERT_EQ(expected.substr(0, 8), "un caf\xE9 ");
  for (const std::vector<int>& sizes :
       {std::vector<int>{static_cast<int>(text.size())}, {1}, {2}, {3}, {5, 1, 7}, {1, 2, 3, 4}}) {
    AnsiTextDecoder d;
    EXPECT_EQ(decodeInPieces(d, text, sizes), expected) << "first piece " << sizes[0];
    EXPECT_EQ(d.mode(), AnsiTextDecoder::kUtf8);
  }
}

TEST(AnsiTextDecoderTest, BadSequencesOfAUtf8DocumentAreWordBreaks) {
  const struct {
    std::string bytes, engine;
  } cases[] = {
      {"\xC3(", " ("},                    // a lead byte cut short
      {"\xE2\x82x", " x"},                // two bytes of three, then ASCII
      {"\x80\xBF", "  "},                 // continuation bytes on their own
      {"\xC0\xAF", "  "},                 // overlong '/'
      {"\xE0\x80\xAF", "   "},            // overlong, three bytes
      {"\xED\xA0\x80", "   "},            // a surrogate
      {"\xF4\x90\x80\x80", "    "},       // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", "     "},  // five-byte forms do not exist
      {"\xC3\xC3\xA9", " \xE9"},          // a lead byte breaks off the one before
      {"\xE2\x82\xAC\xE2", "\x80 "},      // a sequence cut by the end of the text
  };
  for (const auto& c : cases) {
    // "é " first makes the document UTF-8 before the bad bytes come.
    const std::string doc = "\xC3\xA9 " + c.bytes + "\n";
    for (int piece : {1, 2, 64}) {
      AnsiTextDecoder d;
      const std::string got = decodeInPieces(d, doc, {3, piece});
      EXPECT_EQ(got, "\xE9 " + c.engine + "\n") << "bytes of length " << c.bytes.size() << ", pieces of " << piece;
    }
  }
}

TEST(AnsiTextDecoderTest, Windows1252DocumentPassesEveryByte) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string doc = "caf\xE9 " + all;
  for (int piece : {1, 7, 400}) {
    AnsiTextDecoder d;
    EXPECT_EQ(decodeInPieces(d, doc, {piece}), doc) << piece;
    EXPECT_TRUE(d.passesBytes());
  }
}

// A first sequence cut at a piece's end is judged with the next piece; held
// bytes of a document then judged Windows-1252 come out as they were.
TEST(AnsiTextDecoderTest, CutFirstSequenceIsJudgedWithTheNextPiece) {
  for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
           {"caf\xC3\xA9 ok", "caf\xE9 ok"},  // UTF-8
           {"caf\xC3x ok", "caf\xC3x ok"},    // Windows-1252: the held byte and the rest as they are
           {"ab\xE2\x82\xAC", "ab\x80"},      // cut twice
           {"\xEF\xBB\xBF"
            "caf\xE9",
            "caf"}}) {  // a cut mark; a sequence cut by the end gives nothing
    for (int piece = 1; piece <= 4; ++piece) {
      AnsiTextDecoder d;
      EXPECT_EQ(decodeInPieces(d, text, {piece}), expected) << piece;
    }
  }
}

// Once the document is judged, decoding in pieces gives what decoding at
// once gives, whatever the bytes.
TEST(AnsiTextDecoderTest, PiecesNeverChangeTheResult) {
  std::mt19937 random(23);
  const char* const parts[] = {"a",        " ",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                               "\xD0\x9C", "\x80", "\xC3",     "\xE2\x82",     "\xED\xA0\x80",
                               "\n"};
  for (int round = 0; round < 300; ++round) {
    std::string text = round % 2 ? "\xC3\xA9" : "\xE9 ";  // a first piece that decides either way
    for (int k = 0; k < 40; ++k) text += parts[random() % (sizeof parts / sizeof parts[0])];
    AnsiTextDecoder once;
    const std::string whole = decodeInPieces(once, text, {2, static_cast<int>(text.size())});
    EXPECT_EQ(once.mode(), round % 2 ? AnsiTextDecoder::kUtf8 : AnsiTextDecoder::kWindows1252);
    std::vector<int> sizes{2};
    for (int k = 0; k < 30; ++k) sizes.push_back(1 + static_cast<int>(random() % 6));
    AnsiTextDecoder d;
    EXPECT_EQ(decodeInPieces(d, text, sizes), whole) << "round " << round;
  }
}

// Decoding each piece in place gives what decoding it into another buffer
// gives, piece by piece: ASCII runs before and after other bytes, sequences
// cut between pieces, the byte-order mark, documents judged either way and
// still undecided.
TEST(AnsiTextDecoderTest, InPlaceDecodesAsIntoAnotherBuffer) {
  std::mt19937 random(41);
  const char* const parts[] = {"plain ascii words ", "\xC3\xA9", "\xE2\x82\xAC", "\x80", "\xC3", "\xE2\x82", "\n"};
  std::vector<std::string> texts = {"", "only ascii\n", "\xEF\xBB\xBFmark then ascii", "ascii then caf\xC3\xA9",
                                    "ascii then caf\xE9"};
  for (int round = 0; round < 100; ++round) {
    std::string text;
    for (int k = 0; k < 30; ++k) text += parts[random() % (sizeof parts / sizeof parts[0])];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    for (int piece : {1, 3, 7, 64}) {
      AnsiTextDecoder apart, inPlace;
      std::vector<uint8_t> scratch;
      for (size_t at = 0; at < text.size(); at += static_cast<size_t>(piece)) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(piece), text.size() - at));
        SCOPED_TRACE(std::to_string(piece) + " at " + std::to_string(at) + " of " + text);
        ASSERT_EQ(inPlace.heldBytes(), apart.heldBytes());
        std::vector<uint8_t> in(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at) + n);
        std::vector<uint8_t> out(static_cast<size_t>(n + apart.heldBytes()));
        const int32_t want = apart.decode(in.data(), n, out.data());
        std::vector<uint8_t> buffer(out.size());
        std::copy(in.begin(), in.end(), buffer.begin());
        const int32_t got = inPlace.decodeInPlace(buffer.data(), n, scratch);
        ASSERT_EQ(got, want);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + got),
                  std::vector<uint8_t>(out.begin(), out.begin() + want));
        EXPECT_EQ(inPlace.mode(), apart.mode());
      }
    }
  }
}

// Each byte given points at the first byte of its character, across pieces.
TEST(AnsiTextDecoderTest, SourceIndexFindsEachCharacterInTheText) {
  const std::string text =
      "Stra\xC3\x9F"
      "e \xE2\x82\xAC \xD0\x9C x\xF0\x9F\x98\x80y \xC3";
  for (int piece : {1, 2, 3, 100}) {
    AnsiTextDecoder d;
    std::vector<int32_t> starts;
    std::string out;
    for (int at = 0; at < static_cast<int>(text.size()); at += piece) {
      const int n = std::min(piece, static_cast<int>(text.size()) - at);
      std::vector<uint8_t> room(static_cast<size_t>(n + d.heldBytes()));
      std::vector<int32_t> index(room.size());
      const int32_t got = d.decode(reinterpret_cast<const uint8_t*>(text.data()) + at, n, room.data(), index.data());
      for (int32_t k = 0; k < got; ++k) {
        starts.push_back(at + index[static_cast<size_t>(k)]);
        out += static_cast<char>(room[static_cast<size_t>(k)]);
      }
    }
    ASSERT_EQ(out.size(), starts.size());
    // Every character begins at a byte that is not a continuation byte, in
    // order, and an ASCII character is its own byte.
    for (size_t k = 0; k < out.size(); ++k) {
      const auto b = static_cast<unsigned char>(text[static_cast<size_t>(starts[k])]);
      EXPECT_FALSE(b >= 0x80 && b < 0xC0) << k;
      if (k > 0) {
        EXPECT_GT(starts[k], starts[k - 1]) << k;
      }
      if (b < 0x80) {
        EXPECT_EQ(out[k], static_cast<char>(b)) << k;
      }
    }
    EXPECT_EQ(text.substr(static_cast<size_t>(starts[4]), 2), "\xC3\x9F") << piece;
    EXPECT_EQ(text.substr(static_cast<size_t>(starts[7]), 3), "\xE2\x82\xAC") << piece;
  }
}

TEST(AnsiTextDecoderTest, RestartAndSetModeKeepOrSetTheDecision) {
  AnsiTextDecoder d;
  decodeInPieces(d, "caf\xC3\xA9 \xE2\x82", {100});  // UTF-8, a sequence held
  EXPECT_EQ(d.heldBytes(), 2);
  d.restart(3);
  EXPECT_EQ(d.heldBytes(), 0);
  EXPECT_EQ(decodeInPieces(d, "\xC3\xA9!", {100}), "\xE9!");  // still UTF-8
  d.setMode(AnsiTextDecoder::kWindows1252);
  EXPECT_EQ(decodeInPieces(d, "\xC3\xA9", {100}), "\xC3\xA9");
  d.setMode(77);  // no mode: undecided
  EXPECT_EQ(d.mode(), AnsiTextDecoder::kUndecided);
  // A byte-order mark counts only at the document's start.
  for (const uint32_t at : {0u, 40u}) {
    AnsiTextDecoder fresh;
    fresh.restart(at);
    decodeInPieces(fresh,
                   "\xEF\xBB\xBF"
                   "caf\xE9 ",
                   {100});
    EXPECT_EQ(fresh.mode(), at == 0 ? AnsiTextDecoder::kUtf8 : AnsiTextDecoder::kWindows1252) << at;
  }
}

TEST(AnsiLineTest, ValidLinesAreDecodedOthersKept) {
  std::string out;
  EXPECT_TRUE(lx::ansiLineToEngineText("SET REQUEST caf\xC3\xA9 na\xC3\xAFve \xD0\x9C", out));
  EXPECT_EQ(out, expectedEngineText("SET REQUEST caf\xC3\xA9 na\xC3\xAFve \xD0\x9C"));
  EXPECT_FALSE(lx::ansiLineToEngineText("SET REQUEST caf\xE9", out));
  EXPECT_EQ(out, "SET REQUEST caf\xE9");
  EXPECT_FALSE(lx::ansiLineToEngineText("cut \xC3", out));
  EXPECT_EQ(out, "cut \xC3");
  EXPECT_TRUE(lx::isValidUtf8("", 0));
  EXPECT_FALSE(lx::isValidUtf8("\xC3", 1));
}

TEST(AnsiLineTest, EngineTextToUtf8MatchesTheLibrary) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string utf8 = lx::engineTextToUtf8(all);
  // The five bytes the code page leaves undefined are C1 controls.
  std::string expected;
  for (int c = 1; c < 256; ++c) {
    const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    if (undefined) {
      expected += static_cast<char>(0xC2);
      expected += static_cast<char>(c);
      continue;
    }
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    char in = static_cast<char>(c), out[4];
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    expected.append(out, static_cast<size_t>(op - out));
  }
  EXPECT_EQ(utf8, expected);
  // And back again.
  std::string back;
  EXPECT_TRUE(lx::ansiLineToEngineText(utf8, back));
  EXPECT_EQ(back, all);
}
