// The line buffer in which a status view asks a task to describe itself.
//
// The text area holds runs of text that share one attribute:
//
//   +-----+------+----------------+----+
//   | len | attr | text (len <= 255) | 0 |   ... next run
//   +-----+------+----------------+----+
//
// len counts the text bytes only; the zero byte is written when the run is
// closed. An open run has len 0 and no zero byte yet.
#pragma once

#include <cstdint>
#include <string>

class StatusLine {
 public:
  static constexpr int kCapacity = 512;  // bytes of the text area
  static constexpr int kMaxRun = 255;    // text bytes of one run
  static constexpr uint8_t kDefaultAttribute = 0;

  explicit StatusLine(uint8_t width = 80);
  virtual ~StatusLine() = default;
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Empties the line and opens a run with the current attribute.
  void reset();
  // Starts a new run when the attribute changes.
  void setAttribute(uint8_t a);

  // Store at most 255 bytes per call and only as much as keeps the area below
  // its last byte; the number stored, or -1 when nothing fits any more.
  int appendText(const char* text);
  int appendBytes(const char* text, int n);
  int appendRepeated(char c, int n);

  // Blanks up to column c (at most the width), or to the width.
  void padToColumn(int c);
  void padToWidth();

  // reset, append, pad to the width, show.
  void writeLine(const char* text);

  // Formats into 540 bytes. Without a line feed the text stays composed; with
  // one, the part before it is shown padded to the width and the line reset.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Shows the composed line; the default view shows nothing.
  virtual void show() {}

  // The run texts joined, without their attributes (what a plain view shows).
  std::string plainText() const;

  const uint8_t* bytes() const { return text_; }
  int used() const { return used_; }
  uint8_t attribute() const { return attribute_; }
  uint8_t width() const { return width_; }
  uint8_t column() const { return column_; }

 private:
  void openRun();
  void closeRun();

  uint8_t text_[kCapacity];                // the runs
  int used_ = 0;                           // bytes of text_ in use
  int runStart_ = -1;                      // offset of the open run's length byte; -1: none
  uint8_t attribute_ = kDefaultAttribute;  // attribute of new runs
  uint8_t width_;                          // width in columns
  uint8_t column_ = 0;                     // columns written so far
};
