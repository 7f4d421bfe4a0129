// One named value of a registry key, and the typed values over it that
// answer a default when the value is missing and write that default back
// where the root allows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reg_section.h"

class RegValue {
 public:
  // expectedType 0 takes any type (and adopts the stored one on load).
  RegValue(RegRoot root, const std::u16string& keyPath, const std::u16string& name, uint32_t expectedType);
  RegValue(RegSection section, const std::u16string& name, uint32_t expectedType);
  RegValue(const RegValue& other);
  RegValue& operator=(const RegValue&) = delete;
  virtual ~RegValue();

  // Whether the value exists with an acceptable type, under the current root
  // or, for kinds 2 and 3, under the legacy one. Remembered once known.
  virtual int32_t Exists();
  // With the key open: 1 when the value exists with an acceptable type
  // (REG_EXPAND_SZ is accepted for REG_SZ), 0 otherwise. Throws on other
  // errors.
  int32_t TypeMatches();
  // Reads the value into the cache: 1, or 0 when it is missing or of another
  // type (1629, reported).
  int32_t Load();
  // Writes the cached data with the expected type; nothing on a read-only
  // root. Errors are reported.
  void Store();

  // Reloads: the data and its size, or null when it cannot be loaded.
  const uint8_t* GetData(uint32_t* size);
  // Caches a copy of the bytes and stores them.
  void SetData(const void* bytes, uint32_t length);
  // Deletes the value when it exists. Errors are reported.
  void Delete();
  // The expected type, or the type adopted by a load.
  uint32_t GetType();
  void FreeData();

  const std::u16string& Name() const { return name_; }
  RegSection& Section() { return section_; }
  bool HasData() const { return hasData_; }

 protected:
  // The cache (one zero byte for a value of 0 bytes).
  const std::vector<uint8_t>& Cached() const { return data_; }
  uint32_t CachedSize() const { return size_; }

 private:
  bool Acceptable(uint32_t stored) const;

  std::u16string name_;        // the value's name
  uint32_t type_;              // expected type; 0 = any
  std::vector<uint8_t> data_;  // cached data
  uint32_t size_ = 0;          // bytes of data
  bool hasData_ = false;       // data_ holds a load or a set
  RegSection section_;         // the key
  int32_t exists_ = -1;        // -1 not yet probed, 0 missing, 1 present
};

// A REG_DWORD value.
class RegKeyDWORD : public RegValue {
 public:
  RegKeyDWORD(RegRoot root, const std::u16string& keyPath, const std::u16string& name, int32_t def);
  RegKeyDWORD(RegSection section, const std::u16string& name, int32_t def);
  RegKeyDWORD(const RegKeyDWORD& other) = default;

  // The value; when it cannot be loaded, the default, written back.
  int32_t Get();
  void Set(int32_t value);
  int32_t Default() const { return default_; }

 private:
  int32_t default_;  // answered and written back when the value is missing
};

// A REG_DWORD value used as a switch.
class RegKeyBOOL : public RegKeyDWORD {
 public:
  using RegKeyDWORD::RegKeyDWORD;
};

// A REG_BINARY value without a default.
class RegKeyBIN : public RegValue {
 public:
  struct Bytes {
    const uint8_t* data;  // null when missing
    uint32_t length;
  };

  RegKeyBIN(RegRoot root, const std::u16string& keyPath, const std::u16string& name);
  RegKeyBIN(RegSection section, const std::u16string& name);
  RegKeyBIN(const RegKeyBIN& other) = default;

  // The bytes, or {null, 0} when the value is missing.
  Bytes Get();
  void Set(const void* bytes, uint32_t length);
};
