/*
 * Keeps named values as neighbouring entries of one string list and turns them into text and back.
 * Pair i sits at positions 2i and 2i + 1, so names and values must be added and removed together,
 * with count_ kept in step. read sends every pair through set, so a name repeated in a file ends
 * up once, with its last value.
 */
#include "OBJECTS/settings_buffer.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "OBJECTS/dstring.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr const char* kEndMarker = "|||";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Works on the half-open range from..to; a range of white space only gives an empty string.
std::string trimmed(const std::string& text, size_t from, size_t to) {
  while (from < to && isSpace(text[from])) ++from;
  while (to > from && isSpace(text[to - 1])) --to;
  return text.substr(from, to - from);
}

}  // namespace

void DSettingsBuffer::clear() {
  pairs_.clear();
  count_ = 0;
}

int32_t DSettingsBuffer::find(const char* name) const {
  if (name == nullptr) return -1;
  const XString wanted(name);
  for (int32_t i = 0; i < count_; ++i)
    if (wanted.compareNoCase(nameAt(i)) == 0) return i;
  return -1;
}

void DSettingsBuffer::set(const char* name, const char* value) {
  if (name == nullptr) return;
  const int32_t i = find(name);
  if (i >= 0) {
    // The value goes first: removing the name would move the value down one place. For pair 1 that
    // means position 3, then 2.
    pairs_.remove(2 * i + 1);
    pairs_.remove(2 * i);
    --count_;
  }
  pairs_.add(name);
  pairs_.add(value);
  ++count_;
}

int32_t DSettingsBuffer::get(const char* name, DString& out) const {
  const int32_t i = find(name);
  if (i < 0) return 0;
  out.assign(valueAt(i));
  return 1;
}

int32_t DSettingsBuffer::write(const char* fileName) const {
  if (fileName == nullptr) return -1;
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) return -1;
  for (int32_t i = 0; i < count_; ++i) {
    const char* value = valueAt(i);
    out << nameAt(i) << " = ";
    // A value that starts with a bar would be read as the start of the
    // multi-line form, so it is written in that form.
    if (std::strchr(value, '\n') != nullptr || value[0] == '|')
      out << "|\n" << value << '\n' << kEndMarker << '\n';
    else
      out << value << '\n';
  }
  // Forces buffered text out now, so that a failed write shows in the stream state tested next.
  out.flush();
  return out ? 0 : -1;
}

int32_t DSettingsBuffer::read(const char* fileName) {
  clear();
  if (fileName == nullptr) return -1;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return -1;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  size_t pos = 0;
  for (;;) {
    // The search crosses line ends, so lines without "=" become part of the next name. An "="
    // inside a value does no harm: "Eq = a = b" splits at the first one, and the next search
    // starts on the following line.
    const size_t equals = text.find('=', pos);
    if (equals == std::string::npos) break;
    const std::string name = trimmed(text, pos, equals);
    size_t start = equals + 1;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    size_t end;
    size_t next;
    if (start < text.size() && text[start] == '|') {
      ++start;
      // The line ends after the bar and before the marker are trimmed off with the value; the one
      // after the marker is trimmed off the next name.
      end = text.find(kEndMarker, start);
      next = end == std::string::npos ? end : end + std::strlen(kEndMarker);
    } else {
      end = text.find('\n', start);
      next = end == std::string::npos ? end : end + 1;
    }
    // Must come after next is set, because next keeps npos as the sign that the file has ended and
    // the loop should stop after this pair.
    if (end == std::string::npos) end = text.size();
    set(name.c_str(), trimmed(text, start, end).c_str());
    if (next == std::string::npos) break;
    pos = next;
  }
  return 0;
}
