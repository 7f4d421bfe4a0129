// Small forward byte readers over a buffer in memory.
//
// CharReadBuffer is the reader most format filters read through: byte,
// block, little-endian number and line reading, a one-byte step back and a
// case-insensitive search. A subclass refills the buffer through fill();
// the class's own fill has nothing more to give (a buffer loaded once).
// RwBuffer is the same buffer filled by its owner with append and put calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DString;
class XString;

class CharReadBuffer {
 public:
  // An empty buffer of size bytes (plus 2 spare).
  explicit CharReadBuffer(int32_t size);
  // A buffer holding a copy of count bytes of data, all of them available.
  CharReadBuffer(const void* data, int32_t count);
  virtual ~CharReadBuffer();
  CharReadBuffer(const CharReadBuffer&) = delete;
  CharReadBuffer& operator=(const CharReadBuffer&) = delete;

  // Adds bytes to the buffer (setting readPos_ and available_) and returns
  // 0, or returns -1 at the end. REQUIRES of an override: a 0 result makes
  // at least one byte available.
  virtual int32_t fill();

  // Copies min(size, count) bytes to the start of the buffer; they are all
  // available and reading starts at the first.
  void load(const void* data, int32_t count);

  // The next byte; 0 when nothing is left.
  int32_t getc();
  // Steps back one byte: the new available count, or -1 at the buffer start.
  int32_t unget();
  // True when nothing is available and fill gives nothing more.
  bool atEnd();
  // Drops what is available.
  void clear() { available_ = 0; }
  // Copies up to count bytes; returns the bytes copied (0 for count < 1).
  int32_t read(void* destination, int32_t count);
  // Little-endian numbers; bytes past the end read as 0.
  int16_t readShort();
  int32_t readLong();
  // Passes over n bytes.
  void skip(int32_t n);

  // Reads one line into line (cut at its capacity) and returns it. The line
  // ends at a line feed, carriage return or zero byte, which is not kept; a
  // CR LF or LF CR pair counts as one line end. At the end the line is empty.
  XString& readLine(XString& line);
  DString& readLine(DString& line);  // the same; the line grows as needed
  // Appends the next line to what line holds, as readLine reads it.
  DString& appendLine(DString& line);
  // Appends the bytes of the current line to line until the line ends or
  // line holds most bytes. True when the line ended there: its end passed
  // over as readLine passes it, or the end of the input.
  bool readLinePart(std::string& line, size_t most);
  // Copies whole lines at hand in the buffer that end in a line feed of
  // their own (not half of a pair), with their line feeds, to out: the lines
  // that begin before goal bytes are copied, as far as room allows. Stops
  // before any other line, which is read as readLinePart reads it (it may
  // stop a line early). Returns the bytes copied.
  int32_t copyPlainLines(uint8_t* out, int32_t room, int32_t goal);

  // Reads up to and including the next occurrence of text, compared without
  // case, appending every byte read to collect when given (zero bytes
  // excepted). 0 when found, -1 at the end (an empty text never matches). The
  // search does not backtrack: a text whose beginning repeats inside it can
  // be missed after a longer partial match fails.
  int32_t skipTo(const char* text, DString* collect = nullptr);

  int32_t bufferSize() const { return size_; }
  int32_t readPosition() const { return readPos_; }
  int32_t available() const { return available_; }
  // For readers that take a run of bytes at once: the available() bytes
  // start at peek(); advance passes over n of them as getc would.
  // REQUIRES: 0 <= n <= available().
  const uint8_t* peek() const { return buffer_ + readPos_; }
  void advance(int32_t n) {
    readPos_ += n;
    available_ -= n;
  }

 protected:
  template <typename Line>
  Line& readLineInto(Line& line);
  template <typename Line>
  Line& appendLineTo(Line& line);
  // The first line end in [p, stop), else stop.
  static const uint8_t* lineRun(const uint8_t* p, const uint8_t* stop);
  // Reads the line end that is next, and its partner of a CR LF or LF CR pair.
  void passLineEnd();

  uint8_t* buffer_;    // size_ + 2 bytes, owned
  int32_t size_;       // usable bytes of the buffer
  int32_t readPos_;    // index of the next byte
  int32_t available_;  // bytes after readPos_
};

class RwBuffer : public CharReadBuffer {
 public:
  explicit RwBuffer(int32_t size);

  // Stores count bytes at the write position when they fit with one byte
  // to spare, else as many as leave one byte free. Returns the new write
  // position, or the room left when nothing could be stored. Appending does
  // not make bytes available for reading.
  int32_t append(const void* data, int32_t count);
  int32_t putByte(uint8_t byte);
  int32_t putLong(int32_t value);  // little-endian

  // The bytes stored so far and their count.
  const uint8_t* data() const { return buffer_; }
  int32_t size() const { return writePos_; }

 private:
  int32_t writePos_ = 0;  // bytes stored so far
};
