// A registry of the test's own: LEXCORE_REGISTRY names a fresh folder for the
// life of the object, and the machine root's elevation and the access hook
// are put back afterwards. Header only; include it from programs that link
// the platform layer.
#pragma once

#include <string>

#include "platform/registry_store.h"
#include "platform/unicode_text.h"
#include "platform/win_registry.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lxtest {

class ScopedRegistry {
 public:
  explicit ScopedRegistry(lx::RegistryElevation elevation = lx::RegistryElevation::NotElevated)
      : env_("LEXCORE_REGISTRY", dir_.path().c_str()) {
    lx::setRegistryElevation(elevation);
  }
  ~ScopedRegistry() {
    lx::setRegistryAccessHook(nullptr);
    lx::setRegistryElevation(lx::RegistryElevation::FromProcess);
  }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

  const std::string& folder() const { return dir_.path(); }

  // Writes a value with the elevation the machine root needs, then puts the
  // test's elevation back: fixtures of the machine root.
  int32_t seed(lx::RegistryRoot root, const std::string& key, const std::string& name, uint32_t type,
               std::string data) {
    bool was = lx::registryMachineWritable();
    lx::setRegistryElevation(lx::RegistryElevation::Elevated);
    int32_t r = lx::registrySetValue(root, key, name, type, std::move(data));
    lx::setRegistryElevation(was ? lx::RegistryElevation::Elevated : lx::RegistryElevation::NotElevated);
    return r;
  }
  int32_t seedText(lx::RegistryRoot root, const std::string& key, const std::string& name, const std::string& utf8) {
    return seed(root, key, name, lx::kRegSz, lx::registryStringData(utf8));
  }
  int32_t seedDword(lx::RegistryRoot root, const std::string& key, const std::string& name, uint32_t v) {
    std::string bytes{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                      static_cast<char>(v >> 24)};
    return seed(root, key, name, lx::kRegDword, bytes);
  }

  // The text of a string value (its null dropped), or "<missing>".
  static std::string text(lx::RegistryRoot root, const std::string& key, const std::string& name) {
    lx::RegistryValue v;
    if (lx::registryGetValue(root, key, name, &v) != 0) return "<missing>";
    std::u16string units = lx::utf16FromLeBytes(v.data);
    while (!units.empty() && units.back() == 0) units.pop_back();
    return lx::utf16ToUtf8(units);
  }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace lxtest
