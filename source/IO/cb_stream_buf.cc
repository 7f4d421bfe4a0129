/*
 * Collects the characters a stream writes and hands them to a C-style callback in runs. The
 * constructor gives the stream a put area, and while it has room, writes stay inside it without
 * reaching this code. Overflow and sync then pass the collected run to deliver and reset the put
 * area, so bytes arrive in the order written. The callback's context is used until the destructor
 * returns.
 */
#include "IO/cb_stream_buf.h"

#include <new>

cbstreambuf::cbstreambuf(const CbStreamCallback& callback) : callback_(callback) {
  // When the allocation fails the put area stays null, so the first character written lands in
  // overflow, which tries the allocation again.
  if (ensureBuffer()) setp(buffer_.get(), buffer_.get() + kBufferSize);
}

// A std::ostream does not flush its buffer when it is destroyed, so bytes still pending would be
// lost without this call.
cbstreambuf::~cbstreambuf() { sync(); }

bool cbstreambuf::ensureBuffer() {
  if (!buffer_) {
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (!buffer_) return false;
  }
  return true;
}

void cbstreambuf::deliver(const char* bytes, int32_t count) {
  // The count test keeps a flush with nothing pending from making an empty call; with no function
  // set, bytes are dropped without an error.
  if (callback_.function != nullptr && count > 0) callback_.function(callback_.context, bytes, count);
}

int cbstreambuf::sync() {
  if (!buffer_) return 0;
  deliver(pbase(), static_cast<int32_t>(pptr() - pbase()));
  // The put area starts empty again over the whole buffer, so that the next
  // bytes are collected rather than passed one by one.
  setp(buffer_.get(), buffer_.get() + kBufferSize);
  setg(nullptr, nullptr, nullptr);
  return 0;
}

cbstreambuf::int_type cbstreambuf::overflow(int_type c) {
  if (!ensureBuffer()) return traits_type::eof();
  // For the 1025th character the callback gets 1024 bytes here and then that one alone below,
  // which leaves the put area empty.
  if (pbase() != nullptr) deliver(pbase(), static_cast<int32_t>(pptr() - pbase()));
  setp(buffer_.get(), buffer_.get() + kBufferSize);
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    const char ch = traits_type::to_char_type(c);
    deliver(&ch, 1);
  }
  // Any value other than end-of-file tells the stream the write succeeded.
  return 1;
}

cbstreambuf::int_type cbstreambuf::underflow() { return traits_type::eof(); }
