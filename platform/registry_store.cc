// A root's file is UTF-8 text, one line (ending in LF) per key or value:
//
//   lexcore registry 1                      first line: what the file is
//   []                                      the root itself, only when it has values
//   "Version"=1:310031002e0031000000        a value: "name"=type:data as hex pairs
//   [Software\Halvorn]                      a key: its path from the root
//   [Software\Halvorn\Quillmark]
//   ""=1:61000000                           the unnamed value ("" as its name)
//   "Size"=4:                               a value of 0 bytes
//
// Keys come depth first, each followed by its own values in their order and
// then by its subkeys in sorted order, so that reading the file back gives
// the same tree. In names, bytes below 0x20, 0x7F and the characters
// % " [ ] \ are written as %XX. A key's line names every key above it, so a
// key without values still has its line.
#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/os_file.h"
#include "platform/profile_ini.h"
#include "platform/unicode_text.h"

namespace lx {
namespace {

// parse wants exactly this as the first line, so changing it makes existing files read as corrupt.
constexpr std::string_view kSignature = "lexcore registry 1";

// Held as an int and cast back in registryMachineWritable; atomic, so it may be set while other
// threads ask.
std::atomic<int> gElevation{static_cast<int>(RegistryElevation::FromProcess)};

// One writer at a time within the process; flock keeps out the others.
std::mutex& updateMutex() {
  // Built on the first call, which the language makes thread-safe, so it does not depend on the
  // order in which globals are set up.
  static std::mutex m;
  return m;
}

// Shared by both directions: appendEscaped writes these bytes as %XX, and unescape refuses them
// when they stand bare. Bytes of 0x80 and above pass as they are, which keeps UTF-8 names readable
// in the file.
bool escapedByte(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '\\';
}

void appendEscaped(std::string* out, std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (escapedByte(c)) {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    } else {
      out->push_back(ch);
    }
  }
}

// Takes both cases, since names are written with capital digits and data with small ones; -1 marks
// any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      if (escapedByte(static_cast<unsigned char>(text[i]))) return false;
      out->push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" fails here, before text[i + 2] could be read past
    // the end.
    if (i + 2 >= text.size()) return false;
    int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    // "%5C" gives 5 << 4 | 12 = 92, the backslash.
    out->push_back(static_cast<char>(hi << 4 | lo));
    i += 2;
  }
  return true;
}

// path is already escaped and goes out as it is; escaping it again would turn its separators and
// percent signs into other text.
void appendKey(std::string* out, const RegistryKey& key, const std::string& path) {
  // The root has an empty path and gets "[]" only when it has values, which need a header line
  // above them.
  if (!path.empty() || !key.values().empty()) {
    *out += '[';
    *out += path;
    *out += "]\n";
  }
  static const char kHex[] = "0123456789abcdef";
  for (const RegistryValue& v : key.values()) {
    *out += '"';
    appendEscaped(out, v.name);
    *out += "\"=";
    *out += std::to_string(v.type);
    *out += ':';
    for (char ch : v.data) {
      unsigned char c = static_cast<unsigned char>(ch);
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    }
    *out += '\n';
  }
  for (const auto& sub : key.subkeys()) {
    std::string child = path;
    if (!child.empty()) child += '\\';
    // Only the name is escaped, not the separator added before it, so a backslash inside a name
    // (%5C) cannot be mistaken for a new level.
    appendEscaped(&child, sub->name());
    appendKey(out, *sub, child);
  }
}

std::string serialize(const RegistryKey& root) {
  std::string out(kSignature);
  out += '\n';
  appendKey(&out, root, std::string());
  return out;
}

// False for a damaged file; the tree is then left partly filled.
bool parse(std::string_view data, RegistryKey* root) {
  // A file of 0 bytes counts as an empty root and needs no signature.
  if (data.empty()) return true;
  size_t pos = 0;
  // Stays null until the first header, so a value line that comes before any header is refused.
  RegistryKey* current = nullptr;
  bool first = true;
  std::string name;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string_view::npos) return false;  // cut short
    std::string_view line = data.substr(pos, end - pos);
    pos = end + 1;
    if (first) {
      if (line != kSignature) return false;
      first = false;
      continue;
    }
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Each header gives the full path, so the walk starts again from the root and does not
      // depend on the key before it.
      current = root;
      std::string_view path = line.substr(1, line.size() - 2);
      if (path.empty()) continue;
      size_t start = 0;
      for (;;) {
        size_t cut = path.find('\\', start);
        std::string_view part = path.substr(start, cut == std::string_view::npos ? cut : cut - start);
        // The path is split first and unescaped part by part; the other way round, %5C in a name
        // would split it. An empty part, as in "[a\\b]", is damage.
        if (part.empty() || !unescape(part, &name)) return false;
        // Gives back a key that already exists, so the levels shared with earlier headers are
        // walked and not made twice.
        current = &current->addSubkey(name);
        if (cut == std::string_view::npos) break;
        start = cut + 1;
      }
      continue;
    }
    if (!current || line.empty() || line.front() != '"') return false;
    // A quote inside a name is stored as %22, so the next bare quote is the end of the name.
    size_t close = line.find('"', 1);
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=') return false;
    if (!unescape(line.substr(1, close - 1), &name)) return false;
    // In "Size"=4: with its quotes, close is 5, the type starts at 7 and the colon is at 8. A
    // colon right at close + 2 would mean that there is no type.
    size_t colon = line.find(':', close + 2);
    if (colon == std::string_view::npos || colon == close + 2) return false;
    uint64_t type = 0;
    for (size_t i = close + 2; i < colon; ++i) {
      if (line[i] < '0' || line[i] > '9') return false;
      type = type * 10 + static_cast<uint64_t>(line[i] - '0');
      // Checked after each digit, so type is at most UINT32_MAX before the next multiplication and
      // cannot overflow its 64 bits. 4294967296 is refused.
      if (type > UINT32_MAX) return false;
    }
    std::string_view hex = line.substr(colon + 1);
    // Two digits make a byte, so an odd count is damage; no digits at all is a value of 0 bytes.
    if (hex.size() % 2) return false;
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
      int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes[i] = static_cast<char>(hi << 4 | lo);
    }
    current->setValue(name, static_cast<uint32_t>(type), std::move(bytes));
  }
  return true;
}

// Reads a root's file into root: 0, kRegCorrupt, or the code of the errno.
int32_t load(RegistryRoot which, RegistryKey* root) {
  std::string data;
  if (!readWholeFile(registryRootFile(which), &data, true)) {
    // A root that has not been written yet reads as an empty tree, not as an error.
    if (errno == ENOENT) return kRegOk;
    return win32ErrorFromErrno(errno);
  }
  return parse(data, root) ? kRegOk : kRegCorrupt;
}

// The flock of a root's lock file for the life of the object.
class RootLock {
 public:
  explicit RootLock(RegistryRoot root) {
    std::string folder = registryFolder();
    if (!makeFolders(folder)) {
      error_ = win32ErrorFromErrno(errno);
      return;
    }
    // The lock has a file of its own because replaceFile puts a new file in place of the root's. A
    // lock on the root's file would stay with the old one, and a process opening the new one would
    // not meet it.
    std::string path = folder + "/" + registryRootName(root) + ".lock";
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile; a copy held by one of them
    // would keep the lock after this object has closed its own. O_NOFOLLOW makes the open fail if
    // the lock's name is a symbolic link.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      error_ = win32ErrorFromErrno(errno);
      return;
    }
    // Waits until the holder lets go. A signal only interrupts the wait, so EINTR tries again;
    // after other errors the destructor still closes fd_.
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = win32ErrorFromErrno(errno);
        return;
      }
    }
  }
  ~RootLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  // A copy would close the same descriptor a second time.
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;
  int32_t error() const { return error_; }

 private:
  int fd_ = -1;        // the open lock file
  int32_t error_ = 0;  // why the lock could not be taken
};

// Where a subkey of that name stands, or would stand, in the sorted list.
size_t lowerBound(const std::vector<std::unique_ptr<RegistryKey>>& keys, std::string_view name) {
  size_t lo = 0, hi = keys.size();
  // Keys before lo sort below name, and those from hi on do not; the loop ends when the two meet.
  // The list must already be in compareNoCase order.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (compareNoCase(keys[mid]->name(), name) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

const char* registryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  return "";
}

std::string registryRootFile(RegistryRoot root) { return registryFolder() + "/" + registryRootName(root); }

RegistryKey* RegistryKey::subkey(std::string_view name) {
  size_t at = lowerBound(subkeys_, name);
  // lowerBound gives only a position, so the name there still has to be compared; at may also be
  // one past the last key.
  if (at < subkeys_.size() && equalNoCase(subkeys_[at]->name(), name)) return subkeys_[at].get();
  return nullptr;
}

const RegistryKey* RegistryKey::subkey(std::string_view name) const {
  // The cast lets both forms share one search, which changes nothing in the key.
  return const_cast<RegistryKey*>(this)->subkey(name);
}

// A path with no parts gives this key itself. The walk stops at the first missing level and makes
// none.
RegistryKey* RegistryKey::find(std::string_view path) {
  RegistryKey* key = this;
  for (std::string_view part : splitRegistryPath(path)) {
    key = key->subkey(part);
    if (!key) return nullptr;
  }
  return key;
}

const RegistryKey* RegistryKey::find(std::string_view path) const { return const_cast<RegistryKey*>(this)->find(path); }

RegistryKey& RegistryKey::addSubkey(std::string_view name) {
  size_t at = lowerBound(subkeys_, name);
  // An existing key keeps the spelling it was made with, whatever case name has.
  if (at < subkeys_.size() && equalNoCase(subkeys_[at]->name(), name)) return *subkeys_[at];
  auto key = std::make_unique<RegistryKey>(std::string(name));
  // Taken before the move leaves key empty. It stays good when the list grows or shifts, since the
  // vector moves only the pointers and not the keys.
  RegistryKey& made = *key;
  // Inserting at the place the search found keeps the order that lowerBound relies on.
  subkeys_.insert(subkeys_.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
  return made;
}

bool RegistryKey::removeSubkey(std::string_view name) {
  size_t at = lowerBound(subkeys_, name);
  if (at >= subkeys_.size() || !equalNoCase(subkeys_[at]->name(), name)) return false;
  // The list owns its keys, so this destroys the whole tree below and ends every pointer into it.
  subkeys_.erase(subkeys_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// Values are kept in the order they were added, not sorted, so the search is linear. The pointer
// holds only until the values of this key change.
const RegistryValue* RegistryKey::value(std::string_view name) const {
  for (const RegistryValue& v : values_)
    if (equalNoCase(v.name, name)) return &v;
  return nullptr;
}

void RegistryKey::setValue(std::string_view name, uint32_t type, std::string data) {
  for (RegistryValue& v : values_) {
    if (equalNoCase(v.name, name)) {
      // The value keeps its place and the spelling of its name; only type and data change.
      v.type = type;
      v.data = std::move(data);
      return;
    }
  }
  values_.push_back(RegistryValue{std::string(name), type, std::move(data)});
}

bool RegistryKey::removeValue(std::string_view name) {
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (equalNoCase(it->name, name)) {
      values_.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::string_view> splitRegistryPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t cut = path.find('\\', start);
    if (cut == std::string_view::npos) cut = path.size();
    // Empty parts are dropped, so leading, trailing and doubled backslashes do not matter:
    // "\Software\\Halvorn\" gives Software and Halvorn. The parts are views into path and must not
    // outlive its text.
    if (cut > start) parts.push_back(path.substr(start, cut - start));
    start = cut + 1;
  }
  return parts;
}

// Takes no lock: the root's file is replaced whole, so a reader gets the old or the new tree. The
// tree lives only during the call, so fn must copy what it wants to keep.
int32_t RegistryStore::read(RegistryRoot root, const std::function<int32_t(const RegistryKey&)>& fn) {
  RegistryKey tree;
  int32_t r = load(root, &tree);
  return r != kRegOk ? r : fn(tree);
}

int32_t RegistryStore::update(RegistryRoot root, const std::function<int32_t(RegistryKey&, bool* changed)>& fn) {
  if (root == RegistryRoot::LocalMachine && !registryMachineWritable()) return kRegAccessDenied;
  // One mutex serves all roots and is not recursive, so fn must not call update itself, not even
  // for another root. The file lock is taken after it and, being declared later, is let go before
  // it.
  std::lock_guard<std::mutex> guard(updateMutex());
  RootLock lock(root);
  if (lock.error()) return lock.error();
  RegistryKey tree;
  // Read only once the lock is held; a tree read earlier could lack another process's change, and
  // writing it back would undo that change.
  int32_t r = load(root, &tree);
  if (r != kRegOk) return r;
  bool changed = false;
  r = fn(tree, &changed);
  // An error from fn throws away all it did to the tree, and without changed the file is not
  // rewritten.
  if (r != kRegOk || !changed) return r;
  if (!replaceFile(registryRootFile(root), serialize(tree))) return win32ErrorFromErrno(errno);
  return kRegOk;
}

void setRegistryElevation(RegistryElevation elevation) { gElevation.store(static_cast<int>(elevation)); }

bool registryMachineWritable() {
  switch (static_cast<RegistryElevation>(gElevation.load())) {
    case RegistryElevation::Elevated: return true;
    case RegistryElevation::NotElevated: return false;
    case RegistryElevation::FromProcess: break;
  }
  // Reached only for FromProcess, where an effective user id of 0 counts as elevated.
  return geteuid() == 0;
}

std::string registryStringData(std::string_view utf8) {
  std::u16string units = utf8ToUtf16(utf8);
  // The null is part of the stored data: "A" becomes the four bytes 41 00 00 00.
  units.push_back(u'\0');
  return utf16ToLeBytes(units);
}

int32_t registrySetValue(RegistryRoot root, std::string_view keyPath, std::string_view name, uint32_t type,
                         std::string data) {
  return RegistryStore::update(root, [&](RegistryKey& tree, bool* changed) {
    RegistryKey* key = &tree;
    // Makes each missing level on the way. An empty keyPath leaves key at the root, so the value
    // is set there.
    for (std::string_view part : splitRegistryPath(keyPath)) key = &key->addSubkey(part);
    // data can be moved because update calls the function at most once.
    key->setValue(name, type, std::move(data));
    *changed = true;
    return kRegOk;
  });
}

int32_t registryGetValue(RegistryRoot root, std::string_view keyPath, std::string_view name, RegistryValue* out) {
  return RegistryStore::read(root, [&](const RegistryKey& tree) {
    const RegistryKey* key = tree.find(keyPath);
    // A missing key and a missing value give the same code, and out is then left as it was.
    const RegistryValue* v = key ? key->value(name) : nullptr;
    if (!v) return kRegFileNotFound;
    *out = *v;
    return kRegOk;
  });
}

bool registryKeyExists(RegistryRoot root, std::string_view keyPath) {
  // False covers more than a missing key: a root that is corrupt or cannot be read gives it too.
  return RegistryStore::read(
             root, [&](const RegistryKey& tree) { return tree.find(keyPath) ? kRegOk : kRegFileNotFound; }) == kRegOk;
}

int32_t registryDeleteTree(RegistryRoot root, std::string_view keyPath) {
  return RegistryStore::update(root, [&](RegistryKey& tree, bool* changed) {
    std::vector<std::string_view> parts = splitRegistryPath(keyPath);
    // The root itself has no parent to be removed from, so a path without parts is refused.
    if (parts.empty()) return kRegInvalidParameter;
    std::string_view last = parts.back();
    parts.pop_back();
    RegistryKey* parent = &tree;
    for (std::string_view part : parts) {
      // Uses subkey and not addSubkey, so asking to delete something that is not there creates no
      // keys above it.
      parent = parent->subkey(part);
      if (!parent) return kRegFileNotFound;
    }
    if (!parent->removeSubkey(last)) return kRegFileNotFound;
    *changed = true;
    return kRegOk;
  });
}

}  // namespace lx
