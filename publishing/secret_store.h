// Where remembered FTP passwords are kept, by server and user: the
// desktop's keyring, never the registry.
#pragma once

#include <string>

class ISecretStore {
 public:
  virtual ~ISecretStore() = default;
  // Keeps the password, replacing one kept before; false when it cannot be
  // kept (no keyring, or the keyring refused).
  virtual bool StorePassword(const std::u16string& server, const std::u16string& user,
                             const std::u16string& password) = 0;
  // The kept password; false when none is kept or the keyring cannot be
  // asked.
  virtual bool LookupPassword(const std::u16string& server, const std::u16string& user, std::u16string* password) = 0;
  // Forgets the password; true when none is kept afterwards.
  virtual bool ErasePassword(const std::u16string& server, const std::u16string& user) = 0;
};
