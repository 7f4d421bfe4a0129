// Bit-level reading and writing over an IOBuffer, most significant bit of
// each byte first, and the engine's packed integer list built on it.
//
// Packed integer list (a bit sequence inside a larger bit stream, with no
// alignment between its fields or to bytes):
//
//   +--------+-----------+------------------------+
//   | w: 5   | count: w  | count values, w each   |
//   +--------+-----------+------------------------+
//
// w (0..31) is the bit width of the count and of every value, each an
// unsigned number written most significant bit first. A list of width 0 is
// empty and has no count bits. The writer takes w from the first value
// (the largest, in the engine's descending lists).
//
// Reading decodes from a 64-bit hold that takes bytes straight from the
// buffer's block, never more than the bits asked for (a whole list's bits,
// for readList) need. So between calls the buffer's position is just past
// the byte that holds the next unread bit (at it, on a byte boundary), and
// the buffer can be read directly after alignRead. Bits past the end of the
// stream read as 0 and set the stream's end flag. Writing stores each byte
// as it fills, straight into the buffer's block while the block has room
// (the buffer's length and dirty flag follow at the next putc or write, or
// at flush); flush completes a partial byte with 0 bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "IO/io_file.h"

class DList;

class BitIO {
 public:
  BitIO() = default;
  explicit BitIO(IOBuffer* buffer) { attach(buffer); }
  virtual ~BitIO() = default;
  BitIO(const BitIO&) = delete;
  BitIO& operator=(const BitIO&) = delete;

  // Starts on buffer (not owned) at its current position, no bits held.
  void attach(IOBuffer* buffer);
  // Forgets the buffer and returns it; bits not yet flushed are dropped.
  IOBuffer* detach();
  IOBuffer* buffer() const { return buffer_; }

  // The next n bits (1..32) as an unsigned number; 0 for n < 1.
  uint32_t readBits(int32_t n) {
    if (n < 1 || buffer_ == nullptr) return 0;
    if (n > 32) n = 32;
    if (heldBits_ < n) {
      // Only the bytes wanted: at most 4, as heldBits_ < 8 here.
      const int32_t bytes = (n - heldBits_ + 7) / 8;
      if (buffer_->remaining() >= 8) {
        uint64_t next;
        std::memcpy(&next, buffer_->data() + buffer_->cursor(), sizeof next);
        readHold_ = (readHold_ << (8 * bytes)) | (__builtin_bswap64(next) >> (64 - 8 * bytes));
        buffer_->advance(bytes);
        heldBits_ += 8 * bytes;
      } else {
        for (int32_t i = 0; i < bytes; ++i) readHold_ = (readHold_ << 8) | static_cast<uint32_t>(buffer_->getc());
        heldBits_ += 8 * bytes;
      }
    }
    heldBits_ -= n;
    return static_cast<uint32_t>(readHold_ >> heldBits_) & (0xFFFFFFFFu >> (32 - n));
  }
  int32_t readBit() { return static_cast<int32_t>(readBits(1)); }
  // Drops the unread bits of the current byte: the next read starts at the
  // buffer's position.
  void alignRead() { heldBits_ = 0; }

  // Writes the low n bits of value (n up to 32), most significant first.
  void writeBits(uint32_t value, int32_t n) {
    if (n < 1 || buffer_ == nullptr) return;
    if (n > 32) n = 32;
    uint64_t hold = (writeHold_ << n) | (value & (0xFFFFFFFFu >> (32 - n)));
    int32_t pending = pendingBits_ + n;
    if (pending >= 8) {
      IOBuffer* b = buffer_;
      if (b->cursor() < 0 || b->cursor() + 4 >= b->bufferSize()) {
        writeHold_ = hold;
        pendingBits_ = pending;
        storeHeldBytes();
        return;
      }
      // At most four whole bytes, straight into the block.
      uint8_t* out = b->data() + b->cursor();
      int32_t stored = 0;
      do {
        pending -= 8;
        out[stored++] = static_cast<uint8_t>(hold >> pending);
      } while (pending >= 8);
      b->advance(stored);
    }
    writeHold_ = hold;
    pendingBits_ = pending;
  }
  void writeBit(int32_t flag) { writeBits(flag != 0 ? 1 : 0, 1); }
  // Completes a partial byte with 0 bits and stores it; then marks the
  // buffer written (dirty, length raised to the position). Due after the
  // last write, before the buffer is used otherwise.
  void flush();

  // Appends the values of one packed list to list. Stops early when the
  // stream ends inside the list.
  void readList(DList& list);
  void readList(std::vector<int32_t>& values);
  // Writes list's values, in the order they were added, as one packed list.
  void writeList(DList& list);
  // The same for count values in an array.
  void writeList(const int32_t* values, int32_t count);
  // n values of width w (1..31) from bit bit of p on, into out; every
  // byte they touch and 7 more readable.
  static void decodeAt(const uint8_t* p, uint64_t bit, int32_t w, uint32_t n, int32_t* out) {
    for (uint32_t i = 0; i < n; ++i, bit += static_cast<uint32_t>(w))
      out[i] = static_cast<int32_t>(static_cast<uint32_t>((load64(p + (bit >> 3)) << (bit & 7)) >> (64 - w)));
  }
  // Passes over one packed list without decoding its values; their count.
  uint32_t skipList();

  // Seeks the buffer to a byte position for reading (bits held are dropped);
  // the seek's result.
  int32_t seekForRead(int32_t position);
  // Flushes, seeks the buffer to a byte position for writing and makes room
  // there; the seek's result.
  int32_t seekForWrite(int32_t position);

 protected:
  // A list whose bits the block holds, with 8 bytes of room to load from
  // at each value and after its end: its width and count, and the block's
  // bit where its values begin. -1 when the list is not all there (nothing
  // read).
  int64_t listInBlock(int32_t& w, uint32_t& count) {
    if (buffer_ == nullptr || buffer_->isAtEnd()) return -1;
    return listAt(bitInBlock(), w, count);
  }
  // The bit of the block the next read begins at.
  int64_t bitInBlock() const { return 8 * static_cast<int64_t>(buffer_->cursor()) - heldBits_; }
  // The same for a list that begins at a bit of the block further on;
  // nothing moves.
  int64_t listAt(int64_t start, int32_t& w, uint32_t& count) const {
    return listIn(buffer_->data(), buffer_->cursor() + buffer_->remaining(), buffer_->bufferSize(), start, w, count);
  }
  // listAt over a block's bytes: data, how many of them hold data (limit)
  // and the block's size.
  static int64_t listIn(const uint8_t* data, int64_t limit, int64_t size, int64_t start, int32_t& w, uint32_t& count) {
    if (start < 0 || (start >> 3) + 8 > limit) return -1;
    const uint64_t head = load64(data + (start >> 3)) << (start & 7);
    w = static_cast<int32_t>(head >> (64 - 5));
    count = w == 0 ? 0 : static_cast<uint32_t>((head << 5) >> (64 - w));
    const int64_t first = start + 5 + w;
    const int64_t last = first + static_cast<int64_t>(count) * w;
    if (((last + 7) >> 3) > limit || (last >> 3) + 8 > size) return -1;
    return first;
  }
  // Moves the reading to a bit of the block, whose bytes up to it the block
  // holds.
  void moveToBit(int64_t bit) {
    const int32_t next = static_cast<int32_t>((bit + 7) >> 3);
    buffer_->advance(next - buffer_->cursor());
    heldBits_ = static_cast<int32_t>(8 * static_cast<int64_t>(next) - bit);
    readHold_ = heldBits_ > 0 ? buffer_->data()[next - 1] : 0;
  }
  // n bits (1..32) at a bit of a block, with 8 bytes of room to load from
  // there.
  static uint32_t bitsIn(const uint8_t* data, int64_t bit, int32_t n) {
    return static_cast<uint32_t>((load64(data + (bit >> 3)) << (bit & 7)) >> (64 - n));
  }
  // 8 bytes as a big-endian number.
  static uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
  }

  IOBuffer* buffer_ = nullptr;  // the stream (not owned)

 private:
  // Tops hold up to at least want unread bits (held counts them), taking no
  // byte beyond those that bitsAhead, the bits the caller will surely read
  // from here on, reach into.
  void refill(uint64_t& hold, int32_t& held, int32_t want, int64_t bitsAhead);
  // The next n values of width w of a list with bitsAhead bits left (its
  // values from here on), into out; the values read (fewer when the stream
  // ended).
  uint32_t decodeValues(int32_t w, uint32_t n, int64_t& bitsAhead, int32_t* out);

  uint64_t readHold_ = 0;  // bits taken from the buffer, the unread ones lowest
  int32_t heldBits_ = 0;   // unread bits in readHold_, the lowest (0..7 between calls)
  // writeBits near the block's end: the whole bytes held, one by one.
  void storeHeldBytes();

  uint64_t writeHold_ = 0;   // bits written but not yet stored, lowest last
  int32_t pendingBits_ = 0;  // bits in writeHold_ (0..7 between calls)
};
