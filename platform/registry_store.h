// The registry stand-in: a tree of keys with typed values under each of the
// three roots, kept in one file per root in registryFolder() (profile_ini.h).
// Names match without regard to case (unicode_text.h) and keep the spelling
// they were made with; subkeys are kept sorted without regard to case and
// values in the order they were first set, so that a walk by index sees the
// same order every time. Texts of names are UTF-8; string values hold UTF-16LE
// bytes, as the Win32-shaped calls (win_registry.h) write them.
//
// Every change is a transaction: under an exclusive flock on the root's lock
// file the root's file is read again, changed and replaced by rename, so that
// two processes writing at once lose nothing and a reader never sees half a
// file. Reads take no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

enum class RegistryRoot : uint8_t { ClassesRoot, CurrentUser, LocalMachine };

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE": also the
// names of the roots' files.
const char* registryRootName(RegistryRoot root);

// Path of a root's file in the registry folder.
std::string registryRootFile(RegistryRoot root);

// Value types.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// Codes of the registry calls (Win32 values).
constexpr int32_t kRegOk = 0;
constexpr int32_t kRegFileNotFound = 2;
constexpr int32_t kRegAccessDenied = 5;
constexpr int32_t kRegInvalidHandle = 6;
constexpr int32_t kRegInvalidParameter = 87;
constexpr int32_t kRegMoreData = 234;
constexpr int32_t kRegNoMoreItems = 259;
constexpr int32_t kRegCorrupt = 1015;     // a root's file that cannot be read as one
constexpr int32_t kRegKeyDeleted = 1018;  // an open key deleted since
constexpr int32_t kRegDatatypeMismatch = 1629;

struct RegistryValue {
  std::string name;   // "" for the key's unnamed (default) value
  uint32_t type = 0;  // kRegSz ...
  std::string data;   // the bytes as stored
};

// One key and everything below it.
class RegistryKey {
 public:
  explicit RegistryKey(std::string name = {}) : name_(std::move(name)) {}
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  const std::string& name() const { return name_; }

  // Subkeys, sorted without regard to case.
  const std::vector<std::unique_ptr<RegistryKey>>& subkeys() const { return subkeys_; }
  RegistryKey* subkey(std::string_view name);
  const RegistryKey* subkey(std::string_view name) const;
  // The key at a path of names joined by '\' below this one (empty parts
  // are passed over; an empty path is this key); null when missing.
  RegistryKey* find(std::string_view path);
  const RegistryKey* find(std::string_view path) const;
  // The subkey of that name, made when missing.
  RegistryKey& addSubkey(std::string_view name);
  // Removes a subkey with everything below it; false when there is none.
  bool removeSubkey(std::string_view name);

  // Values in the order they were first set.
  const std::vector<RegistryValue>& values() const { return values_; }
  const RegistryValue* value(std::string_view name) const;
  // Sets a value; an existing one keeps its place and its name's spelling.
  void setValue(std::string_view name, uint32_t type, std::string data);
  // False when there is no value of that name.
  bool removeValue(std::string_view name);

 private:
  std::string name_;                                   // as first spelt
  std::vector<std::unique_ptr<RegistryKey>> subkeys_;  // sorted without regard to case
  std::vector<RegistryValue> values_;                  // in the order first set
};

// The names of a path joined by '\', empty parts left out.
std::vector<std::string_view> splitRegistryPath(std::string_view path);

class RegistryStore {
 public:
  // Runs fn on the root's tree as stored now and answers fn's code, or the
  // code of a failed read (kRegCorrupt for a damaged file).
  static int32_t read(RegistryRoot root, const std::function<int32_t(const RegistryKey&)>& fn);

  // Runs fn on the root's tree under the root's lock. When fn answers 0 and
  // sets *changed, the tree is written back. Answers fn's code or the code of
  // a failed read or write; a damaged file is never written over.
  // HKEY_LOCAL_MACHINE is changed only when registryMachineWritable().
  static int32_t update(RegistryRoot root, const std::function<int32_t(RegistryKey&, bool* changed)>& fn);
};

// The machine root is writable for a process running as root, or when a test
// says so.
enum class RegistryElevation { FromProcess, Elevated, NotElevated };
void setRegistryElevation(RegistryElevation elevation);
bool registryMachineWritable();

// UTF-16LE bytes of a UTF-8 text with its null terminator: the data of a
// string value.
std::string registryStringData(std::string_view utf8);

// Path-level calls for code of our own and for tests. Keys on the way are made.
int32_t registrySetValue(RegistryRoot root, std::string_view keyPath, std::string_view name, uint32_t type,
                         std::string data);
// 0 and *out filled, or kRegFileNotFound when the key or the value is missing.
int32_t registryGetValue(RegistryRoot root, std::string_view keyPath, std::string_view name, RegistryValue* out);
bool registryKeyExists(RegistryRoot root, std::string_view keyPath);
// Removes the key with everything below it; kRegFileNotFound when missing.
int32_t registryDeleteTree(RegistryRoot root, std::string_view keyPath);

}  // namespace lx
