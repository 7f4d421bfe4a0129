// Runs KeyringSecretStore against the secret service of the session it is
// started in (a test starts it with a keyring daemon on a private bus):
// keeping, finding, replacing and forgetting passwords by server and user.
// Exit status 0 when every step went as it should; each step that did not
// is printed.
#include <libsecret/secret.h>

#include <cstdio>
#include <string>

#include "platform/unicode_text.h"
#include "publishing/keyring_secret_store.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  std::printf("failed: %s\n", what);
  ++failures;
}

std::u16string lookup(KeyringSecretStore& store, const std::u16string& server, const std::u16string& user) {
  std::u16string password = u"<none>";
  if (!store.LookupPassword(server, user, &password)) return u"<none>";
  return password;
}

}  // namespace

int main() {
  KeyringSecretStore store;
  const std::u16string server = u"ftp.example.org";
  check(lookup(store, server, u"ann") == u"<none>", "nothing is kept at first");
  check(store.StorePassword(server, u"ann", u"first \u00e9"), "a password is kept");
  check(store.StorePassword(server, u"bob", u"bobs"), "a second user's is kept");
  check(store.StorePassword(u"other.example.org", u"ann", u"elsewhere"), "another server's is kept");
  check(lookup(store, server, u"ann") == u"first \u00e9", "the password is found by server and user");
  check(store.StorePassword(server, u"ann", u"second"), "a password is replaced");
  check(lookup(store, server, u"ann") == u"second", "the replacement is found");
  check(store.ErasePassword(server, u"ann"), "a password is forgotten");
  check(lookup(store, server, u"ann") == u"<none>", "a forgotten password is not found");
  check(store.ErasePassword(server, u"ann"), "forgetting one that is not kept succeeds");
  check(lookup(store, server, u"bob") == u"bobs", "the other user's stays");
  check(lookup(store, u"other.example.org", u"ann") == u"elsewhere", "the other server's stays");
  secret_service_disconnect();
  return failures == 0 ? 0 : 1;
}
