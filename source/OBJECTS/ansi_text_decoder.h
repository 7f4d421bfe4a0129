// The "ANSI" text of this platform is UTF-8, the engine's text Windows-1252.
// AnsiTextDecoder reads a plain-text document in the pieces it comes in and
// hands back engine text; engineTextToUtf8 goes the other way for text
// written for a person. File names are bytes and never pass through here.
//
// A document is read as UTF-8 when it starts with the byte-order mark, or
// when the first piece that holds a byte of 128 or above is valid UTF-8 from
// that byte on and holds a whole multi-byte sequence; otherwise it is read
// as Windows-1252, byte for byte. Before that piece everything was ASCII,
// which reads the same either way. In a document read as UTF-8 a character
// that Windows-1252 lacks, and every invalid, overlong or surrogate
// sequence, becomes a word break (a blank); the byte-order mark gives
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AnsiTextDecoder {
 public:
  // Kept with resumable positions (stored in word maps): the values stay.
  enum Mode : uint8_t { kUndecided = 0, kWindows1252 = 1, kUtf8 = 2 };
  static constexpr uint8_t kWordBreak = ' ';

  AnsiTextDecoder() = default;
  explicit AnsiTextDecoder(Mode mode) : mode_(mode) {}

  Mode mode() const { return mode_; }
  // True when bytes pass unchanged (a Windows-1252 document).
  bool passesBytes() const { return mode_ == kWindows1252; }
  // Sets the document's mode, as kept with a resumable position; a value
  // that is no mode leaves it undecided.
  void setMode(uint32_t mode);
  // Before reading on from the document's byte position: drops what is
  // held; the mode stays.
  void restart(uint64_t position);

  // Bytes of a character cut at the end of the last piece, held until the
  // next one (0-3).
  int32_t heldBytes() const { return held_; }

  // Decodes the next n bytes of the document into out, which has room for
  // n + heldBytes() bytes; returns the bytes written. Nothing past in[n - 1]
  // is read: a character cut there is held and completed by the next call.
  // With sourceIndex (same room as out), each byte written gets the index in
  // in of its character's first byte, negative for a character that began
  // in an earlier call (-heldBytes() at the call's start is its first byte).
  int32_t decode(const uint8_t* in, int32_t n, uint8_t* out, int32_t* sourceIndex = nullptr);
  // decode of text[0..n) into text itself (room for n + heldBytes()): the
  // ASCII bytes at its start stay where they are, the rest is decoded from
  // a copy in scratch.
  int32_t decodeInPlace(uint8_t* text, int32_t n, std::vector<uint8_t>& scratch);

 private:
  struct Sink;
  void judge(const uint8_t* in, int32_t n);
  void putUtf8Byte(uint8_t b, int32_t at, Sink& sink);
  void emit(uint32_t codePoint, Sink& sink);

  Mode mode_ = kUndecided;
  uint64_t seen_ = 0;  // document position of the next byte, for the byte-order mark
  // A UTF-8 sequence in progress.
  int32_t held_ = 0;                  // its bytes so far
  uint8_t heldText_[3] = {};          // those bytes while the mode is undecided
  int32_t need_ = 0;                  // continuation bytes still to come
  uint32_t codePoint_ = 0;            // its value so far
  uint8_t low_ = 0x80, high_ = 0xBF;  // range of the next continuation byte
  int32_t start_ = 0;                 // index of its first byte, relative to the current call
};

namespace lx {

// True when the n bytes are valid UTF-8 (plain ASCII is).
bool isValidUtf8(const char* text, size_t n);

// One line of this platform's text as engine text: decoded when it is valid
// UTF-8, else taken as Windows-1252 as it stands. Returns true for UTF-8.
bool ansiLineToEngineText(std::string_view line, std::string& out);

// UTF-8 text as engine text, read as a UTF-8 document is (a character cut
// at the end is a word break).
std::string utf8ToEngineText(std::string_view text);

// Engine text (Windows-1252) as UTF-8, for logs, listings and the console.
std::string engineTextToUtf8(std::string_view text);

}  // namespace lx
