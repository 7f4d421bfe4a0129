/*
 * Keeps an INI file as a list of lines, each with its raw text beside the section, key and value
 * parsed from it. load fills the list, lookups scan it through findSection, sectionEnd and
 * findKey, and save writes back the raw text alone, so an edit must change text and parsed fields
 * together. The profile functions near the end hold no state: each loads the file afresh, and a
 * write is load, one edit, then save.
 */
#include "platform/profile_ini.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/unicode_text.h"

namespace lx {
namespace {

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97). Bytes of 0x80 and above must match
// exactly, so a non-ASCII letter in a name is still case sensitive.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A carriage return is dropped only at the end. Text made of blanks alone gives an empty string,
// because e stops at b.
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string registryFolder() {
  // A variable that is set but empty counts as unset and the next one is tried.
  const char* env = std::getenv("LEXCORE_REGISTRY");
  if (env && *env) return env;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/lexcore/registry";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/.config/lexcore/registry";
}

std::string winIniPath() { return registryFolder() + "/WIN.INI"; }

bool IniFile::load(const std::string& path) {
  lines_.clear();
  utf16_ = false;
  std::string data;
  // ENOTDIR means that something above the file is not a folder, so the file cannot exist either.
  // It loads as an empty profile, and the trouble shows when save is tried.
  if (!readWholeFile(path, &data)) return errno == ENOENT || errno == ENOTDIR;
  if (data.size() >= 2 && data[0] == '\xFF' && data[1] == '\xFE') {
    // UTF-16LE with its byte-order mark: read as the same text in UTF-8.
    data = utf16ToUtf8(utf16FromLeBytes(std::string_view(data).substr(2)));
    utf16_ = true;
  }

  size_t pos = 0;
  // A line end at the very end of the data adds no empty line: pos then equals the size and the
  // loop stops. A last line without one is still taken.
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    Line line;
    line.text = data.substr(pos, end - pos);
    // save adds CR LF to every line, so a CR left here would be doubled on writing.
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    std::string t = trimmed(line.text);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      // For "[Intl]" close is 5, so 4 characters are taken from index 1. Text after the bracket is
      // ignored, and without a bracket the rest of the line is the name.
      line.section = trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (line.section.empty()) line.section.assign(1, ' ');  // "[]" still opens a section
    } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
      // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c". A line without '='
      // keeps its text but has no key.
      size_t eq = t.find('=');
      if (eq != std::string::npos) {
        line.key = trimmed(t.substr(0, eq));
        line.value = trimmed(t.substr(eq + 1));
      }
    }
    // Comments, blank lines and lines that could not be parsed are stored too, since save can
    // write only what is in the list.
    lines_.push_back(std::move(line));
    pos = end + 1;
  }
  return true;
}

bool IniFile::save(const std::string& path) const {
  std::string data;
  for (const Line& l : lines_) {
    data += l.text;
    data += "\r\n";
  }
  if (utf16_) data = std::string("\xFF\xFE", 2) + utf16ToLeBytes(utf8ToUtf16(data));
  return replaceFile(path, data);
}

// Takes the first header of that name; keys under a later header with the same name are not
// reached.
int IniFile::findSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].section.empty() && sameName(lines_[i].section, section)) return static_cast<int>(i);
  return -1;
}

// A section runs to the next line whose section field is not empty, or to the end of the file.
// header must be the index of a real line.
int IniFile::sectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].section.empty()) ++i;
  return static_cast<int>(i);
}

int IniFile::findKey(int header, const std::string& key) const {
  int end = sectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (!lines_[i].key.empty() && sameName(lines_[i].key, key)) return i;
  return -1;
}

bool IniFile::get(const std::string& section, const std::string& key, std::string* value) const {
  int h = findSection(section);
  if (h < 0) return false;
  int k = findKey(h, key);
  if (k < 0) return false;
  // value may be null to ask only whether the key exists; it is left alone when the answer is
  // false.
  if (value) *value = lines_[k].value;
  return true;
}

void IniFile::set(const std::string& section, const std::string& key, const std::string& value) {
  Line line;
  line.text = key + "=" + value;
  line.key = key;
  line.value = value;
  int h = findSection(section);
  if (h < 0) {
    Line header;
    header.text = "[" + section + "]";
    header.section = section;
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
    return;
  }
  int k = findKey(h, key);
  if (k >= 0) {
    // Blanks that stood around the old key or value are not kept: "  sTime = :" set to "." becomes
    // "sTime=.".
    line.key = lines_[k].key;  // keep the spelling the file had
    line.text = line.key + "=" + value;
    lines_[k] = std::move(line);
    return;
  }
  // After the section's last key, so that trailing blank lines stay between sections.
  int at = sectionEnd(h);
  while (at > h + 1 && trimmed(lines_[at - 1].text).empty()) --at;
  lines_.insert(lines_.begin() + at, std::move(line));
}

void IniFile::remove(const std::string& section, const char* key) {
  int h = findSection(section);
  if (h < 0) return;
  if (!key) {
    // Comments and blank lines below the header go with it, up to the next header.
    lines_.erase(lines_.begin() + h, lines_.begin() + sectionEnd(h));
    return;
  }
  int k = findKey(h, key);
  if (k >= 0) lines_.erase(lines_.begin() + k);
}

std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> out;
  for (const Line& l : lines_)
    if (!l.section.empty()) out.push_back(l.section);
  return out;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
  std::vector<std::string> out;
  int h = findSection(section);
  if (h < 0) return out;
  int end = sectionEnd(h);
  for (int i = h + 1; i < end; ++i)
    if (!lines_[i].key.empty()) out.push_back(lines_[i].key);
  return out;
}

std::string profileString(const std::string& path, const char* section, const char* key, const char* fallback) {
  IniFile ini;
  std::string value;
  if (section && key && ini.load(path) && ini.get(section, key, &value)) return value;
  return fallback ? fallback : "";
}

int32_t profileStringToBuffer(const std::string& path, const char* section, const char* key, const char* fallback,
                              char* buffer, uint32_t size) {
  // This must come before size - 1 is computed, which would wrap to a huge count for size 0.
  if (!buffer || size == 0) return 0;
  std::string value = profileString(path, section, key, fallback);
  // One byte is held back for the null: "abcdef" with size 6 gives n = 5.
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

int IniFile::getInt(const std::string& section, const std::string& key, int fallback) const {
  std::string value;
  if (!get(section, key, &value)) return fallback;
  long n = std::strtol(value.c_str(), nullptr, 10);
  // strtol itself stops at the limits of long; the clamp then brings the number into int, so
  // 99999999999 gives INT_MAX.
  return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

int profileInt(const std::string& path, const char* section, const char* key, int fallback) {
  IniFile ini;
  if (!section || !key || !ini.load(path)) return fallback;
  return ini.getInt(section, key, fallback);
}

bool writeProfileString(const std::string& path, const char* section, const char* key, const char* value) {
  if (!section) return false;
  IniFile ini;
  // Stopping here keeps a file that exists but cannot be read from being replaced by one holding
  // just the new key.
  if (!ini.load(path)) return false;
  // A null key is tested first, so the whole section goes whatever value is. save follows in each
  // case, even when there was nothing to remove.
  if (!key)
    ini.remove(section, nullptr);
  else if (!value)
    ini.remove(section, key);
  else
    ini.set(section, key, value);
  return ini.save(path);
}

}  // namespace lx
