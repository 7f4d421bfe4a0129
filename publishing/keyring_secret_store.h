// ISecretStore over the desktop's secret service (libsecret): one item per
// server and user in the default collection, found by the attributes
// "server" and "user" of the program's own schema.
#pragma once

#include "publishing/secret_store.h"

class KeyringSecretStore : public ISecretStore {
 public:
  bool StorePassword(const std::u16string& server, const std::u16string& user, const std::u16string& password) override;
  bool LookupPassword(const std::u16string& server, const std::u16string& user, std::u16string* password) override;
  bool ErasePassword(const std::u16string& server, const std::u16string& user) override;
};
