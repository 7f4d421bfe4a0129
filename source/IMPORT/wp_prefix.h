// WPPrefix: the 16-byte prefix that opens WordPerfect 5 and 6 files.
//
//   offset  width  field
//   0       4      signature FF 57 50 43 (0xFF "WPC")
//   4       u32    offset of the document area
//   8       u8     product type (1)
//   9       u8     file type (10)
//   10      u8     major version (0: 5.x, 2: 6.x)
//   11      u8     minor version
//   12      u16    encryption key (0: not encrypted)
//   14      u16    offset of the packet index (6.x)
//
// Numbers are little-endian.
#pragma once

#include <cstdint>

struct lxhInputSource;

struct WPPrefix {
  static constexpr int kSize = 16;

  explicit WPPrefix(const uint8_t* bytes);  // kSize bytes

  // Signature, product type 1 and file type 10 (encryption not looked at).
  bool isWordPerfect() const;
  bool isEncrypted() const { return key != 0; }

  uint8_t signature[4];
  uint32_t documentArea;
  uint8_t productType, fileType, major, minor;
  uint16_t key;
  uint16_t indexOffset;
};

// The recognisers' answer for the prefix at offset of the source: 100 for a
// WordPerfect file of the major version, also when it is encrypted (the
// importer then reports it unreadable); else 0.
uint16_t recognizeWPPrefix(lxhInputSource* source, int32_t offset, uint8_t major);

// The text of the exception that refuses an encrypted file.
constexpr const char* kWPEncryptedMessage = "WordPerfect file is encrypted";
