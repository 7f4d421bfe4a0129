// One registry key of the host's settings, with the product family's two
// vendor trees: keys of the current vendor root "Software\Halvorn" that
// still lie under the legacy root "Software\Oskwell" are copied over (the
// user's settings) or read in place (the machine's).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_registry.h"

constexpr const char16_t* kCurrentVendorRoot = u"Software\\Halvorn";
constexpr const char16_t* kLegacyVendorRoot = u"Software\\Oskwell";

// Units of the name buffers of EnumValue and EnumSubKey.
constexpr uint32_t kRegNameUnits = 260;

// Access masks of the root kinds.
constexpr lx::REGSAM kRegReadWrite = 0x2001F;  // KEY_READ | KEY_WRITE
constexpr lx::REGSAM kRegReadOnly = 0x20019;   // KEY_READ

// Which root key, which rights and which handling of the legacy tree.
class RegRoot {
 public:
  enum Kind : int32_t {
    RegRootUser = 0,           // HKEY_CURRENT_USER, read/write
    RegRootMachine = 1,        // HKEY_LOCAL_MACHINE, read only
    RegRootUserLegacy = 2,     // the user's, legacy keys moved to the current root
    RegRootMachineLegacy = 3,  // the machine's, legacy keys read in place
  };

  constexpr RegRoot(int32_t kind = RegRootUserLegacy) : kind_(kind) {}
  constexpr int32_t GetKind() const { return kind_; }
  // The root key of the kind; null for any other value.
  lx::HKEY GetHKey() const;
  // The access mask of the kind (0 for any other value).
  lx::REGSAM Access() const;
  bool HasLegacyHandling() const { return kind_ == RegRootUserLegacy || kind_ == RegRootMachineLegacy; }

 private:
  int32_t kind_;
};
static_assert(sizeof(RegRoot) == 4);

class RegSection {
 public:
  // Drops one trailing backslash from the path.
  RegSection(RegRoot root, const std::u16string& path);
  // Kind 2, empty path.
  RegSection();
  // The other's root and path; access and state start afresh.
  RegSection(const RegSection& other);
  RegSection& operator=(const RegSection& other) = delete;
  virtual ~RegSection();

  // Whether the key exists, probed once and then remembered; kinds 2 and 3
  // resolve the legacy tree first (ResolveLegacy). Errors are reported and
  // give 0.
  virtual int32_t Exists();

  // Opens and closes the key: 1 present, 0 missing. Access denied shows one
  // box per process, leaves the section with no rights and gives 0; other
  // errors throw.
  int32_t Probe();
  // Opens the key when present; makes it when missing and writable; stays
  // closed when missing and read-only. Throws.
  void Open();
  // Makes the key (with every key above it) and keeps it open. Errors are
  // reported; the state is then 0.
  void Create();
  // Closes the key. Throws.
  void Close();

  // The index-th value or subkey name into a buffer of kRegNameUnits units:
  // 1 when a name was given, 0 when there are no more or on an error
  // (reported).
  int32_t EnumValue(uint32_t index, char16_t* name);
  int32_t EnumSubKey(uint32_t index, char16_t* name);

  // Deletes the key with everything below it; stops at the first subkey
  // that cannot be deleted, keeping the key. True when the key is gone.
  // Errors are reported.
  bool DeleteTree();
  // Errors are reported.
  void Flush();

  // Whether the path begins with the vendor root (compared without regard
  // to case over the root's length).
  bool IsCurrentRoot() const;
  bool IsLegacyRoot() const;
  // Moves the path below the other vendor root (an open key of the old path
  // is closed); the state is not yet probed.
  void SwitchToCurrentRoot();
  void SwitchToLegacyRoot();
  // Kinds 2 and 3: finds the key under the current root, else under the
  // legacy root, where kind 3 reads it and kind 2 moves it to the current
  // root. 1 when found.
  int32_t ResolveLegacy();
  // Copies every subkey and value of source into this key. Throws.
  void CopyTreeFrom(RegSection& source);
  // Copies the legacy twin of this key to the current root. Throws.
  void MigrateLegacyTree();
  // Copies a value unchanged from source into this key; values of 0 bytes
  // are left out. Throws.
  void CopyValueFrom(RegSection& source, const std::u16string& name);
  // Copies a value from the legacy path to the current path (0 bytes are left
  // out); the section stays on the legacy path. Throws.
  void MigrateLegacyValue(const std::u16string& name);

  // Closes this section and takes the other's root and path.
  void Assign(const RegSection& other);
  // Closes the key and appends "\" and the name to the path.
  void AppendSubKey(const std::u16string& name);

  const std::u16string& Path() const { return path_; }
  RegRoot Root() const { return root_; }
  lx::HKEY Handle() const { return key_; }
  lx::REGSAM AccessMask() const { return access_; }
  bool IsReadOnly() const { return !lx::registryAccessWrites(access_); }
  // State: -1 not yet probed, 0 missing, 1 present.
  int32_t State() const { return exists_; }

  // Lets the next access-denied box show again (tests).
  static void ResetAccessDeniedReport();

 private:
  void SwitchRoot(const char16_t* from, const char16_t* to);
  int32_t EnumName(uint32_t index, char16_t* name, bool values);

  std::u16string path_;     // relative to the root key, no trailing backslash
  RegRoot root_;            // kind of the root
  lx::HKEY key_ = nullptr;  // the open key; null while closed
  lx::REGSAM access_ = 0;   // rights the key is opened with
  int32_t exists_ = -1;     // -1 not yet probed, 0 missing, 1 present
};
