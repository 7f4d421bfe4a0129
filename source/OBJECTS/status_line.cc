/*
 * Composes a line of display text as runs in a fixed 512-byte area, each run carrying its own
 * attribute. The append and pad methods end in appendBytes, which opens and closes runs as needed;
 * used_ marks the end of the data and runStart_ the run still being filled. writeLine and printf
 * drive a whole line: they append, pad to the width and then call the virtual show, where a
 * derived view reads the finished line.
 */
#include "OBJECTS/status_line.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

StatusLine::StatusLine(uint8_t width) : width_(width) {
  std::memset(text_, 0, sizeof text_);
  reset();
}

void StatusLine::openRun() {
  // On this return runStart_ stays -1, which is how appendBytes learns that no run could be
  // opened.
  if (used_ + 2 >= kCapacity) return;  // no room for a run header and its end
  runStart_ = used_;
  text_[used_++] = 0;
  text_[used_++] = attribute_;
}

void StatusLine::closeRun() {
  if (runStart_ < 0) return;
  int len = used_ - runStart_ - 2;
  if (len == 0) {
    used_ = runStart_;  // an empty run is dropped again
  } else {
    text_[runStart_] = static_cast<uint8_t>(len);
    // This byte fits because appendBytes stops at 511 used bytes, leaving the last one for it.
    text_[used_++] = 0;
  }
  runStart_ = -1;
}

void StatusLine::reset() {
  // attribute_ is left alone, so the first run of the new line keeps the attribute set last.
  used_ = 0;
  column_ = 0;
  runStart_ = -1;
  openRun();
}

void StatusLine::setAttribute(uint8_t a) {
  if (a == attribute_) return;
  closeRun();
  // Must precede openRun, which copies attribute_ into the new header; the run just closed already
  // holds its own.
  attribute_ = a;
  openRun();
}

int StatusLine::appendBytes(const char* text, int n) {
  if (!text || n < 0) return -1;
  if (used_ >= kCapacity - 1) return -1;
  n = std::min(n, kMaxRun);
  // With 255 bytes stored (used_ 257), another 255 would make 510, so the run is closed (258) and
  // a new header written (260). The room is then 511 - 260 = 251 bytes, and the call returns 251.
  if (runStart_ >= 0 && used_ - runStart_ - 2 + n > kMaxRun) closeRun();  // a run holds 255
  if (runStart_ < 0) openRun();
  if (runStart_ < 0) return -1;
  int room = kCapacity - 1 - used_;  // keep the byte that closes the run
  if (room <= 0) return -1;
  n = std::min(n, room);
  if (n == 0) return 0;
  std::memcpy(text_ + used_, text, static_cast<size_t>(n));
  used_ += n;
  // The length is kept current while the run is open, so a reader of bytes() need not wait for
  // closeRun.
  text_[runStart_] = static_cast<uint8_t>(used_ - runStart_ - 2);
  // Stops at 255 instead of wrapping to a small column, which would make the pad methods add
  // blanks again.
  column_ = static_cast<uint8_t>(std::min(255, column_ + n));
  return n;
}

int StatusLine::appendText(const char* text) {
  if (!text) return -1;
  return appendBytes(text, static_cast<int>(std::min<size_t>(std::strlen(text), kCapacity)));
}

int StatusLine::appendRepeated(char c, int n) {
  if (n <= 0) return 0;
  char buf[kMaxRun];
  n = std::min(n, kMaxRun);
  std::memset(buf, c, static_cast<size_t>(n));
  return appendBytes(buf, n);
}

void StatusLine::padToColumn(int c) {
  // The width is at most 255, so the missing blanks fit the single appendRepeated call below.
  c = std::min(c, static_cast<int>(width_));
  if (c > column_) appendRepeated(' ', c - column_);
}

void StatusLine::padToWidth() { padToColumn(width_); }

void StatusLine::writeLine(const char* text) {
  reset();
  appendText(text ? text : "");
  padToWidth();
  show();
}

void StatusLine::printf(const char* format, ...) {
  char buf[540];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  // Only the first line feed counts; what follows it in the buffer is dropped. appendBytes still
  // cuts the part before it to 255 bytes.
  const char* lf = std::strchr(buf, '\n');
  if (!lf) {
    appendText(buf);
    return;
  }
  appendBytes(buf, static_cast<int>(lf - buf));
  padToWidth();
  show();
  reset();
}

std::string StatusLine::plainText() const {
  std::string out;
  int p = 0;
  while (p + 2 <= used_) {
    int len = text_[p];
    bool open = p == runStart_;
    if (open) len = used_ - p - 2;
    out.append(reinterpret_cast<const char*>(text_ + p + 2), static_cast<size_t>(len));
    // Steps over header, text and, for a closed run, the zero byte. The open run has no such byte
    // yet.
    p += 2 + len + (open ? 0 : 1);
  }
  return out;
}
