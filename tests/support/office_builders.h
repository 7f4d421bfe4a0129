// Byte-exact writers of the office streams that compound files hold, for
// tests: BIFF workbook records, PowerPoint records and property sets.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "OBJECTS/le_coding.h"

namespace lxtest {

inline std::string le16(uint16_t v) {
  uint8_t b[2];
  lx::putU16(b, v);
  return std::string(reinterpret_cast<const char*>(b), 2);
}
inline std::string le32(uint32_t v) {
  uint8_t b[4];
  lx::putU32(b, v);
  return std::string(reinterpret_cast<const char*>(b), 4);
}
inline std::string leDouble(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  uint8_t b[8];
  lx::putU64(b, bits);
  return std::string(reinterpret_cast<const char*>(b), 8);
}
inline std::string utf16le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += le16(static_cast<uint16_t>(c));
  return out;
}

// BIFF5 or BIFF8 records, one after another.
class BiffWriter {
 public:
  explicit BiffWriter(int version) : version_(version) {}

  BiffWriter& record(uint16_t type, const std::string& data) {
    bytes_ += le16(type) + le16(static_cast<uint16_t>(data.size())) + data;
    return *this;
  }
  // A workbook-globals BOF (0x0005) or a worksheet BOF (0x0010).
  BiffWriter& bof(uint16_t kind = 0x0005) {
    std::string data = le16(version_ == 8 ? 0x0600 : 0x0500) + le16(kind) + le16(0x0DBB) + le16(0x07CC);
    if (version_ == 8) data += le32(0) + le32(0x0006);
    return record(2057, data);
  }
  BiffWriter& eof() { return record(10, ""); }
  BiffWriter& number(uint16_t row, uint16_t col, double v) {
    return record(515, le16(row) + le16(col) + le16(15) + leDouble(v));
  }
  BiffWriter& rk(uint16_t row, uint16_t col, uint32_t word) {
    return record(638, le16(row) + le16(col) + le16(15) + le32(word));
  }
  BiffWriter& mulrk(uint16_t row, uint16_t col, const std::vector<uint32_t>& words) {
    std::string data = le16(row) + le16(col);
    for (uint32_t w : words) data += le16(15) + le32(w);
    data += le16(static_cast<uint16_t>(col + words.size() - 1));
    return record(189, data);
  }
  // BIFF8: a count, the option byte and 8-bit or UTF-16 characters; BIFF5:
  // a count and the bytes.
  BiffWriter& label(uint16_t row, uint16_t col, const std::u16string& text, bool wide = false) {
    std::string data = le16(row) + le16(col) + le16(15) + le16(static_cast<uint16_t>(text.size()));
    if (version_ == 8)
      data += stringBody(text, wide);
    else
      for (char16_t c : text) data.push_back(static_cast<char>(c));
    return record(516, data);
  }
  BiffWriter& labelSst(uint16_t row, uint16_t col, uint32_t index) {
    return record(253, le16(row) + le16(col) + le16(15) + le32(index));
  }
  // The shared strings, the record cut after splitAt bytes of its data into
  // a CONTINUE (0: not cut); a string cut inside its characters carries on
  // after a new option byte.
  BiffWriter& sst(const std::vector<std::u16string>& strings, size_t splitAt = 0, bool wide = false) {
    std::string data = le32(static_cast<uint32_t>(strings.size())) + le32(static_cast<uint32_t>(strings.size()));
    std::vector<size_t> charStarts;  // where each string's characters begin in data
    std::vector<std::u16string> texts;
    for (const std::u16string& s : strings) {
      data += le16(static_cast<uint16_t>(s.size()));
      data.push_back(wide ? 1 : 0);
      charStarts.push_back(data.size());
      data += stringBody(s, wide).substr(1);
    }
    if (splitAt == 0 || splitAt >= data.size()) return record(252, data);
    record(252, data.substr(0, splitAt));
    std::string rest = data.substr(splitAt);
    for (size_t i = 0; i < strings.size(); ++i) {
      const size_t begin = charStarts[i], end = begin + strings[i].size() * (wide ? 2 : 1);
      if (splitAt > begin && splitAt < end) {
        rest.insert(0, 1, wide ? 1 : 0);  // the continued characters' option byte
        break;
      }
    }
    return record(60, rest);
  }
  // A FORMULA (1030, or 6 as BIFF5 and BIFF8 write it) whose 8-byte result is given.
  BiffWriter& formula(uint16_t row, uint16_t col, const std::string& result8, uint16_t type = 1030) {
    return record(type, le16(row) + le16(col) + le16(15) + result8 + le16(0) + le32(0) + le16(0));
  }
  static std::string booleanResult(bool v) {
    return std::string("\x01\0", 2) + std::string(1, v ? 1 : 0) + std::string(3, '\0') + "\xFF\xFF";
  }
  BiffWriter& filepass() { return record(47, le16(1) + std::string(52, '\x11')); }
  // A text box object: TXO, a CONTINUE with the characters, one with runs.
  BiffWriter& txo(const std::u16string& text, bool wide) {
    record(438, le16(0x0212) + std::string(8, '\0') + le16(static_cast<uint16_t>(text.size())) + le16(16) + le32(0));
    record(60, stringBody(text, wide));
    return record(60, std::string(16, '\0'));
  }
  // A worksheet header (HEADER) or footer (FOOTER).
  BiffWriter& header(uint16_t type, const std::u16string& text) {
    if (version_ == 8) return record(type, le16(static_cast<uint16_t>(text.size())) + stringBody(text, false));
    std::string data(1, static_cast<char>(text.size()));
    for (char16_t c : text) data.push_back(static_cast<char>(c));
    return record(type, data);
  }
  // A BIFF5 cell note.
  BiffWriter& note(uint16_t row, uint16_t col, const std::string& text) {
    return record(28, le16(row) + le16(col) + le16(static_cast<uint16_t>(text.size())) + text);
  }

  const std::string& bytes() const { return bytes_; }

  // The option byte and the characters of a BIFF8 string.
  static std::string stringBody(const std::u16string& text, bool wide) {
    std::string out(1, wide ? 1 : 0);
    for (char16_t c : text) {
      if (wide)
        out += le16(static_cast<uint16_t>(c));
      else
        out.push_back(static_cast<char>(c));
    }
    return out;
  }

 private:
  int version_;
  std::string bytes_;
};

// PowerPoint records: an 8-byte header (u16 version and instance, u16
// type, u32 length) and the data; version 15 marks a container.
struct Ppt {
  static std::string atom(uint16_t type, const std::string& data, uint16_t instance = 0) {
    return le16(static_cast<uint16_t>(instance << 4)) + le16(type) + le32(static_cast<uint32_t>(data.size())) + data;
  }
  static std::string container(uint16_t type, const std::string& children) {
    return le16(0x000F) + le16(type) + le32(static_cast<uint32_t>(children.size())) + children;
  }
  static std::string textChars(const std::u16string& text) { return atom(4000, utf16le(text)); }
  static std::string textBytes(const std::string& text) { return atom(4008, text); }
  static std::string slidePersist(uint32_t persistId) {
    return atom(1011, le32(persistId) + le32(0) + le32(0) + le32(0) + le32(0));
  }
  // Runs of (first persist id, stream offsets).
  static std::string persistDirectory(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& runs) {
    std::string data;
    for (const auto& [first, offsets] : runs) {
      data += le32(first | (static_cast<uint32_t>(offsets.size()) << 20));
      for (uint32_t o : offsets) data += le32(o);
    }
    return atom(6002, data);
  }
  static std::string userEdit(uint32_t previous, uint32_t directory, uint32_t documentId) {
    return atom(4085, le32(0) + le16(0) + std::string("\x00\x03", 2) + le32(previous) + le32(directory) +
                          le32(documentId) + le32(10) + le16(1) + le16(0));
  }
};

// A property-set stream of one or more sections, each a format id and its
// text properties (type 30) in the order given.
struct PropertySection {
  std::string formatId;  // 16 bytes
  std::vector<std::pair<uint32_t, std::string>> texts;
  std::vector<std::pair<uint32_t, std::string>> dictionary;  // written as property 0 when not empty
};

inline std::string summaryFormatId() {
  return std::string("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
}

inline std::string propertySection(const PropertySection& s) {
  std::vector<std::pair<uint32_t, std::string>> values;
  if (!s.dictionary.empty()) {
    std::string d = le32(static_cast<uint32_t>(s.dictionary.size()));
    for (const auto& [id, name] : s.dictionary)
      d += le32(id) + le32(static_cast<uint32_t>(name.size() + 1)) + name + std::string(1, '\0');
    while (d.size() % 4) d.push_back('\0');
    values.push_back({0, d});
  }
  values.push_back({1, le32(2) + le16(1252) + le16(0)});  // the code page, not a text
  for (const auto& [id, text] : s.texts) {
    std::string v = le32(30) + le32(static_cast<uint32_t>(text.size() + 1)) + text + std::string(1, '\0');
    while (v.size() % 4) v.push_back('\0');
    values.push_back({id, v});
  }
  const size_t head = 8 + 8 * values.size();
  std::string pairs, body;
  for (const auto& [id, v] : values) {
    pairs += le32(id) + le32(static_cast<uint32_t>(head + body.size()));
    body += v;
  }
  return le32(static_cast<uint32_t>(head + body.size())) + le32(static_cast<uint32_t>(values.size())) + pairs + body;
}

inline std::string propertySet(const std::vector<PropertySection>& sections) {
  std::string out =
      le16(0xFFFE) + le16(0) + le32(0x00020006) + std::string(16, '\0') + le32(static_cast<uint32_t>(sections.size()));
  size_t at = 28 + 20 * sections.size();
  std::string bodies;
  for (const PropertySection& s : sections) {
    const std::string body = propertySection(s);
    out += s.formatId + le32(static_cast<uint32_t>(at + bodies.size()));
    bodies += body;
  }
  return out + bodies;
}

inline std::string summaryInformation(const std::vector<std::pair<uint32_t, std::string>>& texts) {
  return propertySet({{summaryFormatId(), texts, {}}});
}

}  // namespace lxtest
