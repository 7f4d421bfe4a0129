// One record of a record file: up to 128 fields, each value a byte string of
// its own length, held in a 32768-byte data area.
//
// Serialised form (the body of an 'R' object of vlr_file.h, little-endian):
//
//   +-------------+-------------+--------------------+----------------------+
//   | i16 fields  | i16 data    | u16 length x fields| data: the values     |
//   | 0..128      | length      | in field order     | back to back         |
//   +-------------+-------------+--------------------+----------------------+
//
// Data length stays below 32767 and the serialised size, 4 + 2 x fields +
// data length, must not exceed 32767.
#pragma once

#include <cstdint>

class IOBuffer;

constexpr int32_t vlrMaxFields = 128;
constexpr int32_t vlrMaxRecordLen = 32767;

class vlrRecord {
 public:
  vlrRecord() = default;

  // 0 fields, data length 0.
  void clear();
  // Stores n bytes as field i; fields below i that do not exist are added
  // empty. n = 0 or i < 0 changes nothing. Growth past the data limit is
  // reported and refused (-1, record unchanged).
  int32_t setField(int32_t i, const void* bytes, int32_t n);
  // Field i's bytes (null when missing) and length (0 when missing).
  // Inline: read for every field of every record a search finds.
  const uint8_t* field(int32_t i) const { return i < 0 || i >= fieldCount_ ? nullptr : data_ + offsets_[i]; }
  int32_t fieldLength(int32_t i) const { return i < 0 || i >= fieldCount_ ? 0 : lengths_[i]; }

  int32_t fieldCount() const { return fieldCount_; }
  int32_t dataLength() const { return dataLength_; }
  int32_t serializedSize() const { return 4 + 2 * fieldCount_ + dataLength_; }

  // Reads the serialised form at the stream's position. A field count out of
  // range or lengths that do not add up (logged) give false; the record
  // then holds what could be taken safely.
  bool read(IOBuffer& in);
  // The serialised form from n bytes in memory, when it lies whole in them
  // and adds up; false otherwise (the record is then to be read with read,
  // which reports what is wrong).
  bool parse(const uint8_t* bytes, int32_t n);
  // Writes the serialised form at the stream's position.
  void write(IOBuffer& out) const;

 private:
  // Each field's length from the stored 16-bit lengths and its offset from
  // the ones before it; the sum of the lengths.
  int32_t takeLengths(const uint8_t* lengths, int32_t fields);
  int16_t fieldCount_ = 0;               // fields held
  int16_t dataLength_ = 0;               // sum of the field lengths
  uint16_t offsets_[vlrMaxFields] = {};  // field offsets in data_
  uint16_t lengths_[vlrMaxFields] = {};  // field lengths
  uint8_t data_[32768];                  // the values back to back; only dataLength_ bytes are read
};
