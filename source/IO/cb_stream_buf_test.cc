/*
 * Checks which pieces the callback receives and when. Each test writes through a standard stream
 * on top of the buffer and compares the recorded calls, so both the bytes and the call boundaries
 * show. The recorder is declared before the buffer, because the buffer's destructor may still call
 * into it.
 */
#include "IO/cb_stream_buf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Records each callback call as one string.
struct Calls {
  std::vector<std::string> pieces;
  CbStreamCallback callback() {
    CbStreamCallback cb;
    // A lambda without captures converts to the plain function pointer, so the recorder has to
    // travel through context. The bytes are copied at once because the put area is reused after
    // the call.
    cb.function = [](void* context, const char* bytes, int32_t count) {
      static_cast<Calls*>(context)->pieces.emplace_back(bytes, count);
      return count;
    };
    cb.context = this;
    return cb;
  }
};

TEST(CbStreamBuf, FlushPassesPendingBytesInOneCall) {
  Calls calls;
  cbstreambuf buf(calls.callback());
  std::ostream out(&buf);
  out << "abc";
  EXPECT_TRUE(calls.pieces.empty());
  out.flush();
  EXPECT_EQ(calls.pieces, std::vector<std::string>{"abc"});
  out.flush();  // nothing pending: no call
  EXPECT_EQ(calls.pieces.size(), 1u);
  out << "de" << 42;
  out.flush();
  EXPECT_EQ(calls.pieces, (std::vector<std::string>{"abc", "de42"}));
}

TEST(CbStreamBuf, FullBufferThenTheOneCharacter) {
  Calls calls;
  cbstreambuf buf(calls.callback());
  std::ostream out(&buf);
  // Exactly 1024 characters fill the put area without overflowing it; the next one triggers both
  // calls.
  const std::string full(cbstreambuf::kBufferSize, 'x');
  out << full;
  EXPECT_TRUE(calls.pieces.empty());
  out << 'y';
  ASSERT_EQ(calls.pieces.size(), 2u);
  EXPECT_EQ(calls.pieces[0], full);
  EXPECT_EQ(calls.pieces[1], "y");
  out << "z";
  out.flush();
  EXPECT_EQ(calls.pieces.back(), "z");
}

TEST(CbStreamBuf, LargeWriteArrivesWholeAndInOrder) {
  Calls calls;
  std::string text;
  // 5000 bytes fill the 1024-byte buffer several times over; the pieces are joined before
  // comparing, so the test does not depend on where the cuts fall.
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
  {
    cbstreambuf buf(calls.callback());
    std::ostream out(&buf);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }  // the destructor flushes the rest
  std::string joined;
  for (const std::string& p : calls.pieces) joined += p;
  EXPECT_EQ(joined, text);
}

TEST(CbStreamBuf, DestructorPassesPendingBytes) {
  Calls calls;
  {
    cbstreambuf buf(calls.callback());
    std::ostream out(&buf);
    out << "tail";
  }
  EXPECT_EQ(calls.pieces, std::vector<std::string>{"tail"});
}

TEST(CbStreamBuf, NothingToReadAndNoCallbackIsHarmless) {
  CbStreamCallback none;
  cbstreambuf buf(none);
  // An iostream exercises both directions on one buffer: writes without a callback leave the
  // stream good, and a read meets end-of-file at once.
  std::iostream io(&buf);
  io << "dropped";
  io.flush();
  EXPECT_TRUE(io.good());
  EXPECT_EQ(io.get(), std::char_traits<char>::eof());
}

}  // namespace
