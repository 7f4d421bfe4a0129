// Writers of WordPerfect 5 and 6 files for tests, byte by byte from the
// formats' layouts (prefix, packet index, packets, functions with their
// trailers). Text is given as bytes of the document area; the helpers add
// functions around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lxtest {

void putShort(std::string& out, int value);  // little-endian
void putLong(std::string& out, uint32_t value);

// WordPerfect 5.0 (minor 0) and 5.1 (minor 1 and more) documents.
class Wp5Writer {
 public:
  explicit Wp5Writer(int minor = 1) : minor_(minor) {}

  Wp5Writer& text(const std::string& bytes) {
    body_ += bytes;
    return *this;
  }
  // A hard return (0x0A).
  Wp5Writer& newLine() {
    body_ += '\x0A';
    return *this;
  }
  // code (0xC0-0xCF) and its data.
  Wp5Writer& fixed(int code, const std::string& data);
  Wp5Writer& extended(int set, int character);
  Wp5Writer& attribute(int attribute, bool on) {
    const char code = static_cast<char>(on ? 0xC3 : 0xC4);
    return fixed(code, {static_cast<char>(attribute), code});
  }
  // code (0xD0-0xFF), sub-code, the data and the trailer; L is
  // data + 4 unless given.
  Wp5Writer& function(int code, int sub, const std::string& data);
  static std::string functionBytes(int code, int sub, const std::string& data);
  Wp5Writer& footnote(int number, int flags, const std::string& text);
  Wp5Writer& endnote(int number, int flags, const std::string& text);
  Wp5Writer& comment(const std::string& text);
  // A graphics box showing object number (see addObject).
  Wp5Writer& graphicsBox(int number, int contentType, const std::string& fileName);
  // An object for the graphics packet; its number.
  int addObject(const std::string& data);
  // The summary's fields in their order (creation date, description, ...);
  // each is cut to its size. packetLength 0: the nine fields' sizes.
  Wp5Writer& summary(const std::vector<std::string>& fields, int packetLength = 0);
  Wp5Writer& key(int key) {
    key_ = key;
    return *this;
  }

  std::string bytes() const;
  int32_t objectOffset(int number) const;  // in bytes(), once written

 private:
  int minor_;
  int key_ = 0;
  std::string body_;
  std::vector<std::string> objects_;
  bool hasSummary_ = false;
  std::string summary_;
};

// WordPerfect 6 documents (major version 2).
class Wp6Writer {
 public:
  explicit Wp6Writer(int minor = 0) : minor_(minor) {}

  // Text; a blank is written as the blank code 0x80 (0x20 is a character
  // of the table).
  Wp6Writer& text(const std::string& ascii);
  static std::string textBytes(const std::string& ascii);
  Wp6Writer& raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
  }
  Wp6Writer& newLine() {
    body_ += '\xCC';
    return *this;
  }  // hard return
  // 0xF0-0xFE with its data (total length fixed per code).
  Wp6Writer& fixed(int code, const std::string& data);
  Wp6Writer& extended(int set, int character) { return fixed(0xF0, {char(character), char(set), '\xF0'}); }
  // 0xD0-0xEF: code, sub-code, u16 length, flags, the prefix ids (when
  // any), data, u16 length, code.
  Wp6Writer& function(int code, int sub, const std::string& data, const std::vector<int>& ids = {});
  static std::string functionBytes(int code, int sub, const std::string& data, const std::vector<int>& ids = {});
  // A packet of the index; its number. Type 8 packets hold text (see
  // subDocument).
  int addPacket(int type, const std::string& data, int flags = 0);
  // A type 8 packet of document-area bytes (a sub-document); its number.
  int subDocument(const std::string& bytes);
  // A function showing a sub-document (0xD41D comment, 0xD600 header A,
  // 0xD700 footnote ...).
  Wp6Writer& showSubDocument(int functionId, int packet);
  // Summary entries of packet 18.
  Wp6Writer& summaryEntry(int tag, const std::string& name, const std::string& value);
  Wp6Writer& summaryDate(int tag, int year, int month, int day, int hour, int minute, int second);
  // Packet 6: codes first..last (1-32 counted) to (set, character) pairs.
  Wp6Writer& characterTable(int first, int last, const std::vector<std::pair<int, int>>& pairs);
  Wp6Writer& key(int key) {
    key_ = key;
    return *this;
  }

  std::string bytes() const;

 private:
  static std::string wp6Text(const std::string& ascii);  // 2 bytes a character

  struct Packet {
    int type;
    int flags;
    std::string data;
  };
  int minor_;
  int key_ = 0;
  std::string body_;
  std::vector<Packet> packets_;
  std::string summary_;
};

// The documents committed under tests/data/wordperfect (see NOTES.md there):
// a 5.1 document with a footnote and bold text, a 6.x one with a header.
std::string sampleWp5();
std::string sampleWp6();

}  // namespace lxtest
