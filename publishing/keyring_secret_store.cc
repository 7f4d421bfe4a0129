/*
 * Keeps FTP passwords in the desktop keyring through libsecret, one for each pair of server and
 * user. Storing, looking up and erasing all pass the same schema and the same two attributes, so a
 * password is found again only under the exact texts it was stored with. Texts are converted to
 * UTF-8 on the way in and back to UTF-16 on the way out. The calls are synchronous and block until
 * the keyring service answers.
 */
#include "publishing/keyring_secret_store.h"

#include <libsecret/secret.h>

#include <cstring>
#include <string>

#include "platform/unicode_text.h"

namespace {

const SecretSchema* schema() {
  // Static because libsecret is handed a pointer to it. The entry with a null name ends the
  // attribute list. Changing the schema name or an attribute name would leave stored passwords
  // unfound.
  static const SecretSchema kSchema = {"org.lexcore.Sitecaster.FtpPassword",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

// A secret's UTF-8 copy that is wiped before it is freed.
class WipedText {
 public:
  explicit WipedText(std::string text) : text_(std::move(text)) {}
  ~WipedText() { wipe(&text_); }
  const char* c_str() const { return text_.c_str(); }
  static void wipe(std::string* text) {
    // Writes through a volatile pointer can't be dropped by the compiler as useless, though the
    // memory is about to be freed.
    volatile char* p = text->data();
    for (size_t i = 0; i < text->size(); ++i) p[i] = 0;
    text->clear();
  }

 private:
  std::string text_;
};

// Frees the error as it tests it, so it may be called once for each error, which must not be used
// afterwards.
bool failed(GError* error) {
  if (!error) return false;
  g_error_free(error);
  return true;
}

}  // namespace

bool KeyringSecretStore::StorePassword(const std::u16string& server, const std::u16string& user,
                                       const std::u16string& password) {
  std::string s = lx::utf16ToUtf8(server), u = lx::utf16ToUtf8(user);
  WipedText secret(lx::utf16ToUtf8(password));
  // Keyring programs show this label openly, so it names user and server but not the password.
  std::string label = "Sitecaster FTP password for " + u + " at " + s;
  GError* error = nullptr;
  // A password already stored for the same server and user is replaced. The list of attribute
  // pairs must end with a null pointer.
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                           &error, "server", s.c_str(), "user", u.c_str(), nullptr);
  return !failed(error) && ok;
}

bool KeyringSecretStore::LookupPassword(const std::u16string& server, const std::u16string& user,
                                        std::u16string* password) {
  std::string s = lx::utf16ToUtf8(server), u = lx::utf16ToUtf8(user);
  GError* error = nullptr;
  gchar* found =
      secret_password_lookup_sync(schema(), nullptr, &error, "server", s.c_str(), "user", u.c_str(), nullptr);
  // No match is not an error for libsecret: it returns null and leaves error unset. Either way the
  // caller's password is left untouched.
  if (failed(error) || !found) {
    if (found) secret_password_free(found);
    return false;
  }
  *password = lx::utf8ToUtf16(found);
  secret_password_free(found);
  return true;
}

bool KeyringSecretStore::ErasePassword(const std::u16string& server, const std::u16string& user) {
  std::string s = lx::utf16ToUtf8(server), u = lx::utf16ToUtf8(user);
  GError* error = nullptr;
  // The call's own result is ignored because it is also false when nothing matched. Erasing a
  // password that isn't there therefore counts as success.
  secret_password_clear_sync(schema(), nullptr, &error, "server", s.c_str(), "user", u.c_str(), nullptr);
  return !failed(error);
}
