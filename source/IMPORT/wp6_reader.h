// WP6Reader: parses a WordPerfect 6 file for its importer and hands it one
// value at a time: a character, or a function whose id and decoded values
// stay readable until the next call. The document summary comes first as
// text; headers, footers, watermarks, notes and comments, kept in packets
// outside the running text, are read in place as labelled sub-documents.
//
// File layout (little-endian):
//
//   0     16 bytes  prefix (wp_prefix.h); major version 2
//   index 14-byte entries from max(prefix u16 at 14, 16): byte 0 flags,
//         byte 1 packet type, u16 at 2 (entry 0: the entry count), u32 at 6
//         data length, u32 at 10 data offset; entry 0 has flags 2, type 0
//   packet data: flags 1: u16 n, n u16 child packet numbers; flags 2:
//         u16 n, u32 start, n u32 values (type 8: the text at offset +
//         start, of the first value's length)
//   packet 6  character table: u16, u16, u16 list ended by 0, i16 first,
//         i16 last, u16, i16 count, count bytes of (set, character) pairs
//   packet 18 summary entries: u16 size, u16 tag, u8 flags, u8 -, name and
//         value in 2-byte characters (character, set)
//   document area: bytes 0x01-0x20 characters of the table, 0x21-0xCF
//         characters and layout, 0xD0-0xEF variable-length functions (code,
//         sub-code, u16 total length L, flags, [id count, ids], data, u16 L,
//         code), 0xF0-0xFE fixed-length functions
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class InputBuffer;

class WP6Reader {
 public:
  static constexpr int kMaxSubDocuments = 10;
  static constexpr int kMaxFunctionBytes = 512;
  static constexpr int kMaxPrefixIds = 10;
  static constexpr int kMaxTabStops = 49;
  // Room for a whole summary entry.
  static constexpr size_t kPushBackSize = 2048;

  // Function ids the importer acts on.
  enum : int {
    kExtended = 0xF000,
    kTabGroup = 0xE0,
    kLeftMargin = 0xD200,
    kTabSet = 0xD304,
    kJustification = 0xD305,
  };

  void attach(InputBuffer* input);  // kept, not owned; restarts
  void restart();
  void softReset();
  // The next value: a character (0-255) or, when isFunction(), a function
  // id. Damage throws ImportFileException.
  int nextValue();
  bool isFunction() const { return isFunction_; }
  bool fromPushBack() const { return fromPushBack_; }
  int version() const { return version_; }
  bool isAtEnd() const { return atEnd_; }
  bool inSubDocument() const { return !stack_.empty(); }
  bool inSummary() const { return summaryMode_; }
  bool hasPushedBack() const { return !pushed_.empty(); }
  int32_t progress();
  void seekTo(int32_t offset);

  // Decoded values of the current function.
  int functionId() const { return functionId_; }
  int tabKind() const { return tabKind_; }
  int leftMargin() const { return leftMargin_; }
  const std::vector<int>& tabStops() const { return tabStops_; }
  int justification() const { return justification_; }
  int character() const { return character_; }
  int characterSet() const { return characterSet_; }

 private:
  struct Entry {
    int flags = 0, type = 0, used = 0;
    int64_t length = 0, offset = 0;
  };
  struct Saved {
    int32_t offset, length;
  };

  bool readEntry(int number, Entry& entry);
  bool usable(const Entry& entry) const;
  void readCharacterTable();
  bool findPacket(int type, Entry& entry);
  int readFunction(int b);  // the function id
  void decode();
  bool openSubDocument();
  bool summaryEntry();
  int summaryChar(int32_t end);
  void pushText(const std::string& text);
  [[noreturn]] void damaged(const char* what);
  int readShort();
  uint32_t readLong();

  InputBuffer* input_ = nullptr;
  int32_t fullLength_ = 0;
  int version_ = 0;
  int32_t documentArea_ = 0;
  int32_t indexStart_ = 16;
  int packetCount_ = 0;
  int32_t summaryStart_ = 0, summaryEnd_ = 0, summaryEntry_ = 0;
  bool summaryMode_ = true;
  bool atEnd_ = false;
  bool skipping_ = false;  // inside 0xF100 ... 0xF101
  bool isFunction_ = false, fromPushBack_ = false;
  std::vector<Saved> stack_;
  std::string pushed_;  // top last
  int32_t progress_ = 0;
  uint8_t table_[33][2] = {};  // code -> (set, character)

  uint8_t buf_[kMaxFunctionBytes] = {};
  int functionLength_ = 0;  // bytes kept in buf_
  int functionId_ = 0;
  int idCount_ = 0;
  int ids_[kMaxPrefixIds] = {};
  int tabKind_ = 0, leftMargin_ = 0, justification_ = 0, character_ = 0, characterSet_ = 0;
  std::vector<int> tabStops_;
};
