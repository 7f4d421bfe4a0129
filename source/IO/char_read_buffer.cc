/*
 * Reads bytes, numbers and lines from a window of memory that a subclass can refill. The readers
 * share readPos_ and available_, which move together by the same amount, and atEnd or getc calls
 * fill once the window is used up. A refill made through load replaces the window and restarts at
 * index 0, so pointers into the buffer and steps back do not survive it. Line readers find an end
 * with lineRun and consume it with passLineEnd. The writing subclass keeps its own write position,
 * apart from the reading state.
 */
#include "IO/char_read_buffer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OBJECTS/case_tables.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr int32_t kSpare = 2;  // bytes past the usable size

bool isLineEnd(int32_t c) { return c == '\n' || c == '\r' || c == 0; }

}  // namespace

// A negative size becomes 0, and the array is still allocated with its spare bytes and zeroed.
CharReadBuffer::CharReadBuffer(int32_t size)
    : buffer_(nullptr), size_(size > 0 ? size : 0), readPos_(0), available_(0) {
  buffer_ = new uint8_t[size_ + kSpare]();
}

CharReadBuffer::CharReadBuffer(const void* data, int32_t count) : CharReadBuffer(count) { load(data, count); }

CharReadBuffer::~CharReadBuffer() { delete[] buffer_; }

int32_t CharReadBuffer::fill() { return -1; }

void CharReadBuffer::load(const void* data, int32_t count) {
  // Null data or a negative count loads nothing, and a count above the size is cut: 6 bytes into a
  // buffer of 3 leave 3 available.
  const int32_t n = data == nullptr || count < 0 ? 0 : count < size_ ? count : size_;
  if (n > 0) std::memcpy(buffer_, data, n);
  readPos_ = 0;
  available_ = n;
}

int32_t CharReadBuffer::getc() {
  while (available_ <= 0) {
    // This 0 looks the same as a zero byte in the data; callers that must tell them apart ask
    // atEnd first.
    if (fill() < 0) return 0;
  }
  --available_;
  return buffer_[readPos_++];
}

int32_t CharReadBuffer::unget() {
  if (readPos_ <= 0) return -1;
  --readPos_;
  return ++available_;
}

bool CharReadBuffer::atEnd() { return available_ <= 0 && fill() < 0; }

int32_t CharReadBuffer::read(void* destination, int32_t count) {
  if (count < 1) return 0;
  uint8_t* out = static_cast<uint8_t*>(destination);
  int32_t copied = 0;
  // Asking atEnd also refills an empty window, so one read can span several fills and comes up
  // short only at the end of the input.
  while (copied < count && !atEnd()) {
    const int32_t left = count - copied;
    const int32_t n = left < available_ ? left : available_;
    std::memcpy(out + copied, buffer_ + readPos_, n);
    readPos_ += n;
    available_ -= n;
    copied += n;
  }
  return copied;
}

int16_t CharReadBuffer::readShort() {
  // Starting from zeros makes a number cut off by the end of the input read its lacking bytes as
  // 0.
  uint8_t bytes[2] = {0, 0};
  read(bytes, 2);
  return lx::getI16(bytes);
}

int32_t CharReadBuffer::readLong() {
  uint8_t bytes[4] = {0, 0, 0, 0};
  read(bytes, 4);
  return lx::getI32(bytes);
}

void CharReadBuffer::skip(int32_t n) {
  for (int32_t i = 0; i < n; ++i) getc();
}

XString& CharReadBuffer::readLine(XString& line) { return readLineInto(line); }

DString& CharReadBuffer::readLine(DString& line) { return readLineInto(line); }

const uint8_t* CharReadBuffer::lineRun(const uint8_t* p, const uint8_t* stop) {
#if defined(__SSE2__)
  // Sixteen bytes at a time.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  while (stop - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, zero));
    // Bit i of the mask stands for byte i, so the lowest set bit is the earliest line end. Runs
    // shorter than 16 bytes are left to the plain loop, which keeps loads inside the range.
    if (const int found = _mm_movemask_epi8(ends)) return p + __builtin_ctz(static_cast<unsigned>(found));
    p += 16;
  }
#endif
  while (p < stop && !isLineEnd(*p)) ++p;
  return p;
}

// Must be called with a line end as the next available byte. Two different end bytes in a row
// count as one end, two equal ones as two: CR LF takes 2 bytes, LF LF takes 1.
void CharReadBuffer::passLineEnd() {
  if (available_ >= 2) {
    // Both bytes at hand: the second goes with the first when it is the
    // other half of a pair.
    const int32_t end = buffer_[readPos_], c = buffer_[readPos_ + 1];
    const int32_t n = isLineEnd(c) && c != end ? 2 : 1;
    readPos_ += n;
    available_ -= n;
    return;
  }
  const int32_t end = getc();
  // This may refill the window, overwriting the first end byte, which is why its value was saved.
  // The step back below still works, since the getc just before it advanced the position.
  if (atEnd()) return;
  const int32_t c = getc();
  if (!isLineEnd(c) || c == end) unget();  // not the second half of a CR LF / LF CR pair
}

DString& CharReadBuffer::appendLine(DString& line) { return appendLineTo(line); }

template <typename Line>
Line& CharReadBuffer::readLineInto(Line& line) {
  line.clear();
  return appendLineTo(line);
}

template <typename Line>
Line& CharReadBuffer::appendLineTo(Line& line) {
  while (!atEnd()) {
    // The line's bytes in the buffer go in at once, up to its end or the
    // buffer's.
    const uint8_t* start = buffer_ + readPos_;
    const uint8_t* stop = start + available_;
    const uint8_t* p = lineRun(start, stop);
    const auto n = static_cast<int32_t>(p - start);
    if (n > 0) line.appendBytes(start, n);
    // The position moves by the full run whatever the line could hold, so a line cut at its
    // capacity is still read to its end.
    readPos_ += n;
    available_ -= n;
    if (p < stop) {
      passLineEnd();
      break;
    }
  }
  return line;
}

// The limit counts what the line already holds: with "abc" in it and a limit of 5, input "defg"
// adds "de" and gives false. A line end lying right at the limit is not looked at; the next call
// with room finds it and adds nothing.
bool CharReadBuffer::readLinePart(std::string& line, size_t most) {
  while (line.size() < most) {
    if (atEnd()) return true;
    const uint8_t* start = buffer_ + readPos_;
    const size_t want = most - line.size();
    const uint8_t* stop = start + (static_cast<size_t>(available_) < want ? static_cast<size_t>(available_) : want);
    const uint8_t* p = lineRun(start, stop);
    const auto n = static_cast<int32_t>(p - start);
    line.append(reinterpret_cast<const char*>(start), static_cast<size_t>(n));
    readPos_ += n;
    available_ -= n;
    if (p < stop) {
      passLineEnd();
      return true;
    }
  }
  return false;
}

int32_t CharReadBuffer::copyPlainLines(uint8_t* out, int32_t room, int32_t goal) {
  const int32_t window = available_ < room ? available_ : room;
  if (window < 2 || goal < 1) return 0;
  const uint8_t* start = buffer_ + readPos_;
  // A line feed counts only with the byte after it at hand (it may be the
  // other half of a pair): line feeds at [0, last).
  const int32_t last = window - 1;
  // The search starts at the goal's last byte, since a line feed before it leaves the next line
  // starting before the goal. For "a\nbb\n\nccc\n" with goal 3 it starts at index 2 and finds
  // index 4, so 5 bytes are copied.
  const int32_t from = goal - 1 < last ? goal - 1 : last;
  const auto* found = static_cast<const uint8_t*>(std::memchr(start + from, '\n', static_cast<size_t>(last - from)));
  // Up to the line that reaches the goal, or the last line in the window;
  // only as far as the first carriage return or zero byte allows.
  const int32_t judged = found ? static_cast<int32_t>(found - start) + 2 : window;
  int32_t clean = judged;
  for (const int end : {int{'\r'}, 0}) {
    if (const void* bad = std::memchr(start, end, static_cast<size_t>(clean)))
      clean = static_cast<int32_t>(static_cast<const uint8_t*>(bad) - start);
  }
  // The byte after the found line feed was checked too, so that line feed is known to stand alone.
  if (clean == judged && found) {
    clean = static_cast<int32_t>(found - start) + 1;
  } else {
    // Searching one byte short of the limit accepts only a line feed whose follower was also
    // checked. In "ab\n\r" the carriage return cuts the limit to 3, the search covers "ab", and
    // nothing is copied.
    const void* lf = clean > 1 ? memrchr(start, '\n', static_cast<size_t>(clean - 1)) : nullptr;
    clean = lf ? static_cast<int32_t>(static_cast<const uint8_t*>(lf) - start) + 1 : 0;
  }
  if (clean > 0) std::memcpy(out, start, static_cast<size_t>(clean));
  readPos_ += clean;
  available_ -= clean;
  return clean;
}

int32_t CharReadBuffer::skipTo(const char* text, DString* collect) {
  const unsigned char* upper = lx::upperMap();
  // The pattern and each input byte are both upper-cased before they are compared.
  XString pattern(text);
  pattern.toUpper();
  const char* p = pattern.text();
  const int32_t length = pattern.length();
  int32_t matched = 0;
  while (!atEnd()) {
    const int32_t byte = getc();
    if (collect != nullptr) collect->appendChar(static_cast<char>(byte));
    const char c = static_cast<char>(upper[byte & 0xFF]);
    if (matched > 0) {
      if (c == p[matched]) {
        if (++matched == length) return 0;
        continue;
      }
      // The byte that broke the match is tried again as a first byte: for "end" in "enenend", the
      // second e fails against D but starts a new match.
      matched = 0;
    }
    if (length > 0 && c == p[0]) {
      if (length == 1) return 0;
      matched = 1;
    }
  }
  return -1;
}

RwBuffer::RwBuffer(int32_t size) : CharReadBuffer(size) {}

int32_t RwBuffer::append(const void* data, int32_t count) {
  const int32_t room = size_ - writePos_;
  // With 8 bytes free, a count of 10 stores 7. With 1 byte free, n is 0 and the return value is
  // the room, 1, so a caller detects failure by comparing size() before and after.
  const int32_t n = count < room ? count : room - 1;
  if (n < 1 || data == nullptr) return room;
  std::memcpy(buffer_ + writePos_, data, n);
  writePos_ += n;
  return writePos_;
}

int32_t RwBuffer::putByte(uint8_t byte) { return append(&byte, 1); }

int32_t RwBuffer::putLong(int32_t value) {
  uint8_t bytes[4];
  lx::putI32(bytes, value);
  return append(bytes, 4);
}
