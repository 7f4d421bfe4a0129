#include "OBJECTS/ansi_text_decoder.h"

#include <cstring>

#include "platform/char_maps.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint32_t kByteOrderMark = 0xFEFF;

// The count of ASCII bytes at the start of in[0..n).
int32_t asciiPrefix(const uint8_t* in, int32_t n) {
  int32_t i = 0;
  while (i + 8 <= n) {
    uint64_t v;
    std::memcpy(&v, in + i, sizeof v);
    if (v & kHighBits) break;
    i += 8;
  }
  while (i < n && in[i] < 0x80) ++i;
  return i;
}

// Copies the ASCII bytes at the start of in[0..n) to out; their count.
int32_t copyAscii(const uint8_t* in, int32_t n, uint8_t* out) {
  const int32_t i = asciiPrefix(in, n);
  std::memcpy(out, in, static_cast<size_t>(i));
  return i;
}

// A lead byte: the continuation bytes it needs, its value bits and the range
// of the byte after it (which keeps out overlong forms, surrogates and values
// above U+10FFFF). 0 needed: not a lead byte.
struct Lead {
  int32_t need;
  uint32_t bits;
  uint8_t low, high;
};

Lead leadOf(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, b & 0x1Fu, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0xD, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, b & 0x0Fu, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, b & 0x07u, 0x80, 0xBF};
  if (b == 0xF4) return {3, 4, 0x80, 0x8F};
  return {0, 0, 0, 0};
}

// Checks UTF-8 from a byte of 128 or above: -1 at the first invalid byte;
// else the whole multi-byte sequences seen, with *cut set when the text ends
// inside one. *firstIsMark tells whether the first one was U+FEFF.
int32_t checkUtf8(const uint8_t* in, int32_t n, bool* cut, bool* firstIsMark) {
  int32_t sequences = 0;
  *cut = false;
  *firstIsMark = false;
  for (int32_t i = 0; i < n;) {
    if (in[i] < 0x80) {
      ++i;
      continue;
    }
    const Lead lead = leadOf(in[i]);
    if (lead.need == 0) return -1;
    uint32_t value = lead.bits;
    for (int32_t k = 1; k <= lead.need; ++k) {
      if (i + k >= n) {
        *cut = true;
        return sequences;
      }
      const uint8_t c = in[i + k];
      if (c < (k == 1 ? lead.low : 0x80) || c > (k == 1 ? lead.high : 0xBF)) return -1;
      value = (value << 6) | (c & 0x3Fu);
    }
    if (sequences++ == 0) *firstIsMark = value == kByteOrderMark;
    i += lead.need + 1;
  }
  return sequences;
}

}  // namespace

// Where decoded bytes go.
struct AnsiTextDecoder::Sink {
  uint8_t* out;
  int32_t* index;
  int32_t count = 0;

  void put(uint8_t c, int32_t at) {
    if (index) index[count] = at;
    out[count++] = c;
  }
};

void AnsiTextDecoder::setMode(uint32_t mode) {
  mode_ = mode == kWindows1252 || mode == kUtf8 ? static_cast<Mode>(mode) : kUndecided;
}

void AnsiTextDecoder::restart(uint64_t position) {
  held_ = 0;
  need_ = 0;
  seen_ = position;
}

void AnsiTextDecoder::emit(uint32_t codePoint, Sink& sink) {
  if (codePoint == kByteOrderMark) return;
  const int c = lx::codePointToWindows1252(codePoint);
  sink.put(c < 0 ? kWordBreak : static_cast<uint8_t>(c), start_);
}

// One byte of 128 or above, or one that follows a lead byte, in a UTF-8
// document.
void AnsiTextDecoder::putUtf8Byte(uint8_t b, int32_t at, Sink& sink) {
  if (need_ > 0) {
    if (b >= low_ && b <= high_) {
      codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
      low_ = 0x80;
      high_ = 0xBF;
      ++held_;
      if (--need_ == 0) {
        held_ = 0;
        emit(codePoint_, sink);
      }
      return;
    }
    // The sequence broke off: a word break for it, then b on its own.
    sink.put(kWordBreak, start_);
    need_ = 0;
    held_ = 0;
  }
  if (b < 0x80) {
    sink.put(b, at);
    return;
  }
  const Lead lead = leadOf(b);
  if (lead.need == 0) {
    sink.put(kWordBreak, at);
    return;
  }
  need_ = lead.need;
  codePoint_ = lead.bits;
  low_ = lead.low;
  high_ = lead.high;
  start_ = at;
  held_ = 1;
}

// Decides the mode at the first byte of 128 or above: the held start of a
// sequence and in[0..n) are checked as one text.
void AnsiTextDecoder::judge(const uint8_t* in, int32_t n) {
  std::string text(reinterpret_cast<const char*>(heldText_), static_cast<size_t>(held_));
  text.append(reinterpret_cast<const char*>(in), static_cast<size_t>(n));
  bool cut, mark;
  const int32_t whole =
      checkUtf8(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), &cut, &mark);
  const bool atStart = seen_ == static_cast<uint64_t>(held_);  // all before was ASCII: text[0] starts the document
  if (mark && atStart)
    mode_ = kUtf8;  // the byte-order mark
  else if (whole < 0)
    mode_ = kWindows1252;
  else if (whole > 0)
    mode_ = kUtf8;
  // else one sequence cut at the end of the piece: judged with the next one
}

int32_t AnsiTextDecoder::decode(const uint8_t* in, int32_t n, uint8_t* out, int32_t* sourceIndex) {
  if (n <= 0) return 0;
  Sink sink{out, sourceIndex};
  int32_t i = 0;
  if (mode_ == kUndecided) {
    if (held_ == 0) {
      i = copyAscii(in, n, out);
      if (sourceIndex)
        for (int32_t k = 0; k < i; ++k) sourceIndex[k] = k;
      sink.count = i;
      seen_ += static_cast<uint64_t>(i);
      if (i == n) return i;
    }
    judge(in + i, n - i);
    if (mode_ == kUndecided) {
      // Only the start of a sequence, cut at the end of the piece: held.
      for (int32_t k = i; k < n; ++k) heldText_[held_++] = in[k];
      seen_ += static_cast<uint64_t>(n - i);
      return sink.count;
    }
    if (held_ > 0) {
      const int32_t held = held_;
      held_ = 0;
      if (mode_ == kWindows1252) {
        for (int32_t k = 0; k < held; ++k) sink.put(heldText_[k], k - held);
      } else {
        for (int32_t k = 0; k < held; ++k) putUtf8Byte(heldText_[k], k - held, sink);
      }
    }
  }
  seen_ += static_cast<uint64_t>(n - i);
  if (mode_ == kWindows1252) {
    std::memcpy(out + sink.count, in + i, static_cast<size_t>(n - i));
    if (sourceIndex)
      for (int32_t k = i; k < n; ++k) sourceIndex[sink.count + k - i] = k;
    return sink.count + (n - i);
  }
  while (i < n) {
    if (need_ == 0) {
      const int32_t run = copyAscii(in + i, n - i, out + sink.count);
      if (sourceIndex)
        for (int32_t k = 0; k < run; ++k) sourceIndex[sink.count + k] = i + k;
      sink.count += run;
      i += run;
      if (i == n) break;
    }
    putUtf8Byte(in[i], i, sink);
    ++i;
  }
  if (need_ > 0) start_ -= n;  // the next call counts from its own first byte
  return sink.count;
}

int32_t AnsiTextDecoder::decodeInPlace(uint8_t* text, int32_t n, std::vector<uint8_t>& scratch) {
  if (n <= 0) return 0;
  // ASCII reads as itself in every mode, unless a sequence is under way.
  const int32_t i = held_ == 0 && need_ == 0 ? asciiPrefix(text, n) : 0;
  seen_ += static_cast<uint64_t>(i);
  if (i == n) return n;
  scratch.assign(text + i, text + n);
  return i + decode(scratch.data(), n - i, text + i);
}

namespace lx {

bool isValidUtf8(const char* text, size_t n) {
  bool cut, mark;
  return checkUtf8(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(n), &cut, &mark) >= 0 && !cut;
}

bool ansiLineToEngineText(std::string_view line, std::string& out) {
  if (!isValidUtf8(line.data(), line.size())) {
    out.assign(line);
    return false;
  }
  out = utf8ToEngineText(line);
  return true;
}

std::string utf8ToEngineText(std::string_view text) {
  std::string out(text.size() + 1, '\0');
  AnsiTextDecoder decoder(AnsiTextDecoder::kUtf8);
  int32_t n = decoder.decode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
                             reinterpret_cast<uint8_t*>(out.data()));
  if (decoder.heldBytes() > 0) out[static_cast<size_t>(n++)] = static_cast<char>(AnsiTextDecoder::kWordBreak);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string engineTextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char ch : text) {
    const uint32_t c = windows1252ToCodePoint(static_cast<unsigned char>(ch));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace lx
