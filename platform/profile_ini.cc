#include "platform/profile_ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lx {
namespace {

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

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t cut = dir.find_last_of('/');
  if (cut != std::string::npos && cut > 0 && !makeFolders(dir.substr(0, cut))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string registryFolder() {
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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  std::string data;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);

  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    Line line;
    line.text = data.substr(pos, end - pos);
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    std::string t = trimmed(line.text);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      line.section = trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (line.section.empty()) line.section.assign(1, ' ');  // "[]" still opens a section
    } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
      size_t eq = t.find('=');
      if (eq != std::string::npos) {
        line.key = trimmed(t.substr(0, eq));
        line.value = trimmed(t.substr(eq + 1));
      }
    }
    lines_.push_back(std::move(line));
    pos = end + 1;
  }
  return true;
}

bool IniFile::save(const std::string& path) const {
  size_t cut = path.find_last_of('/');
  std::string dir = cut == std::string::npos ? "." : path.substr(0, cut);
  if (dir.empty()) dir.assign(1, '/');
  if (!makeFolders(dir)) return false;

  std::string data;
  for (const Line& l : lines_) {
    data += l.text;
    data += "\r\n";
  }
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600);
  bool ok = writeAll(fd, data) && fsync(fd) == 0;
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = e;
  }
  return ok;
}

int IniFile::findSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].section.empty() && sameName(lines_[i].section, section)) return static_cast<int>(i);
  return -1;
}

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

std::string profileString(const std::string& path, const char* section, const char* key,
                          const char* fallback) {
  IniFile ini;
  std::string value;
  if (section && key && ini.load(path) && ini.get(section, key, &value)) return value;
  return fallback ? fallback : "";
}

int profileInt(const std::string& path, const char* section, const char* key, int fallback) {
  IniFile ini;
  std::string value;
  if (!section || !key || !ini.load(path) || !ini.get(section, key, &value)) return fallback;
  return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

bool writeProfileString(const std::string& path, const char* section, const char* key,
                        const char* value) {
  if (!section) return false;
  IniFile ini;
  if (!ini.load(path)) return false;
  if (!key)
    ini.remove(section, nullptr);
  else if (!value)
    ini.remove(section, key);
  else
    ini.set(section, key, value);
  return ini.save(path);
}

}  // namespace lx
