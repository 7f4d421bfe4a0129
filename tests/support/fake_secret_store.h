// A secret store in memory, keyed like the keyring by server and user; a
// test may make it refuse to keep anything, as a missing keyring does.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "publishing/secret_store.h"

namespace lxtest {

class FakeSecretStore : public ISecretStore {
 public:
  bool refuses = false;  // no keyring: nothing is kept or found
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> kept;

  bool StorePassword(const std::u16string& server, const std::u16string& user,
                     const std::u16string& password) override {
    if (refuses) return false;
    kept[{server, user}] = password;
    return true;
  }
  bool LookupPassword(const std::u16string& server, const std::u16string& user, std::u16string* password) override {
    auto it = kept.find({server, user});
    if (refuses || it == kept.end()) return false;
    *password = it->second;
    return true;
  }
  bool ErasePassword(const std::u16string& server, const std::u16string& user) override {
    if (refuses) return false;
    kept.erase({server, user});
    return true;
  }
};

}  // namespace lxtest
