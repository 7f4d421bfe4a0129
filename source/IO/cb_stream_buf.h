// An output stream buffer that hands everything written to it to a caller's
// function instead of a file, so that a converted document reaches the
// caller in pieces.
//
// Bytes collect in a buffer of kBufferSize bytes and go to the callback in
// one call on every flush (sync) and when the buffer is full; a character
// that finds the buffer full goes to the callback on its own right after
// the full buffer. The destructor flushes what is pending.
#pragma once

#include <cstdint>
#include <memory>
#include <streambuf>

// The caller's function and its data word. The function gets the bytes and
// their count and answers the bytes it took (the answer is not used here).
struct CbStreamCallback {
  int32_t (*function)(void* context, const char* bytes, int32_t count) = nullptr;
  void* context = nullptr;
};

class cbstreambuf : public std::streambuf {
 public:
  static constexpr int32_t kBufferSize = 1024;

  explicit cbstreambuf(const CbStreamCallback& callback);
  ~cbstreambuf() override;
  cbstreambuf(const cbstreambuf&) = delete;
  cbstreambuf& operator=(const cbstreambuf&) = delete;

 protected:
  // Passes the pending bytes, if any, in one call; 0.
  int sync() override;
  // Flushes the full buffer, then passes c (unless end-of-file) alone.
  // End-of-file when no buffer can be had.
  int_type overflow(int_type c) override;
  // Nothing to read: the buffer is for output only.
  int_type underflow() override;

 private:
  bool ensureBuffer();
  void deliver(const char* bytes, int32_t count);

  CbStreamCallback callback_;       // where the bytes go
  std::unique_ptr<char[]> buffer_;  // the put area, kBufferSize bytes
};
