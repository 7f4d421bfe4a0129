#include "support/wp_writer.h"

#include <stdexcept>

namespace lxtest {

void putShort(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void putLong(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

namespace {

std::string prefix(uint32_t area, int major, int minor, int key, int index) {
  std::string out = "\xFFWPC";
  putLong(out, area);
  out += '\x01';
  out += '\x0A';
  out += static_cast<char>(major);
  out += static_cast<char>(minor);
  putShort(out, key);
  putShort(out, index);
  return out;
}

constexpr int kSummarySizes[9] = {26, 68, 21, 161, 65, 65, 781, 161, 161};

}  // namespace

// ---- WordPerfect 5

Wp5Writer& Wp5Writer::fixed(int code, const std::string& data) {
  body_ += static_cast<char>(code);
  body_ += data;
  return *this;
}

Wp5Writer& Wp5Writer::extended(int set, int character) {
  return fixed(0xC0, {static_cast<char>(character), static_cast<char>(set), '\xC0'});
}

std::string Wp5Writer::functionBytes(int code, int sub, const std::string& data) {
  const int length = static_cast<int>(data.size()) + 4;
  if (length > 0xFFFF) throw std::length_error("a function holds at most 65531 bytes");
  std::string out;
  out += static_cast<char>(code);
  out += static_cast<char>(sub);
  putShort(out, length);
  out += data;
  putShort(out, length);
  out += static_cast<char>(sub);
  out += static_cast<char>(code);
  return out;
}

Wp5Writer& Wp5Writer::function(int code, int sub, const std::string& data) {
  body_ += functionBytes(code, sub, data);
  return *this;
}

Wp5Writer& Wp5Writer::footnote(int number, int flags, const std::string& text) {
  std::string data;
  data += static_cast<char>(flags);
  putShort(data, number);
  data += '\0';  // no line counts follow
  data += std::string(11, '\0');
  data += text;
  return function(0xD6, 0, data);
}

Wp5Writer& Wp5Writer::endnote(int number, int flags, const std::string& text) {
  std::string data;
  data += static_cast<char>(flags);
  putShort(data, number);
  data += std::string(4, '\0');
  data += text;
  return function(0xD6, 1, data);
}

Wp5Writer& Wp5Writer::comment(const std::string& text) { return function(0xD9, 2, std::string(3, '\0') + text); }

Wp5Writer& Wp5Writer::graphicsBox(int number, int contentType, const std::string& fileName) {
  std::string box(120, '\0');
  box[48] = static_cast<char>(contentType);
  box.replace(49, fileName.size() < 60 ? fileName.size() : 60, fileName.substr(0, 60));
  box[110] = static_cast<char>(number & 0xFF);
  box[111] = static_cast<char>((number >> 8) & 0xFF);
  return function(0xDA, 0, box);
}

int Wp5Writer::addObject(const std::string& data) {
  objects_.push_back(data);
  return static_cast<int>(objects_.size()) - 1;
}

Wp5Writer& Wp5Writer::summary(const std::vector<std::string>& fields, int packetLength) {
  hasSummary_ = true;
  summary_.clear();
  for (int i = 0; i < 9; ++i) {
    std::string f = i < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(i)] : "";
    f.resize(static_cast<size_t>(kSummarySizes[i]), '\0');
    summary_ += f;
  }
  if (packetLength > 0) summary_.resize(static_cast<size_t>(packetLength), '\0');
  return *this;
}

namespace {

std::string graphicsPacket(const std::vector<std::string>& objects) {
  std::string out;
  putShort(out, static_cast<int>(objects.size()));
  for (const std::string& o : objects) putLong(out, static_cast<uint32_t>(o.size()));
  for (const std::string& o : objects) out += o;
  return out;
}

}  // namespace

int32_t Wp5Writer::objectOffset(int number) const {
  const int entries = (hasSummary_ ? 1 : 0) + (objects_.empty() ? 0 : 1);
  int32_t at = 16 + 10 + 10 * entries + (hasSummary_ ? static_cast<int32_t>(summary_.size()) : 0);
  at += 2 + 4 * static_cast<int32_t>(objects_.size());
  for (int i = 0; i < number; ++i) at += static_cast<int32_t>(objects_[static_cast<size_t>(i)].size());
  return at;
}

std::string Wp5Writer::bytes() const {
  std::string index, packets;
  if (minor_ != 0) {
    const int entries = (hasSummary_ ? 1 : 0) + (objects_.empty() ? 0 : 1);
    const uint32_t first = 16 + 10 + 10 * static_cast<uint32_t>(entries);
    putShort(index, 0xFFFB);
    putShort(index, entries + 1);
    putShort(index, 10 * entries);
    putLong(index, 0);
    auto add = [&](int type, const std::string& data) {
      putShort(index, type);
      putLong(index, static_cast<uint32_t>(data.size()));
      putLong(index, first + static_cast<uint32_t>(packets.size()));
      packets += data;
    };
    if (hasSummary_) add(1, summary_);
    if (!objects_.empty()) add(8, graphicsPacket(objects_));
  }
  const uint32_t area = 16 + static_cast<uint32_t>(index.size() + packets.size());
  return prefix(area, 0, minor_, key_, 0) + index + packets + body_;
}

// ---- WordPerfect 6

std::string Wp6Writer::textBytes(const std::string& ascii) {
  std::string out = ascii;
  for (char& c : out)
    if (c == ' ') c = '\x80';
  return out;
}

Wp6Writer& Wp6Writer::text(const std::string& ascii) {
  body_ += textBytes(ascii);
  return *this;
}

Wp6Writer& Wp6Writer::fixed(int code, const std::string& data) {
  body_ += static_cast<char>(code);
  body_ += data;
  return *this;
}

std::string Wp6Writer::functionBytes(int code, int sub, const std::string& data, const std::vector<int>& ids) {
  std::string head;
  head += static_cast<char>(code);
  head += static_cast<char>(sub);
  std::string rest;
  if (ids.empty()) {
    rest += '\0';  // flags
    putShort(rest, 0);
  } else {
    rest += '\x80';
    rest += static_cast<char>(ids.size());
    for (int id : ids) {
      putShort(rest, id);
      putShort(rest, 0);
    }
  }
  rest += data;
  const int length = 4 + static_cast<int>(rest.size()) + 3;
  if (length > 0xFFFF) throw std::length_error("a function holds at most 65528 bytes");
  putShort(head, length);
  std::string out = head + rest;
  putShort(out, length);
  out += static_cast<char>(code);
  return out;
}

Wp6Writer& Wp6Writer::function(int code, int sub, const std::string& data, const std::vector<int>& ids) {
  body_ += functionBytes(code, sub, data, ids);
  return *this;
}

int Wp6Writer::addPacket(int type, const std::string& data, int flags) {
  packets_.push_back({type, flags, data});
  return static_cast<int>(packets_.size());
}

int Wp6Writer::subDocument(const std::string& bytes) {
  std::string data;
  putShort(data, 1);  // one value
  putLong(data, 10);  // the text starts behind this head
  putLong(data, static_cast<uint32_t>(bytes.size()));
  data += bytes;
  return addPacket(8, data, 2);
}

Wp6Writer& Wp6Writer::showSubDocument(int functionId, int packet) {
  return function(functionId >> 8, functionId & 0xFF, std::string(), {packet});
}

std::string Wp6Writer::wp6Text(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  out += std::string(2, '\0');
  return out;
}

Wp6Writer& Wp6Writer::summaryEntry(int tag, const std::string& name, const std::string& value) {
  const std::string body = wp6Text(name) + wp6Text(value);
  putShort(summary_, 6 + static_cast<int>(body.size()));
  putShort(summary_, tag);
  summary_ += '\0';
  summary_ += '\0';
  summary_ += body;
  return *this;
}

Wp6Writer& Wp6Writer::summaryDate(int tag, int year, int month, int day, int hour, int minute, int second) {
  std::string body = wp6Text("");
  putShort(body, year);
  for (int v : {month, day, hour, minute, second}) body += static_cast<char>(v);
  body += std::string(3, '\0');
  putShort(summary_, 6 + static_cast<int>(body.size()));
  putShort(summary_, tag);
  summary_ += '\x10';
  summary_ += '\0';
  summary_ += body;
  return *this;
}

Wp6Writer& Wp6Writer::characterTable(int first, int last, const std::vector<std::pair<int, int>>& pairs) {
  std::string data;
  putShort(data, 0);
  putShort(data, 0);
  putShort(data, 0);  // the list of u16 ends
  putShort(data, first);
  putShort(data, last);
  putShort(data, 0);
  putShort(data, 2 * static_cast<int>(pairs.size()));
  for (const auto& [set, character] : pairs) {
    data += static_cast<char>(set);
    data += static_cast<char>(character);
  }
  addPacket(6, data);
  return *this;
}

std::string Wp6Writer::bytes() const {
  std::vector<Packet> all = packets_;
  if (!summary_.empty()) all.push_back({18, 0, summary_});
  const uint32_t first = 16 + 14 * static_cast<uint32_t>(all.size() + 1);
  std::string index, data;
  index += '\x02';
  index += '\0';
  putShort(index, static_cast<int>(all.size()) + 1);
  putShort(index, 0);
  putLong(index, 0);
  putLong(index, 0);
  for (const Packet& p : all) {
    index += static_cast<char>(p.flags);
    index += static_cast<char>(p.type);
    putShort(index, 1);
    putShort(index, 0);
    putLong(index, static_cast<uint32_t>(p.data.size()));
    putLong(index, first + static_cast<uint32_t>(data.size()));
    data += p.data;
  }
  const uint32_t area = first + static_cast<uint32_t>(data.size());
  return prefix(area, 2, minor_, key_, 16) + index + data + body_;
}

std::string sampleWp5() {
  Wp5Writer w(1);
  w.text("Harbour tides rise twice a day.").newLine();
  w.text("The pilot boat ").footnote(1, 0, "Pilots board at the outer buoy.").text(" waits at the quay.").newLine();
  w.text("Cargo ").attribute(12, true).text("manifest").attribute(12, false).text(" checked.").newLine();
  return w.bytes();
}

std::string sampleWp6() {
  Wp6Writer w;
  const int header = w.subDocument(Wp6Writer::textBytes("Port ledger of the harbour."));
  w.function(0xD6, 0, std::string(4, '\0'), {header});
  w.text("Harbour tides rise twice a day.").newLine();
  w.text("The pilot boat waits at the quay.").newLine();
  w.text("Cargo ").fixed(0xF2, "\x0C\xF2").text("manifest").fixed(0xF3, "\x0C\xF3").text(" checked.").newLine();
  return w.bytes();
}

}  // namespace lxtest
