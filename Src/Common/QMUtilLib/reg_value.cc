/*
 * Reads and writes one registry value through a cache, with typed wrappers that turn the cached
 * bytes into an integer or a byte block. A read goes through Exists, which settles the section's
 * path, then opens the key and fills the cache. A write fills the cache first and stores it
 * afterwards, so a value that cannot be written still answers from memory. Win32 errors travel as
 * WinException and are reported by the calls that touch the registry, except TypeMatches, which
 * lets them through.
 */
#include "reg_value.h"

#include <cstring>

#include "source/OBJECTS/le_coding.h"
#include "win_exception.h"

RegValue::RegValue(RegRoot root, const std::u16string& keyPath, const std::u16string& name, uint32_t expectedType)
    : name_(name), type_(expectedType), section_(root, keyPath) {}

// Copying a section takes its root and path but not its open key, so two values do not close the
// same handle.
RegValue::RegValue(RegSection section, const std::u16string& name, uint32_t expectedType)
    : name_(name), type_(expectedType), section_(section) {}

RegValue::RegValue(const RegValue& other) : name_(other.name_), type_(other.type_), section_(other.section_) {}

RegValue::~RegValue() {
  // Close can throw, and an exception leaving a destructor would end the process.
  try {
    section_.Close();
  } catch (const WinException& e) {
    e.Report();
  }
}

bool RegValue::Acceptable(uint32_t stored) const {
  // One-way: an expected REG_EXPAND_SZ does not accept a stored REG_SZ.
  return type_ == 0 || stored == type_ || (type_ == lx::REG_SZ && stored == lx::REG_EXPAND_SZ);
}

int32_t RegValue::Exists() {
  if (exists_ != -1) return exists_;
  try {
    if (!section_.Exists()) return exists_ = 0;
    section_.Open();
    if (TypeMatches()) return exists_ = 1;
    if (section_.Root().HasLegacyHandling() && section_.IsCurrentRoot()) {
      // The key is there but not the value: it may still lie in the legacy key.
      section_.Close();
      section_.SwitchToLegacyRoot();
      if (section_.Probe()) {
        section_.Open();
        // On success the section stays on the legacy path with the key open, so the next load
        // reads there.
        if (TypeMatches()) return exists_ = 1;
        section_.Close();
      }
      // Back to the current root, so that a later write does not land in the legacy tree.
      section_.SwitchToCurrentRoot();
    }
    return exists_ = 0;
  } catch (const WinException& e) {
    e.Report();
    return exists_ = 0;
  }
}

int32_t RegValue::TypeMatches() {
  // Open leaves a missing read-only key closed without an error.
  if (!section_.Handle()) return 0;
  uint32_t stored = 0, size = 0;
  int32_t r = lx::RegQueryValueExW(section_.Handle(), name_.c_str(), nullptr, &stored, nullptr, &size);
  if (r == lx::kRegFileNotFound) return 0;
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name_.c_str());
  return Acceptable(stored) ? 1 : 0;
}

int32_t RegValue::Load() {
  try {
    if (!Exists()) return 0;
    section_.Open();
    uint32_t stored = 0;
    if (!hasData_) {
      uint32_t size = 0;
      int32_t r = lx::RegQueryValueExW(section_.Handle(), name_.c_str(), nullptr, &stored, nullptr, &size);
      if (r == lx::kRegFileNotFound) return 0;
      if (r != lx::kRegMoreData) ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name_.c_str());
      // At least one byte, so data() is not null for a value of 0 bytes; size_ still says 0.
      data_.assign(size ? size : 1, 0);
      size_ = size;
    }
    // With data already cached the old size is the limit. A value that has grown since then fails
    // here, which is why GetData frees the cache before loading.
    uint32_t size = size_;
    int32_t r = lx::RegQueryValueExW(section_.Handle(), name_.c_str(), nullptr, &stored, data_.data(), &size);
    ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name_.c_str());
    // Exists may have answered from memory, so the type is checked again on what was really read.
    if (!Acceptable(stored))
      ThrowWinError(static_cast<uint32_t>(lx::kRegDatatypeMismatch), __LINE__, __FILE__, name_.c_str());
    if (type_ == 0) type_ = stored;
    size_ = size;
    hasData_ = true;
    return 1;
  } catch (const WinException& e) {
    e.Report();
    FreeData();
    return 0;
  }
}

void RegValue::Store() {
  if (section_.IsReadOnly()) return;
  try {
    // Probing can move the section to another path and can take away its rights, hence the second
    // read-only test.
    section_.Exists();
    if (section_.IsReadOnly()) return;  // access was denied on the way
    bool opened = !section_.Handle();
    section_.Open();
    int32_t r = lx::RegSetValueExW(section_.Handle(), name_.c_str(), 0, type_, data_.data(), size_);
    // A key opened just for this write is closed before the result is checked, so an error does
    // not leave it open.
    if (opened) section_.Close();
    ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name_.c_str());
    exists_ = 1;
  } catch (const WinException& e) {
    e.Report();
    exists_ = 0;
  }
}

const uint8_t* RegValue::GetData(uint32_t* size) {
  FreeData();
  if (!Load()) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = size_;
  return data_.data();
}

void RegValue::SetData(const void* bytes, uint32_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (p && length) {
    data_.assign(p, p + length);
  } else {
    data_.assign(1, 0);
    length = 0;
  }
  size_ = length;
  hasData_ = true;
  Store();
}

void RegValue::Delete() {
  try {
    if (Exists()) {
      section_.Open();
      int32_t r = lx::RegDeleteValueW(section_.Handle(), name_.c_str());
      ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name_.c_str());
    }
  } catch (const WinException& e) {
    e.Report();
  }
  // Forgotten even after a failed delete, so the next Exists asks the registry again.
  exists_ = -1;
  FreeData();
}

uint32_t RegValue::GetType() {
  Exists();
  return type_;
}

void RegValue::FreeData() {
  data_.clear();
  size_ = 0;
  hasData_ = false;
}

RegKeyDWORD::RegKeyDWORD(RegRoot root, const std::u16string& keyPath, const std::u16string& name, int32_t def)
    : RegValue(root, keyPath, name, lx::REG_DWORD), default_(def) {}

RegKeyDWORD::RegKeyDWORD(RegSection section, const std::u16string& name, int32_t def)
    : RegValue(section, name, lx::REG_DWORD), default_(def) {}

int32_t RegKeyDWORD::Get() {
  // Set caches the default before it tries to store it, so the bytes below are there on a
  // read-only root too.
  if (!HasData() && !Load()) Set(default_);
  // A stored value shorter than four bytes is read as far as it goes.
  uint8_t bytes[4] = {0, 0, 0, 0};
  std::memcpy(bytes, Cached().data(), CachedSize() < 4 ? CachedSize() : 4);
  return lx::getI32(bytes);
}

void RegKeyDWORD::Set(int32_t value) {
  uint8_t bytes[4];
  lx::putI32(bytes, value);
  SetData(bytes, 4);
}

RegKeyBIN::RegKeyBIN(RegRoot root, const std::u16string& keyPath, const std::u16string& name)
    : RegValue(root, keyPath, name, lx::REG_BINARY) {}

RegKeyBIN::RegKeyBIN(RegSection section, const std::u16string& name) : RegValue(section, name, lx::REG_BINARY) {}

RegKeyBIN::Bytes RegKeyBIN::Get() {
  if (!HasData()) {
    FreeData();
    if (!Load()) return Bytes{nullptr, 0};
  }
  // Points into the cache: valid until the next load, set, free or the end of this object.
  return Bytes{Cached().data(), CachedSize()};
}

void RegKeyBIN::Set(const void* bytes, uint32_t length) { SetData(bytes, length); }
