// Reads and writes the stored form drawn at the top of vlr_record.h.
#include "IO/vlr_record.h"

#include <cstring>

#include "IO/io_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"

namespace {
constexpr const char* kSource = "IO/VLRFILE";
}

// Resets the counts alone. Old offsets, lengths and bytes stay behind, and setField and
// takeLengths write an entry before it is counted.
void vlrRecord::clear() {
  fieldCount_ = 0;
  dataLength_ = 0;
}

// Values stay back to back, so a change of length moves what lies behind. bytes must not point
// into this record's own data, which moves before the copy.
int32_t vlrRecord::setField(int32_t i, const void* bytes, int32_t n) {
  if (n <= 0 || i < 0) return 0;
  if (i >= vlrMaxFields) {
    checkAssertion(false, kSource, __LINE__, "i < vlrMaxFields");
    return -1;
  }
  int32_t oldLength = i < fieldCount_ ? lengths_[i] : 0;
  int32_t delta = n - oldLength;
  int32_t newFields = i >= fieldCount_ ? i + 1 : fieldCount_;
  // The record must stay inside its data area and its serialised size must
  // stay a 16-bit number.
  if (delta > 0 &&
      (dataLength_ + delta >= vlrMaxRecordLen || 4 + 2 * newFields + dataLength_ + delta > vlrMaxRecordLen)) {
    // Adding a field makes delta equal to n, above 0, so the longer length table is checked too: a
    // first value in field 0 may have up to 32761 bytes, as 4 + 2 + 32761 = 32767.
    checkAssertion(false, kSource, __LINE__, "recordLen + delta < vlrMaxRecordLen");
    return -1;
  }
  while (fieldCount_ <= i) {
    offsets_[fieldCount_] = static_cast<uint16_t>(dataLength_);
    lengths_[fieldCount_] = 0;
    ++fieldCount_;
  }
  if (delta != 0) {
    // With values of 3, 4 and 2 bytes, setting field 0 to 5 bytes gives delta 2: the 6 bytes from
    // offset 3 move to 5, and offsets 3 and 7 become 5 and 9. The move must come before the copy,
    // which would otherwise overwrite field 1.
    int32_t tail = offsets_[i] + oldLength;
    std::memmove(data_ + tail + delta, data_ + tail, static_cast<size_t>(dataLength_ - tail));
    for (int32_t k = i + 1; k < fieldCount_; ++k) offsets_[k] = static_cast<uint16_t>(offsets_[k] + delta);
    dataLength_ = static_cast<int16_t>(dataLength_ + delta);
    lengths_[i] = static_cast<uint16_t>(n);
  }
  std::memcpy(data_ + offsets_[i], bytes, static_cast<size_t>(n));
  return 0;
}

// Lengths 3, 4, 2 give offsets 0, 3, 7 and the sum 9. Setting fieldCount_ is left to the caller,
// who first compares the sum with the stored data length.
int32_t vlrRecord::takeLengths(const uint8_t* lengths, int32_t fields) {
  int32_t sum = 0;
  for (int32_t k = 0; k < fields; ++k) {
    offsets_[k] = static_cast<uint16_t>(sum);
    lengths_[k] = lx::getU16(lengths + 2 * k);
    sum += lengths_[k];
  }
  return sum;
}

bool vlrRecord::read(IOBuffer& in) {
  uint8_t head[4] = {};
  in.read(head, 4);
  int32_t fields = lx::getI16(head);
  int32_t recordLen = lx::getI16(head + 2);
  clear();
  if (fields < 0 || fields > vlrMaxFields) {
    debugLogNumber("vlrRecord::read -- fieldCount = ", fields);
    return false;
  }
  uint8_t lengths[2 * vlrMaxFields] = {};
  in.read(lengths, 2 * fields);
  const int32_t sum = takeLengths(lengths, fields);
  if (sum != recordLen || recordLen < 0 || recordLen > vlrMaxRecordLen) {
    XString text(256);
    text << "vlrRecord::read -- recLen = ";
    text.appendLong(sum);
    text << " recordLen = ";
    text.appendLong(recordLen);
    text << " max = ";
    text.appendLong(vlrMaxRecordLen);
    debugLog(text.text());
    // Keep only the fields that lie wholly inside what can be held.
    int32_t keep = 0;
    // Lengths 10, 20 and 5 under a stored length of 32 keep two fields and 30 data bytes. The scan
    // stops at the first field past the limit, before it could meet an offset that wrapped at
    // 65536.
    int32_t limit = recordLen < 0 ? 0 : (recordLen > vlrMaxRecordLen ? vlrMaxRecordLen : recordLen);
    while (keep < fields && offsets_[keep] + lengths_[keep] <= limit) ++keep;
    fieldCount_ = static_cast<int16_t>(keep);
    dataLength_ = static_cast<int16_t>(keep ? offsets_[keep - 1] + lengths_[keep - 1] : 0);
    if (limit > 0) in.read(data_, limit);
    return false;
  }
  fieldCount_ = static_cast<int16_t>(fields);
  dataLength_ = static_cast<int16_t>(recordLen);
  if (recordLen > 0) in.read(data_, recordLen);
  return true;
}

bool vlrRecord::parse(const uint8_t* bytes, int32_t n) {
  if (n < 4) return false;
  const int32_t fields = lx::getI16(bytes);
  const int32_t recordLen = lx::getI16(bytes + 2);
  if (fields < 0 || fields > vlrMaxFields || recordLen < 0 || 4 + 2 * fields + recordLen > n) return false;
  const uint8_t* lengths = bytes + 4;
  // takeLengths overwrites offsets and lengths while the counts are still the old ones, so after
  // false here the record must be filled anew before use.
  if (takeLengths(lengths, fields) != recordLen) return false;
  fieldCount_ = static_cast<int16_t>(fields);
  dataLength_ = static_cast<int16_t>(recordLen);
  if (recordLen > 0) std::memcpy(data_, lengths + 2 * fields, static_cast<size_t>(recordLen));
  return true;
}

void vlrRecord::write(IOBuffer& out) const {
  // Room for 128 lengths, 260 bytes in all; just the used part is written.
  uint8_t head[4 + 2 * vlrMaxFields];
  lx::putI16(head, fieldCount_);
  lx::putI16(head + 2, dataLength_);
  int32_t sum = 0;
  for (int32_t k = 0; k < fieldCount_; ++k) {
    lx::putU16(head + 4 + 2 * k, lengths_[k]);
    sum += lengths_[k];
  }
  out.write(head, 4 + 2 * fieldCount_);
  checkAssertion(sum == dataLength_, kSource, __LINE__, "rl == recordLen");
  if (dataLength_ > 0) out.write(data_, dataLength_);
}
