#include "IO/bit_io.h"

#include <cstring>

#include "OBJECTS/d_list.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr int32_t kWidthBits = 5;  // bits of a packed list's width field

void storeBigEndian32(uint8_t* p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

void BitIO::attach(IOBuffer* buffer) {
  buffer_ = buffer;
  readHold_ = 0;
  heldBits_ = 0;
  writeHold_ = 0;
  pendingBits_ = 0;
}

IOBuffer* BitIO::detach() {
  IOBuffer* buffer = buffer_;
  attach(nullptr);
  return buffer;
}

void BitIO::refill(uint64_t& hold, int32_t& held, int32_t want, int64_t bitsAhead) {
  // Whole bytes of the current block, as many as the hold has room for and
  // the caller will use. Worked on in locals: the bytes could alias them.
  uint64_t h = hold;
  int32_t bits = held;
  int64_t take = (bitsAhead - bits + 7) / 8;
  const int32_t room = (64 - bits) / 8;
  const int32_t inBlock = buffer_->remaining();
  if (take > room) take = room;
  if (take > inBlock) take = inBlock;
  if (take > 0) {
    const uint8_t* p = buffer_->data() + buffer_->cursor();
    if (inBlock >= 8) {
      const uint64_t next = load64(p);  // take bytes of it are used
      h = take == 8 ? next : (h << (8 * take)) | (next >> (64 - 8 * take));
    } else {
      for (int32_t i = 0; i < take; ++i) h = (h << 8) | p[i];
    }
    buffer_->advance(static_cast<int32_t>(take));
    bits += static_cast<int32_t>(8 * take);
  }
  // The block ended: the next bytes one by one, which loads the next block
  // (or, at the end of the stream, gives 0 and sets the end flag).
  while (bits < want) {
    h = (h << 8) | static_cast<uint32_t>(buffer_->getc());
    bits += 8;
  }
  hold = h;
  held = bits;
}

void BitIO::storeHeldBytes() {
  while (pendingBits_ >= 8) {
    pendingBits_ -= 8;
    buffer_->putc(static_cast<uint8_t>(writeHold_ >> pendingBits_));
  }
}

void BitIO::flush() {
  if (buffer_ == nullptr) return;
  if (pendingBits_ > 0) buffer_->putc(static_cast<uint8_t>(writeHold_ << (8 - pendingBits_)));
  writeHold_ = 0;
  pendingBits_ = 0;
  buffer_->markWritten();
}

uint32_t BitIO::decodeValues(int32_t w, uint32_t n, int64_t& bitsAhead, int32_t* out) {
  const uint32_t mask = 0xFFFFFFFFu >> (32 - w);
  const int64_t bits = static_cast<int64_t>(n) * w;
  // The usual case: every byte of the values in the block, with 8 bytes of
  // room to load from at each. The bits held are the last ones of the bytes
  // before the cursor.
  const int32_t cursor = buffer_->cursor();
  const int64_t start = 8 * static_cast<int64_t>(cursor) - heldBits_;  // bit of the block
  const int32_t first = static_cast<int32_t>(start >> 3);
  const int64_t startBit = start & 7;
  const int64_t used = (startBit + bits + 7) / 8;  // bytes from first
  if (start >= 0 && !buffer_->isAtEnd() && first + used - cursor <= buffer_->remaining() &&
      first + used + 8 <= buffer_->bufferSize()) {
    decodeAt(buffer_->data() + first, static_cast<uint64_t>(startBit), w, n, out);
    const int32_t next = first + static_cast<int32_t>(used);
    buffer_->advance(next - cursor);
    heldBits_ = static_cast<int32_t>(8 * used - startBit - bits);
    readHold_ = heldBits_ > 0 ? buffer_->data()[next - 1] : 0;
    bitsAhead -= bits;
    return n;
  }
  // The hold in locals.
  uint64_t hold = readHold_;
  int32_t held = heldBits_;
  for (uint32_t i = 0; i < n; ++i) {
    if (held < w) {
      const int32_t inBlock = buffer_->remaining();
      int64_t take = (bitsAhead - held + 7) / 8;
      const int32_t room = (64 - held) / 8;
      if (take > room) take = room;
      if (inBlock >= 8 && take > 0) {
        // Up to 8 bytes of the block at once.
        const uint64_t next = load64(buffer_->data() + buffer_->cursor());
        hold = take == 8 ? next : (hold << (8 * take)) | (next >> (64 - 8 * take));
        buffer_->advance(static_cast<int32_t>(take));
        held += static_cast<int32_t>(8 * take);
      } else {
        refill(hold, held, w, bitsAhead);
        // A damaged count must not fill memory with the zeros past the end.
        if (buffer_->isAtEnd()) n = i + 1;
      }
    }
    held -= w;
    bitsAhead -= w;
    out[i] = static_cast<int32_t>(static_cast<uint32_t>(hold >> held) & mask);
  }
  readHold_ = hold;
  heldBits_ = held;
  return n;
}

void BitIO::readList(DList& list) {
  int32_t w = 0;
  uint32_t count = 0;
  const int64_t first = listInBlock(w, count);
  if (first >= 0) {
    constexpr uint32_t kRun = 256;
    int32_t run[kRun];
    for (uint32_t done = 0; done < count; done += kRun) {
      const uint32_t n = count - done < kRun ? count - done : kRun;
      decodeAt(buffer_->data(), static_cast<uint64_t>(first) + static_cast<uint64_t>(done) * w, w, n, run);
      list.appendValues(run, static_cast<int32_t>(n));
    }
    moveToBit(first + static_cast<int64_t>(count) * w);
    return;
  }
  w = static_cast<int32_t>(readBits(kWidthBits));
  if (w == 0) return;
  count = readBits(w);
  int64_t bitsAhead = static_cast<int64_t>(count) * w;
  // Values gathered in runs for the list.
  constexpr uint32_t kRun = 256;
  int32_t run[kRun];
  while (count > 0) {
    const uint32_t want = count < kRun ? count : kRun;
    const uint32_t got = decodeValues(w, want, bitsAhead, run);
    list.appendValues(run, static_cast<int32_t>(got));
    if (got < want) break;
    count -= got;
  }
}

void BitIO::readList(std::vector<int32_t>& values) {
  int32_t w = 0;
  uint32_t count = 0;
  const size_t start = values.size();
  const int64_t first = listInBlock(w, count);
  if (first >= 0) {
    values.resize(start + count);
    decodeAt(buffer_->data(), static_cast<uint64_t>(first), w, count, values.data() + start);
    moveToBit(first + static_cast<int64_t>(count) * w);
    return;
  }
  w = static_cast<int32_t>(readBits(kWidthBits));
  if (w == 0) return;
  count = readBits(w);
  // A damaged count must not make room for more values than the stream has.
  const int64_t left = (static_cast<int64_t>(buffer_->getLength()) - buffer_->position()) * 8 + heldBits_;
  if (static_cast<int64_t>(count) * w > left) count = static_cast<uint32_t>(left / w + 1);
  int64_t bitsAhead = static_cast<int64_t>(count) * w;
  values.resize(start + count);
  const uint32_t got = decodeValues(w, count, bitsAhead, values.data() + start);
  if (got < count) values.resize(start + got);
}

void BitIO::writeList(DList& list) {
  const int32_t count = list.getCount();
  int32_t w = 0;
  for (DListNode* node = list.firstNode(); !list.isHeader(node); node = node->next) {
    if (node->block->count > 0) {
      w = log2(node->block->values[0]);
      break;
    }
  }
  if (w == 0) w = 1;
  writeBits(static_cast<uint32_t>(w), kWidthBits);
  writeBits(static_cast<uint32_t>(count), w);
  for (DListNode* node = list.firstNode(); !list.isHeader(node); node = node->next) {
    const DListBlock* block = node->block;
    for (int32_t i = 0; i < block->count; ++i) writeBits(static_cast<uint32_t>(block->values[i]), w);
  }
}

void BitIO::writeList(const int32_t* values, int32_t count) {
  if (buffer_ == nullptr) return;
  int32_t w = count > 0 ? log2(values[0]) : 0;
  if (w == 0) w = 1;
  // The hold in locals. When all the bytes fit before the block's end they
  // go straight into it, four at a time; else one by one through putc.
  const uint32_t mask = 0xFFFFFFFFu >> (32 - w);
  uint64_t hold = writeHold_;
  int32_t pending = pendingBits_;
  const int64_t bytes = (pending + kWidthBits + w + static_cast<int64_t>(count) * w) / 8;
  IOBuffer* b = buffer_;
  if (b->cursor() >= 0 && b->cursor() + bytes < b->bufferSize()) {
    uint8_t* start = b->data() + b->cursor();
    uint8_t* out = start;
    // pending stays below 32, so a field (at most 31 bits) always fits.
    const auto put = [&](uint32_t field, int32_t n) {
      hold = (hold << n) | field;
      pending += n;
      if (pending >= 32) {
        pending -= 32;
        storeBigEndian32(out, static_cast<uint32_t>(hold >> pending));
        out += 4;
      }
    };
    put(static_cast<uint32_t>(w), kWidthBits);
    put(static_cast<uint32_t>(count) & mask, w);
    for (int32_t i = 0; i < count; ++i) put(static_cast<uint32_t>(values[i]) & mask, w);
    while (pending >= 8) {
      pending -= 8;
      *out++ = static_cast<uint8_t>(hold >> pending);
    }
    b->advance(static_cast<int32_t>(out - start));
    writeHold_ = hold;
    pendingBits_ = pending;
    return;
  }
  writeBits(static_cast<uint32_t>(w), kWidthBits);
  writeBits(static_cast<uint32_t>(count), w);
  hold = writeHold_;
  pending = pendingBits_;
  for (int32_t i = 0; i < count; ++i) {
    hold = (hold << w) | (static_cast<uint32_t>(values[i]) & mask);
    pending += w;
    while (pending >= 8) {
      pending -= 8;
      buffer_->putc(static_cast<uint8_t>(hold >> pending));
    }
  }
  writeHold_ = hold;
  pendingBits_ = pending;
}

uint32_t BitIO::skipList() {
  int32_t w = 0;
  uint32_t count = 0;
  const int64_t first = listInBlock(w, count);
  if (first >= 0) {
    moveToBit(first + static_cast<int64_t>(count) * w);
    return count;
  }
  w = static_cast<int32_t>(readBits(kWidthBits));
  if (w == 0) return 0;
  count = readBits(w);
  int64_t bits = static_cast<int64_t>(count) * w;
  if (bits <= heldBits_) {
    heldBits_ -= static_cast<int32_t>(bits);
    return count;
  }
  bits -= heldBits_;
  heldBits_ = 0;
  const int64_t bytes = bits / 8;
  if (bytes <= buffer_->remaining()) {
    buffer_->advance(static_cast<int32_t>(bytes));
  } else {
    const int64_t target = static_cast<int64_t>(buffer_->position()) + bytes;
    buffer_->seek(target > INT32_MAX ? INT32_MAX : static_cast<int32_t>(target));
  }
  readBits(static_cast<int32_t>(bits % 8));
  return count;
}

int32_t BitIO::seekForRead(int32_t position) {
  readHold_ = 0;
  heldBits_ = 0;
  if (buffer_ == nullptr) return -1;
  return buffer_->seek(position);
}

int32_t BitIO::seekForWrite(int32_t position) {
  if (buffer_ == nullptr) return -1;
  flush();
  readHold_ = 0;
  heldBits_ = 0;
  const int32_t result = buffer_->seek(position);
  buffer_->ensureRoom();
  return result;
}
